/*
 * Checks and prints axis-aligned rectangles.
 */
#include "beltra/geometry/primitives/rect.hpp"

#include <fmt/format.h>

#include "beltra/geometry/float_form.hpp"

namespace beltra {

GeoResult<Rect> Rect::try_new(float x_min, float y_min, float x_max, float y_max) {
  // Both comparisons are strict and false for NaN, so flat, inverted and NaN rectangles are
  // refused, while infinite bounds can pass.
  if (x_min < x_max && y_min < y_max) return Rect{x_min, y_min, x_max, y_max};
  return GeometryError(GeometryError::InvalidRect{x_min, y_min, x_max, y_max});
}

std::string Rect::debug() const {
  return fmt::format("Rect {{ x_min: {}, y_min: {}, x_max: {}, y_max: {} }}", debug_float(x_min),
                     debug_float(y_min), debug_float(x_max), debug_float(y_max));
}

}  // namespace beltra
