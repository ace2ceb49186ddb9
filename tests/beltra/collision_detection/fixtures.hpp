#pragma once
// Small shape and hazard builders shared by the collision detection tests.
#include "beltra/collision_detection/hazards/hazard.hpp"
#include "beltra/geometry/primitives/simple_polygon.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace cdtest {

using beltra::Point;
using beltra::SPolygon;

inline std::shared_ptr<const SPolygon> poly(std::vector<Point> pts) {
  auto r = SPolygon::try_new(std::move(pts));
  if (!r.ok()) ADD_FAILURE() << "fixture polygon rejected: " << r.error().report();
  return std::make_shared<const SPolygon>(std::move(r).value());
}

inline std::shared_ptr<const SPolygon> rect(float x0, float y0, float x1, float y1) {
  return poly({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// An item hazard on the shape; `n` distinguishes entities.
inline beltra::Hazard item_hazard(std::shared_ptr<const SPolygon> shape, std::uint64_t n = 0) {
  beltra::HazardEntity::PlacedItem e;
  e.id = n;
  e.pk = beltra::PlacedItemKey{static_cast<std::uint32_t>(n + 1), 1};
  return beltra::new_hazard(e, std::move(shape));
}

inline beltra::Hazard exterior_hazard(std::shared_ptr<const SPolygon> outer) {
  return beltra::new_hazard(beltra::HazardEntity::Exterior{}, std::move(outer));
}

// A polygon moved by (dx, dy): a valid copy with every derived field shifted.
inline std::shared_ptr<const SPolygon> moved(const SPolygon& p, float dx, float dy) {
  SPolygon q = p;
  for (Point& v : q.vertices) v = {v.x + dx, v.y + dy};
  q.bbox = {p.bbox.x_min + dx, p.bbox.y_min + dy, p.bbox.x_max + dx, p.bbox.y_max + dy};
  q.pole_of_inaccessibility.center = {p.pole_of_inaccessibility.center.x + dx,
                                      p.pole_of_inaccessibility.center.y + dy};
  return std::make_shared<const SPolygon>(std::move(q));
}

}  // namespace cdtest
