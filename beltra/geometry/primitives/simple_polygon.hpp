#pragma once
// Simple polygon: at least 3 distinct vertices, counter-clockwise, no self-intersections, positive
// area; with its bounding box, area, diameter, pole of inaccessibility and optional surrogate.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
#include "beltra/util/lanes.hpp"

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

  // The same checks and results, but the pole of inaccessibility is only known to exist and is
  // left unset; complete_pole() sets it to what try_new gives. For intermediate shapes whose pole
  // is never read.
  static Result<SPolygon> try_new_without_pole(std::vector<Point> points);
  void complete_pole();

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
  // A vertex is clearly above (below) the ray's line when it lies beyond this band; within it,
  // approx_eq decides. Differences beyond the band can never be approx_eq.
  auto band = [&](float vy) { return 2e-7f + 1e-6f * (abs_py + std::fabs(vy)); };
  // Side of a vertex against the ray's line: -1 clearly below, +1 clearly above, 0 equal under
  // approx_eq.
  auto side = [&](Point v) {
    const float d = v.y - p.y;
    const float w = band(v.y);
    if (d > w) return 1;
    if (d < -w) return -1;
    if (approx_eq(v.y, p.y)) return 0;
    return v.y > p.y ? 1 : -1;
  };
  auto on_ray = [&](Point v, int s) { return s == 0 && v.x > p.x && !approx_eq(v.x, p.x); };
  // Whether the edge a -> c counts as a crossing.
  auto crosses = [&](Point a, Point c) {
    const int sa = side(a), sc = side(c);
    if (sa == sc && sa != 0) return false;  // wholly above or below: neither touches the ray
    // A vertex on the ray counts once, through the edge that reaches below the ray.
    if (on_ray(a, sa) || on_ray(c, sc)) return sa < 0 || sc < 0;
    return edges_intersect(ray, Edge{a, c});
  };

  // Edges with both ends clearly on one side never count; they are found four vertices at a time
  // from bit masks, and only the rest go through the full test.
  const Point* v = polygon.vertices.data();
  const detail::F4 py4 = detail::splat4(p.y), c0 = detail::splat4(2e-7f),
                   c1 = detail::splat4(1e-6f), apy4 = detail::splat4(abs_py);
  auto above_below = [&](std::size_t from, std::size_t count, std::uint64_t& above,
                         std::uint64_t& below) {
    above = below = 0;
    std::size_t j = 0;
    for (; j + 4 <= count; j += 4) {
      float xy[8];
      std::memcpy(xy, v + from + j, sizeof xy);
      const detail::F4 vy = detail::load_odd4(xy);
      const detail::F4 d = vy - py4;
      const detail::F4 w = c0 + c1 * (apy4 + detail::abs4(vy));
      above |= std::uint64_t{detail::bits4(d > w)} << j;
      below |= std::uint64_t{detail::bits4(d < detail::splat4(0.0f) - w)} << j;
    }
    for (; j < count; ++j) {
      const float vy = v[from + j].y, d = vy - p.y, w = band(vy);
      above |= std::uint64_t{d > w} << j;
      below |= std::uint64_t{d < -w} << j;
    }
  };
  std::uint64_t last_above, last_below;
  above_below(n - 1, 1, last_above, last_below);
  std::size_t crossings = 0;
  for (std::size_t from = 0; from < n; from += 64) {
    const std::size_t count = n - from < 64 ? n - from : 64;
    std::uint64_t above, below;
    above_below(from, count, above, below);
    // Bit k of prev_*: the vertex before vertex from + k.
    const std::uint64_t prev_above = above << 1 | last_above;
    const std::uint64_t prev_below = below << 1 | last_below;
    const std::uint64_t in_chunk = count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
    std::uint64_t open = in_chunk & ~((above & prev_above) | (below & prev_below));
    for (; open != 0; open &= open - 1) {
      const std::size_t k = from + static_cast<std::size_t>(std::countr_zero(open));
      crossings += crosses(v[k == 0 ? n - 1 : k - 1], v[k]) ? 1 : 0;
    }
    last_above = above >> (count - 1) & 1;
    last_below = below >> (count - 1) & 1;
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

// transform_from that reports a bbox collapsed in float (a thin shape turned almost parallel to an
// axis, or a small one far from the origin) by returning false instead of stopping; the polygon
// then holds the collapsed bbox and must not be used for collision queries.
bool try_transform_from(SPolygon& polygon, const SPolygon& reference, const Transformation& t);

}  // namespace beltra
