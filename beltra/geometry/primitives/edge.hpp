#pragma once
// Directed segment with distinct end points.
#include <algorithm>

#include "beltra/geometry/geo_error.hpp"
#include "beltra/geometry/primitives/point.hpp"

namespace beltra {

struct Edge {
  Point start;
  Point end;

  // Checked constructor: DegenerateEdge with the start point when start == end.
  static GeoResult<Edge> try_new(Point start, Point end);

  friend bool operator==(const Edge&, const Edge&) = default;
};

// True when the segments share a point, end points included. Parallel or collinear segments never
// intersect (even when they overlap), and neither does a segment of zero length.
inline bool edges_intersect(const Edge& e1, const Edge& e2) {
  const Point s1 = e1.start, t1 = e1.end, s2 = e2.start, t2 = e2.end;
  if (std::max(std::min(s1.x, t1.x), std::min(s2.x, t2.x)) >
      std::min(std::max(s1.x, t1.x), std::max(s2.x, t2.x)))
    return false;
  if (std::max(std::min(s1.y, t1.y), std::min(s2.y, t2.y)) >
      std::min(std::max(s1.y, t1.y), std::max(s2.y, t2.y)))
    return false;
  const Point d1 = t1 - s1;
  const Point d2 = t2 - s2;
  const float denom = d1.x * d2.y - d1.y * d2.x;
  if (denom == 0.0f) return false;
  const Point w = t1 - t2;
  const float ua = (d2.y * w.x - d2.x * w.y) / denom;
  const float ub = (d1.y * w.x - d1.x * w.y) / denom;
  return ua >= 0.0f && ua <= 1.0f && ub >= 0.0f && ub <= 1.0f;
}

}  // namespace beltra
