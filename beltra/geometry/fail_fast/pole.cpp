#include "beltra/geometry/fail_fast/pole.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include "beltra/geometry/primitives/simple_polygon.hpp"
#include "beltra/util/invariant.hpp"

namespace beltra {
namespace {

struct Node {
  Rect cell;
  Point center;
  unsigned depth;
  float half_diagonal;
  // Clearance of the centre; negated when the centre is no usable pole centre.
  float distance;
};

// Squared distance from c to the segment a-b (to a when the segment has length 0).
float sq_distance_to_segment(Point c, Point a, Point b) {
  const Point ab = b - a;
  const float len2 = dot(ab, ab);
  Point q = a;
  if (len2 != 0.0f) {
    const float t = dot(c - a, ab) / len2;
    if (t > 1.0f)
      q = b;
    else if (t >= 0.0f)
      q = a + ab * t;
  }
  return sq_distance(c, q);
}

Node evaluate(const Rect& cell, unsigned depth, const SPolygon& polygon,
              std::span<const Circle> poles) {
  const Point c{static_cast<float>((double{cell.x_min} + double{cell.x_max}) * 0.5),
                static_cast<float>((double{cell.y_min} + double{cell.y_max}) * 0.5)};
  bool usable = collides_with_point(polygon, c);
  for (const Circle& pole : poles)
    if (!(sq_distance(c, pole.center) > pole.radius * pole.radius)) usable = false;

  // The smallest edge distance is the root of the smallest squared one (the root is monotonic
  // and correctly rounded), so one root suffices.
  float d2 = std::numeric_limits<float>::infinity();
  const std::size_t n = polygon.vertices.size();
  for (std::size_t k = 0; k < n; ++k) {
    const float e = sq_distance_to_segment(c, polygon.vertices[k],
                                           polygon.vertices[k + 1 == n ? 0 : k + 1]);
    if (e < d2) d2 = e;  // a NaN distance is skipped
  }
  float d = std::min(std::sqrt(d2), std::numeric_limits<float>::max());
  for (const Circle& pole : poles) {
    const float e = std::fabs(pole.radius - distance(c, pole.center));
    if (e < d) d = e;
  }
  const float half_diagonal = distance({cell.x_max, cell.y_max}, {cell.x_min, cell.y_min}) * 0.5f;
  return {cell, c, depth, half_diagonal, usable ? d : -d};
}

Rect quadrant(float x_min, float y_min, float x_max, float y_max) {
  const auto r = Rect::try_new(x_min, y_min, x_max, y_max);
  BELTRA_INVARIANT(r.ok(), "{}", r.error().display());
  return *r;
}

}  // namespace

std::optional<Circle> compute_pole(const SPolygon& polygon, std::span<const Circle> poles,
                                   unsigned max_depth) {
  Rect start = polygon.bbox;
  const float w = start.width();
  const float h = start.height();
  if (w > h) {
    start.y_min -= (w - h) / 2.0f;
    start.y_max += (w - h) / 2.0f;
  } else if (h > w) {
    start.x_min -= (h - w) / 2.0f;
    start.x_max += (h - w) / 2.0f;
  }

  std::deque<Node> queue;
  queue.push_back(evaluate(start, max_depth, polygon, poles));
  std::optional<Circle> best;
  while (!queue.empty()) {
    const Node node = queue.front();
    queue.pop_front();
    float threshold = best ? best->radius : 0.0f;
    if (node.distance > threshold) {
      const auto circle = Circle::try_new(node.center, node.distance);
      BELTRA_INVARIANT(circle.ok(), "{}", circle.error().display());
      best = *circle;
      threshold = node.distance;
    }
    const Rect& r = node.cell;
    const Point c = node.center;
    if (node.distance + node.half_diagonal > threshold && node.depth > 0 && r.x_min < c.x &&
        c.x < r.x_max && r.y_min < c.y && c.y < r.y_max) {
      const unsigned d = node.depth - 1;
      queue.push_back(evaluate(quadrant(c.x, c.y, r.x_max, r.y_max), d, polygon, poles));
      queue.push_back(evaluate(quadrant(r.x_min, c.y, c.x, r.y_max), d, polygon, poles));
      queue.push_back(evaluate(quadrant(r.x_min, r.y_min, c.x, c.y), d, polygon, poles));
      queue.push_back(evaluate(quadrant(c.x, r.y_min, r.x_max, c.y), d, polygon, poles));
    }
  }
  return best;
}

}  // namespace beltra
