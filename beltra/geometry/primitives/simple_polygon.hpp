#pragma once
// Simple polygon: at least 3 distinct vertices, counter-clockwise, no self-intersections, positive
// area; with its bounding box, area, diameter, pole of inaccessibility and optional surrogate.
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "beltra/geometry/fail_fast/sp_surrogate.hpp"
#include "beltra/geometry/primitives/circle.hpp"
#include "beltra/geometry/primitives/edge.hpp"
#include "beltra/geometry/primitives/point.hpp"
#include "beltra/geometry/primitives/rect.hpp"
#include "beltra/geometry/tolerant_compare.hpp"
#include "beltra/geometry/transformation.hpp"
#include "beltra/util/error.hpp"

namespace beltra {

struct SPolygon {
  std::vector<Point> vertices;  // counter-clockwise, first vertex not repeated
  std::optional<SPSurrogate> surrogate;  // absent after construction; set by the item import
  Rect bbox;
  float area = 0.0f;
  float diameter = 0.0f;
  Circle pole_of_inaccessibility;

  // Validates and normalises the points (near-duplicates dropped, clockwise input reversed).
  // Fails with the display text of the GeometryError of the first failing check, or when no
  // pole of inaccessibility can be found.
  static Result<SPolygon> try_new(std::vector<Point> points);

  std::size_t n_vertices() const { return vertices.size(); }
  // Edge k runs from vertex k to vertex (k + 1) mod n.
  Edge edge(std::size_t k) const {
    return {vertices[k], vertices[k + 1 == vertices.size() ? 0 : k + 1]};
  }
};

// Point-in-polygon by ray casting, tolerant at vertices lying on the ray. A point on the boundary
// may come out either way.
inline bool collides_with_point(const SPolygon& polygon, Point p) {
  const Rect& b = polygon.bbox;
  const std::size_t n = polygon.vertices.size();
  if (n == 0) return false;
  // Negated so that a NaN coordinate counts as outside.
  if (!(p.x >= b.x_min && p.x <= b.x_max && p.y >= b.y_min && p.y <= b.y_max)) return false;
  const Edge ray{p, {b.x_max + (b.x_max - b.x_min), p.y}};
  const float abs_py = std::fabs(p.y);
  // Side of a vertex against the ray's line: -1 clearly below, +1 clearly above, 0 equal under
  // approx_eq. Differences beyond the band can never be approx_eq, so the tolerant comparison
  // runs only inside it.
  auto side = [&](Point v) {
    const float d = v.y - p.y;
    const float band = 2e-7f + 1e-6f * (abs_py + std::fabs(v.y));
    if (d > band) return 1;
    if (d < -band) return -1;
    if (approx_eq(v.y, p.y)) return 0;
    return v.y > p.y ? 1 : -1;
  };
  auto on_ray = [&](Point v, int s) { return s == 0 && v.x > p.x && !approx_eq(v.x, p.x); };
  const Point* v = polygon.vertices.data();
  std::size_t crossings = 0;
  Point a = v[n - 1];
  int sa = side(a);
  for (std::size_t k = 0; k < n; ++k) {
    const Point c = v[k];
    const int sc = side(c);
    if (sa == sc && sa != 0) {
      // Wholly above or below the ray: neither touches it.
    } else if (on_ray(a, sa) || on_ray(c, sc)) {
      // A vertex on the ray counts once, through the edge that reaches below the ray.
      if (sa < 0 || sc < 0) ++crossings;
    } else if (edges_intersect(ray, Edge{a, c})) {
      ++crossings;
    }
    a = c;
    sa = sc;
  }
  return crossings % 2 == 1;
}

// Applies t in place: vertices (order reversed for mirrors), the pole centre, the surrogate's
// poles and hull indices; recomputes the bbox. Area and diameter stay.
void transform(SPolygon& polygon, const Transformation& t);

// polygon = t(reference) without allocating; both have the same vertex count and the polygon is
// a copy of the reference (radii are kept). The hull index list is reversed in place only when the
// mirror state relative to the reference changes.
void transform_from(SPolygon& polygon, const SPolygon& reference, const Transformation& t);

}  // namespace beltra
