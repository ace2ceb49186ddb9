/*
 * Turns point lists or JSON text into ready items, instances and problems, and judges overlap and
 * containment straight from the vertices, so a placement can be checked without relying on
 * surrogates. The builders feed one another: corners go into an item, items into an instance, and
 * the instance into a problem. They take the value out of each result without checking it, so
 * their input must be valid. Items and strip share one surrogate configuration.
 */
#pragma once
// Small instances and a plain exact overlap test for the placement search tests.
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "beltra/entities/item.hpp"
#include "beltra/geometry/fail_fast/sp_surrogate.hpp"
#include "beltra/geometry/primitives/edge.hpp"
#include "beltra/geometry/primitives/simple_polygon.hpp"
#include "beltra/io/import.hpp"
#include "beltra/io/json_document.hpp"
#include "beltra/probs/spp/entities/instance.hpp"
#include "beltra/probs/spp/entities/problem.hpp"

namespace orvik::test {

inline const beltra::SPSurrogateConfig k_surrogate_config{{{{64, 0.0f}, {16, 0.8f}, {8, 0.9f}}}, 0.5f};

inline beltra::SPolygon polygon(std::vector<beltra::Point> pts) {
  beltra::SPolygon s = std::move(beltra::SPolygon::try_new(std::move(pts))).value();
  // The surrogate is computed from the finished polygon, so this has to follow construction.
  s.surrogate = beltra::generate_surrogate(s, k_surrogate_config);
  return s;
}

inline std::vector<beltra::Point> rect_points(float w, float h) {
  // The corners run from the lower left, centred on the origin: rect_points(4, 2) gives (-2,-1),
  // (2,-1), (2,1), (-2,1).
  return {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
}

// An item whose prepared shape is `pts` as given (no centring, no offset).
inline std::shared_ptr<const beltra::Item> make_item(std::size_t id, std::vector<beltra::Point> pts,
                                                     beltra::RotationSet rotations = beltra::RotationSet::none()) {
  auto source = std::make_shared<beltra::SourceShape>();
  // pts is copied here because the prepared shape below still needs it and moves it.
  source->shape = std::move(beltra::SPolygon::try_new(pts)).value();
  auto item = std::make_shared<beltra::Item>();
  item->allowed_rotations = std::move(rotations);
  item->source_shape = source;
  item->shape = std::make_shared<const beltra::SPolygon>(polygon(std::move(pts)));
  item->id = id;
  item->external_id = 100 + id;
  item->surrogate_config = k_surrogate_config;
  return item;
}

inline beltra::Instance make_instance(std::vector<std::pair<std::shared_ptr<const beltra::Item>, std::uint64_t>> items,
                                      float height, float width) {
  beltra::Instance inst;
  inst.items = std::move(items);
  inst.strip.surrogate_config = k_surrogate_config;
  inst.strip.height = height;
  inst.strip.width = width;
  return inst;
}

inline beltra::Problem make_problem(beltra::Instance inst) {
  return std::move(beltra::Problem::create(std::move(inst))).value();
}

inline beltra::Instance instance_from_json(std::string_view json) {
  return std::move(beltra::import_instance(std::move(beltra::parse_instance(json)).value())).value();
}

// Plain exact test, touching included: two edges meet, or a vertex of one lies inside the other.
inline bool point_strictly_inside(const beltra::SPolygon& s, beltra::Point p) {
  bool inside = false;
  const auto& v = s.vertices;
  for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
    // Even-odd rule with a ray towards +x. A vertex level with p counts as not above it, so a ray
    // through a shared vertex is not counted twice, and horizontal edges are skipped, which keeps
    // the division below from hitting zero.
    if ((v[i].y > p.y) != (v[j].y > p.y)) {
      const double x = v[j].x + (static_cast<double>(p.y) - v[j].y) * (v[i].x - v[j].x) / (v[i].y - v[j].y);
      if (p.x < x) inside = !inside;
    }
  }
  return inside;
}

inline bool segments_touch(beltra::Point a, beltra::Point b, beltra::Point c, beltra::Point d) {
  auto orient = [](beltra::Point p, beltra::Point q, beltra::Point r) {
    const double v = (static_cast<double>(q.x) - p.x) * (static_cast<double>(r.y) - p.y) -
                     (static_cast<double>(q.y) - p.y) * (static_cast<double>(r.x) - p.x);
    // Yields 1, 0 or -1. For p (0,0), q (2,0), r (1,1) the product is 2, so the result is 1.
    return (v > 0) - (v < 0);
  };
  auto on_seg = [](beltra::Point p, beltra::Point q, beltra::Point r) {  // r on pq, given collinear
    return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
           r.y <= std::max(p.y, q.y);
  };
  const int o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
  if (o1 != o2 && o3 != o4) return true;
  // Collinear segments can still lie apart: (0,0)-(1,0) and (2,0)-(3,0) give four zeros, and only
  // the range checks reject them.
  return (o1 == 0 && on_seg(a, b, c)) || (o2 == 0 && on_seg(a, b, d)) || (o3 == 0 && on_seg(c, d, a)) ||
         (o4 == 0 && on_seg(c, d, b));
}

inline bool shapes_overlap(const beltra::SPolygon& a, const beltra::SPolygon& b) {
  const auto& va = a.vertices;
  const auto& vb = b.vertices;
  for (std::size_t i = 0; i < va.size(); ++i)
    for (std::size_t j = 0; j < vb.size(); ++j)
      if (segments_touch(va[i], va[(i + 1) % va.size()], vb[j], vb[(j + 1) % vb.size()])) return true;
  // With no edges meeting, the shapes are either apart or nested, so one vertex of each settles
  // it. Both must have vertices.
  return point_strictly_inside(a, vb[0]) || point_strictly_inside(b, va[0]);
}

// Every vertex within the rectangle (bounds included).
inline bool inside_rect(const beltra::SPolygon& s, float x_min, float y_min, float x_max, float y_max) {
  for (const beltra::Point& p : s.vertices)
    if (p.x < x_min || p.x > x_max || p.y < y_min || p.y > y_max) return false;
  // Checking vertices is enough because a rectangle is convex: an edge between two inside points
  // stays inside.
  return true;
}

}  // namespace orvik::test
