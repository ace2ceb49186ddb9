#pragma once
// Cheap overlap proxies shared by the collision tracker and the separation evaluator: always
// strictly positive for a reported collision (at least the smallest positive normal float, also
// for slivers and tiny shapes) and growing with the depth of the overlap.
#include "beltra/geometry/primitives/rect.hpp"
#include "beltra/geometry/primitives/simple_polygon.hpp"

namespace orvik {

// Overlap of two shapes from their poles, scaled by their convex-hull areas. The sum runs over
// a's poles in the outer loop. Both shapes must carry a surrogate.
float pair_overlap_proxy(const beltra::SPolygon& a, const beltra::SPolygon& b);

// pair_overlap_proxy(a, b) x weight (weight >= 0), or, once the sum shows that this product
// exceeds `limit`, some value above `limit` without finishing the sum.
float weighted_pair_overlap_proxy(const beltra::SPolygon& a, const beltra::SPolygon& b, float weight,
                                  float limit);

// Overlap of a shape with the exterior of a container whose box is `container_box`, from the
// part of the shape's box outside it (or the distance of two disjoint boxes).
float container_overlap_proxy(const beltra::SPolygon& a, const beltra::Rect& container_box);

}  // namespace orvik
