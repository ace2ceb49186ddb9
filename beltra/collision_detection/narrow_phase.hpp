#pragma once
// Narrow phase: exact collision of one shape (or one circle) with one hazard. Touching counts
// as colliding; parallel and collinear edges never intersect. The only tolerances are those of
// the containment steps and of the ray count. Nothing here allocates.
#include "beltra/collision_detection/hazards/hazard.hpp"
#include "beltra/geometry/primitives/circle.hpp"
#include "beltra/geometry/primitives/edge.hpp"
#include "beltra/geometry/primitives/point.hpp"
#include "beltra/geometry/primitives/simple_polygon.hpp"

#include <cstdint>

namespace beltra {

// True when the polygon is not wholly inside the container whose exterior hazard is given.
bool collides_with_exterior(const Hazard& exterior, const SPolygon& shape);
// True when the polygon overlaps the hazard, whose box must overlap the polygon's (a candidate
// of the index). For the exterior hazard the containment answer is inverted.
bool collides_with_hazard(const SPolygon& shape, const Hazard& hazard);
// True when the circle is not wholly inside the container.
bool circle_collides_with_exterior(const Hazard& exterior, const Circle& circle);
bool circle_collides_with_hazard(const Circle& circle, const Hazard& hazard);

// A horizontal ray from `start` to `far` and the number of edges it crossed so far.
struct RayState {
  std::uint32_t crossings = 0;
  Point start;
  Point far;
};
// Adds 1 to the count when the edge crosses the ray. A vertex on the ray counts once, through
// the edge that leaves it downwards; a horizontal edge on the ray never counts.
void point_crosses_edge_tolerant(RayState& ray, const Edge& edge);
// Even-odd test of a point against the exterior's polygon, walking its y-monotone chains.
bool point_in_exterior_chains(const ExteriorGeometry& geometry, Point p);

}  // namespace beltra
