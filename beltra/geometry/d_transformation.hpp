#pragma once
// A rigid motion told as: mirror about the x axis (y -> -y) when reflected, then rotate
// counter-clockwise by `rotation` (radians) about the origin, then translate.
#include <cmath>
#include <string>
#include <utility>

#include "beltra/geometry/transformation.hpp"
#include "beltra/util/invariant.hpp"

namespace beltra {

struct DTransformation {
  float rotation = 0.0f;
  std::pair<float, float> translation{0.0f, 0.0f};  // (tx, ty)
  bool reflected = false;

  // Exact comparison of all three fields.
  friend bool operator==(const DTransformation&, const DTransformation&) = default;

  // "DTransformation { reflected: false, rotation: 0.5, translation: (1.0, 2.0) }".
  std::string debug() const;
  // "reflected: false, r: 28.648°, t: (1.000, 2.000)".
  std::string display() const;
};

// The matrix of d. Callers hand over finite values; a NaN stops the program.
inline Transformation transformation_from_dt(const DTransformation& d) {
  const float s = std::sin(d.rotation);
  const float c = std::cos(d.rotation);
  const auto [tx, ty] = d.translation;
  BELTRA_INVARIANT(!std::isnan(c), "cos is NaN");
  BELTRA_INVARIANT(!std::isnan(s), "sin is NaN");
  BELTRA_INVARIANT(!std::isnan(tx), "tx is NaN");
  BELTRA_INVARIANT(!std::isnan(ty), "ty is NaN");
  Transformation t;
  if (d.reflected)
    t.m = {{{c, s, tx}, {s, -c, ty}, {0.0f, 0.0f, 1.0f}}};
  else
    t.m = {{{c, -s, tx}, {s, c, ty}, {0.0f, 0.0f, 1.0f}}};
  return t;
}

// The decomposed form of t; the rotation lies in the range of atan2 (-pi to pi).
DTransformation dt_from_transformation(const Transformation& t);

}  // namespace beltra
