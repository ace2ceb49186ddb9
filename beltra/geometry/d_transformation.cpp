/*
 * Splits a matrix into angle, offset and mirror flag, and prints those three parts either with
 * round-trip floats or in degrees with three decimals.
 */
#include "beltra/geometry/d_transformation.hpp"

#include <fmt/format.h>

#include "beltra/geometry/float_form.hpp"

namespace beltra {

DTransformation dt_from_transformation(const Transformation& t) {
  const auto& m = t.m;
  DTransformation d;
  // The first column is (cos, sin) with or without a mirror, since transformation_from_dt negates
  // the second column alone, so atan2 needs no case for reflection: (0, 1) gives pi/2.
  d.rotation = std::atan2(m[1][0], m[0][0]);
  d.translation = {m[0][2], m[1][2]};
  BELTRA_INVARIANT(!std::isnan(d.rotation), "rotation is NaN");
  BELTRA_INVARIANT(!std::isnan(d.translation.first), "translation.0 is NaN");
  BELTRA_INVARIANT(!std::isnan(d.translation.second), "translation.1 is NaN");
  d.reflected = t.is_mirrored();
  return d;
}

std::string DTransformation::debug() const {
  return fmt::format("DTransformation {{ reflected: {}, rotation: {}, translation: ({}, {}) }}",
                     reflected, debug_float(rotation), debug_float(translation.first),
                     debug_float(translation.second));
}

std::string DTransformation::display() const {
  const float degrees = rotation * 57.29578f;
  return fmt::format("reflected: {}, r: {}°, t: ({}, {})", reflected, display_float(degrees, 3),
                     display_float(translation.first, 3), display_float(translation.second, 3));
}

}  // namespace beltra
