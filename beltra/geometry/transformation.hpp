#pragma once
// Rigid motion (possibly mirrored) as a 3x3 matrix acting on column vectors.
#include <array>

#include "beltra/geometry/nan_checked.hpp"
#include "beltra/geometry/primitives/point.hpp"

namespace beltra {

struct Transformation {
  // Row by row: m[r][c]. The third row of every matrix built here is (0, 0, 1).
  std::array<std::array<float, 3>, 3> m{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};

  static Transformation identity() { return {}; }

  // (m00 x + m01 y + m02, m10 x + m11 y + m12).
  Point apply(Point p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2], m[1][0] * p.x + m[1][1] * p.y + m[1][2]};
  }

  // The upper-left 2x2 block has a negative determinant (NaN-checked products).
  bool is_mirrored() const {
    return detail::nc_mul(m[0][0], m[1][1]) < detail::nc_mul(m[0][1], m[1][0]);
  }

  friend bool operator==(const Transformation&, const Transformation&) = default;
};

// b x a: the result applies a first, then b. NaN-checked.
Transformation compose_transformation_matrices(const Transformation& a, const Transformation& b);

// Inverse of a rigid motion (determinant +1 or -1). NaN-checked.
Transformation invert_transformation_matrix(const Transformation& t);

}  // namespace beltra
