#include "beltra/collision_detection/narrow_phase.hpp"

#include "beltra/collision_detection/edge_batch.hpp"
#include "beltra/util/lanes.hpp"
#include "beltra/geometry/tolerant_compare.hpp"
#include "beltra/util/invariant.hpp"

#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>

namespace beltra {

namespace {

using detail::batch_hits;
using detail::fmax_nan;
using detail::fmin_nan;
using detail::EdgeBatch;

constexpr float k_inf = std::numeric_limits<float>::infinity();

struct Box {
  float x_min, y_min, x_max, y_max;
};

Box box_of(const Rect& r) { return {r.x_min, r.y_min, r.x_max, r.y_max}; }

// Touching included; a box with a NaN bound overlaps nothing.
bool boxes_overlap(const Box& a, const Box& b) {
  return a.x_min <= b.x_max && b.x_min <= a.x_max && a.y_min <= b.y_max && b.y_min <= a.y_max;
}

bool box_overlaps(float x_min, float y_min, float x_max, float y_max, const Box& q) {
  return x_min <= q.x_max && x_max >= q.x_min && y_min <= q.y_max && y_max >= q.y_min;
}

Box intersection(const Box& a, const Box& b) {
  return {fmax_nan(a.x_min, b.x_min), fmax_nan(a.y_min, b.y_min), fmin_nan(a.x_max, b.x_max),
          fmin_nan(a.y_max, b.y_max)};
}

// a <= b strictly or within the tolerance of tolerant_compare.
bool le_tolerant(float a, float b) {
  const FloatOrdering o = tolerant_compare(a, b);
  return o == FloatOrdering::Less || o == FloatOrdering::Equal;
}

// Box a contains box b, each bound compared tolerantly.
bool contains_tolerant(const Box& a, const Box& b) {
  return le_tolerant(a.x_min, b.x_min) && le_tolerant(a.y_min, b.y_min) &&
         le_tolerant(b.x_max, a.x_max) && le_tolerant(b.y_max, a.y_max);
}

// Outcode of a point against box I: x < x_min, x > x_max, y < y_min, y > y_max.
unsigned outcode(Point p, const Box& i) {
  return unsigned(p.x < i.x_min) | unsigned(p.x > i.x_max) << 1 | unsigned(p.y < i.y_min) << 2 |
         unsigned(p.y > i.y_max) << 3;
}

// Calls f(start, end) for the hazard's edges whose box overlaps q, until f returns true; returns
// whether it did. Edge boxes are filtered 64 at a time, exterior edges chain by chain.
template <class F>
[[gnu::always_inline]] inline bool any_edge_near(const Hazard& h, const Box& q, F&& f) {
  const auto& v = h.shape->vertices;
  const std::size_t n = v.size();
  if (const auto* eb = h.geometry.edge_boxes()) {
    BELTRA_INVARIANT(eb->len >= 4 * n, "edge boxes hold {} values for {} edges", eb->len, n);
    const float* cols = eb->edge_boxes.get();
    for (std::size_t start = 0; start < n; start += 64) {
      const std::size_t count = n - start < 64 ? n - start : 64;
      std::uint64_t mask = detail::overlap_mask64(cols, cols + n, cols + 2 * n, cols + 3 * n, start,
                                                  count, q.x_min, q.y_min, q.x_max, q.y_max);
      for (; mask != 0; mask &= mask - 1) {
        const std::size_t i = start + static_cast<std::size_t>(std::countr_zero(mask));
        if (f(v[i], v[i + 1 == n ? 0 : i + 1])) return true;
      }
    }
    return false;
  }
  const ExteriorGeometry& geo = *h.exterior_geometry().geometry;
  for (const EdgeChain& c : geo.chains) {
    if (!box_overlaps(c.bbox.x_min, c.bbox.y_min, c.bbox.x_max, c.bbox.y_max, q)) continue;
    for (std::uint32_t i = c.start; i < c.end; ++i) {
      const Edge& e = geo.edges[i];
      if (box_overlaps(fmin_nan(e.start.x, e.end.x), fmin_nan(e.start.y, e.end.y),
                       fmax_nan(e.start.x, e.end.x), fmax_nan(e.start.y, e.end.y), q) &&
          f(e.start, e.end))
        return true;
    }
  }
  return false;
}

// Tests the batch against the hazard's edges whose box overlaps I.
bool batch_hits_hazard(EdgeBatch& batch, const Hazard& h, const Box& I) {
  const std::uint32_t lanes = batch.seal();
  return any_edge_near(h, I, [&](Point a, Point b) { return batch_hits(batch, lanes, a, b); });
}

// Whether any edge of the polygon intersects an edge of the hazard. Query edges wholly on one
// side outside I are dropped; the rest go through the batch.
bool edges_cross_hazard(const SPolygon& p, const Hazard& h, const Box& I) {
  const auto& v = p.vertices;
  const std::size_t n = v.size();
  BELTRA_INVARIANT(n > 0, "query polygon without vertices");
  EdgeBatch batch;
  Point prev = v[n - 1];
  unsigned prev_code = outcode(prev, I);
  for (std::size_t i = 0; i < n; ++i) {
    const Point cur = v[i];
    const unsigned code = outcode(cur, I);
    if ((prev_code & code) == 0) {
      batch.push(prev, cur);
      if (batch.full()) {
        if (batch_hits_hazard(batch, h, I)) return true;
        batch.n = 0;
      }
    }
    prev = cur;
    prev_code = code;
  }
  return batch.n > 0 && batch_hits_hazard(batch, h, I);
}

// Ray-count containment of a point in the hazard's shape, visiting only the edges that reach
// the ray's band.
bool point_in_hazard_tolerant(const Hazard& h, Point p) {
  const Rect& qb = h.shape->bbox;
  RayState ray{0, p, Point{qb.x_max + (qb.x_max - qb.x_min), p.y}};
  const float tol = std::fabs(p.y) * 0x1p-20f + 0x1p-23f;
  const Box band{p.x, p.y - tol, k_inf, p.y + tol};
  any_edge_near(h, band, [&](Point a, Point b) {
    point_crosses_edge_tolerant(ray, Edge{a, b});
    return false;
  });
  return (ray.crossings & 1u) != 0;
}

// Whether the edge a -> b comes within r of c; touching counts.
bool edge_within(Point a, Point b, Point c, float r) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len2 = dx * dx + dy * dy;
  Point q = a;
  if (len2 != 0.0f) {
    const float t = ((c.y - a.y) * dy + (c.x - a.x) * dx) / len2;
    if (t > 1.0f) {
      q = b;
    } else if (!(t < 0.0f)) {
      q = Point{a.x + t * dx, a.y + t * dy};
    }
  }
  const float ex = c.x - q.x, ey = c.y - q.y;
  return r * r >= ey * ey + ex * ex;
}

}  // namespace

void point_crosses_edge_tolerant(RayState& ray, const Edge& e) {
  const Point p = ray.start;
  const bool v0_on_ray = tolerant_compare(p.y, e.start.y) == FloatOrdering::Equal &&
                         tolerant_compare(p.x, e.start.x) == FloatOrdering::Less;
  const bool v1_on_ray = tolerant_compare(p.y, e.end.y) == FloatOrdering::Equal &&
                         tolerant_compare(p.x, e.end.x) == FloatOrdering::Less;
  if (v0_on_ray || v1_on_ray) {
    const bool below = tolerant_compare(p.y, e.start.y) == FloatOrdering::Greater ||
                       tolerant_compare(p.y, e.end.y) == FloatOrdering::Greater;
    ray.crossings += below ? 1u : 0u;
    return;
  }
  ray.crossings += edges_intersect(Edge{ray.start, ray.far}, e) ? 1u : 0u;
}

bool point_in_exterior_chains(const ExteriorGeometry& geo, Point p) {
  const float x = p.x, y = p.y;
  bool inside = false;
  for (const EdgeChain& c : geo.chains) {
    if (y < c.bbox.y_min || y > c.bbox.y_max || x > c.bbox.x_max) continue;
    if (x < c.bbox.x_min) {
      if ((y < c.y_end) != (y < c.y_start)) inside = !inside;
      continue;
    }
    for (std::uint32_t i = c.start; i < c.end; ++i) {
      const Edge& e = geo.edges[i];
      const float x0 = e.start.x, y0 = e.start.y, x1 = e.end.x, y1 = e.end.y;
      if ((y < y0) != (y < y1)) {
        const float xc = (y - y0) * (x1 - x0) / (y1 - y0) + x0;
        if (x < xc) inside = !inside;
      }
    }
  }
  return inside;
}

bool collides_with_exterior(const Hazard& exterior, const SPolygon& shape) {
  const HazardGeometry::Exterior& ext = exterior.exterior_geometry();
  const Box x = box_of(exterior.shape->bbox);
  const Box p = box_of(shape.bbox);
  if (ext.is_rectangle && x.y_max > p.y_max && x.y_min < p.y_min && x.x_min < p.x_min &&
      x.x_max > p.x_max)
    return false;
  if (!boxes_overlap(p, x)) return true;
  if (edges_cross_hazard(shape, exterior, intersection(p, x))) return true;
  if (!contains_tolerant(x, p)) return true;
  return !point_in_exterior_chains(*ext.geometry, shape.pole_of_inaccessibility.center);
}

bool collides_with_hazard(const SPolygon& shape, const Hazard& hazard) {
  const Box p = box_of(shape.bbox);
  const Box q = box_of(hazard.shape->bbox);
  BELTRA_INVARIANT(boxes_overlap(p, q), "the index reports overlapping bounding boxes");
  if (edges_cross_hazard(shape, hazard, intersection(p, q))) return true;
  // Whether the polygon lies inside the hazard's shape, or the shape inside the polygon.
  bool p_in_q = false, q_in_p = false;
  if (contains_tolerant(q, p)) {
    const Point c = shape.pole_of_inaccessibility.center;
    if (q.x_min <= c.x && c.x <= q.x_max && q.y_min <= c.y && c.y <= q.y_max)
      p_in_q = point_in_hazard_tolerant(hazard, c);
  } else if (contains_tolerant(p, q)) {
    q_in_p = collides_with_point(shape, hazard.shape->pole_of_inaccessibility.center);
  }
  // Only a polygon inside the container is clear of the exterior; one that holds the whole
  // container collides with it.
  if (hazard.entity.is_exterior()) return !p_in_q;
  return p_in_q || q_in_p;
}

bool circle_collides_with_exterior(const Hazard& exterior, const Circle& circle) {
  const HazardGeometry::Exterior& ext = exterior.exterior_geometry();
  const Box x = box_of(exterior.shape->bbox);
  const float cx = circle.center.x, cy = circle.center.y, r = circle.radius;
  if (ext.is_rectangle && cy + r < x.y_max && cy - r > x.y_min && cx - r > x.x_min &&
      cx + r < x.x_max)
    return false;
  const Box b{cx - r, cy - r, cx + r, cy + r};
  if (any_edge_near(exterior, b, [&](Point a, Point e) { return edge_within(a, e, circle.center, r); }))
    return true;
  return !point_in_exterior_chains(*ext.geometry, circle.center);
}

bool circle_collides_with_hazard(const Circle& circle, const Hazard& hazard) {
  const float cx = circle.center.x, cy = circle.center.y, r = circle.radius;
  const Box b{cx - r, cy - r, cx + r, cy + r};
  if (any_edge_near(hazard, b, [&](Point a, Point e) { return edge_within(a, e, circle.center, r); }))
    return true;
  const Rect& q = hazard.shape->bbox;
  if (b.x_min >= q.x_min && b.x_max <= q.x_max && b.y_min >= q.y_min && b.y_max <= q.y_max)
    return point_in_hazard_tolerant(hazard, circle.center);
  return false;
}

}  // namespace beltra
