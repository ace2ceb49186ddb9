/*
 * Refuses a segment whose ends compare exactly equal; a tiny non-zero length still passes.
 */
#include "beltra/geometry/primitives/edge.hpp"

namespace beltra {

GeoResult<Edge> Edge::try_new(Point start, Point end) {
  if (start == end) return GeometryError(GeometryError::DegenerateEdge{start});
  return Edge{start, end};
}

}  // namespace beltra
