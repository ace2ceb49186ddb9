#pragma once
// Circle with a finite centre and a finite, non-negative radius (0 is valid).
#include "beltra/geometry/geo_error.hpp"
#include "beltra/geometry/primitives/point.hpp"

namespace beltra {

struct Circle {
  Point center;
  float radius = 0.0f;

  // Checked constructor: InvalidCircle unless the centre and the radius are finite and radius >= 0.
  static GeoResult<Circle> try_new(Point center, float radius);

  friend bool operator==(const Circle&, const Circle&) = default;
};

}  // namespace beltra
