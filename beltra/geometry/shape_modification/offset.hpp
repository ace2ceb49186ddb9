#pragma once
// Offsetting of a simple polygon's outline with round joins.
#include <span>

#include "beltra/geometry/primitives/point.hpp"
#include "beltra/geometry/primitives/simple_polygon.hpp"
#include "beltra/geometry/shape_modification/shape_modify_config.hpp"
#include "beltra/util/error.hpp"

namespace beltra {

// Moves the outline by `distance`: outward in Inflate mode, inward in Deflate mode (a negative
// distance turns the direction round). Convex corners get round joins of equal chords, about
// 0.1 rad each; self-overlaps are resolved. When the offset splits the shape, the largest part
// survives and the loss is logged at ERROR. The vertices are those of a valid SPolygon.
// Fails with "Offset resulted in an empty polygon" when nothing is left, or with the error of
// SPolygon::try_new on the resulting outline. `distance` must be finite.
Result<SPolygon> offset_shape(std::span<const Point> vertices, ShapeModifyMode mode,
                              float distance);

}  // namespace beltra
