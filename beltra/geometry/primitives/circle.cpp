/*
 * Checks the values before building a circle; a refusal hands the rejected centre and radius back
 * in the error.
 */
#include "beltra/geometry/primitives/circle.hpp"

#include <cmath>

namespace beltra {

GeoResult<Circle> Circle::try_new(Point center, float radius) {
  if (std::isfinite(center.x) && std::isfinite(center.y) && std::isfinite(radius) && radius >= 0.0f)
    return Circle{center, radius};
  return GeometryError(GeometryError::InvalidCircle{center, radius});
}

}  // namespace beltra
