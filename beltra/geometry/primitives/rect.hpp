#pragma once
// Axis-aligned rectangle; valid rectangles have x_min < x_max and y_min < y_max.
#include <string>

#include "beltra/geometry/geo_error.hpp"
#include "beltra/geometry/primitives/point.hpp"

namespace beltra {

struct Rect {
  float x_min = 0.0f;
  float y_min = 0.0f;
  float x_max = 0.0f;
  float y_max = 0.0f;

  // Checked constructor for values from outside: InvalidRect unless both sides are positive.
  static GeoResult<Rect> try_new(float x_min, float y_min, float x_max, float y_max);

  float width() const { return x_max - x_min; }
  float height() const { return y_max - y_min; }
  Point center() const { return {(x_min + x_max) / 2.0f, (y_min + y_max) / 2.0f}; }
  float area() const { return width() * height(); }

  // "Rect { x_min: 1.0, y_min: 2.0, x_max: 3.0, y_max: 4.0 }".
  std::string debug() const;

  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace beltra
