/*
 * Builds small items, containers and external records from a few numbers, and checks a layout
 * against its collision engine. Point lists pass through polygon, whose result plain_item and
 * rect_container wrap in shared, constant shapes using one common surrogate configuration. Tests
 * place those items in a layout, then call expect_layout_consistent for its bookkeeping or
 * collisions to see which hazards a probe shape meets. The ext_ builders are separate and fill
 * import records without going through polygon.
 */
#pragma once
// Builders and consistency checks shared by the problem-model tests.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "beltra/collision_detection/hazards/collector.hpp"
#include "beltra/entities/container.hpp"
#include "beltra/entities/item.hpp"
#include "beltra/entities/layout.hpp"
#include "beltra/geometry/fail_fast/sp_surrogate.hpp"
#include "beltra/geometry/primitives/simple_polygon.hpp"
#include "beltra/io/ext_records.hpp"

namespace modeltest {

using beltra::Point;
using beltra::SPolygon;

inline SPolygon polygon(std::vector<Point> pts) {
  auto r = SPolygon::try_new(std::move(pts));
  if (!r.ok()) ADD_FAILURE() << "fixture polygon rejected: " << r.error().report();
  return std::move(r).value();
}

// Lists the corners counter-clockwise from (x0, y0), provided x0 < x1 and y0 < y1.
inline std::vector<Point> rect_points(float x0, float y0, float x1, float y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

inline beltra::SPSurrogateConfig surrogate_config() {
  beltra::SPSurrogateConfig c;
  c.pole_limits = {{{64, 0.0f}, {16, 0.8f}, {8, 0.9f}}};
  c.fail_fast_pole_area_ratio = 0.5f;
  return c;
}

// An item whose prepared shape is its input shape as given (no centring, no offset).
inline std::shared_ptr<const beltra::Item> plain_item(std::size_t id, std::vector<Point> pts) {
  SPolygon src = polygon(std::move(pts));
  // Copied before the surrogate is added, so the source shape stays the bare input and only the
  // prepared shape carries one.
  SPolygon shape = src;
  shape.surrogate = beltra::generate_surrogate(shape, surrogate_config());
  beltra::Item item;
  item.id = id;
  // Kept apart from the internal id, so that mixing up the two shows in a test: item 1 has
  // external id 101.
  item.external_id = 100 + id;
  item.source_shape = std::make_shared<const beltra::SourceShape>(beltra::SourceShape{std::move(src), {}, {}, {}});
  item.shape = std::make_shared<const SPolygon>(std::move(shape));
  // Must be the configuration the surrogate above was generated with, or the item would describe
  // its own shape wrongly.
  item.surrogate_config = surrogate_config();
  return std::make_shared<const beltra::Item>(std::move(item));
}

// A rectangular container (0, 0)-(w, h) without zones, its outline unprepared.
inline beltra::Container rect_container(float w, float h) {
  auto outer = std::make_shared<const SPolygon>(polygon(rect_points(0, 0, w, h)));
  // Copies the polygon out of outer, which has to happen before outer is moved into make_container
  // on the next line.
  auto source = std::make_shared<const beltra::SourceShape>(beltra::SourceShape{*outer, {}, {}, beltra::ShapeModifyMode::Deflate});
  return beltra::make_container({}, std::move(source), std::move(outer), surrogate_config());
}

// The engine's dynamic hazards are exactly the placed items (entity for entity, sharing their
// shapes), the index holds every non-exterior hazard, and the engine's base is the container's.
inline void expect_layout_consistent(const beltra::Layout& layout) {
  const auto hazards = layout.cde().snapshot_dynamic_hazards();
  // A fatal assertion leaves this helper only; the calling test carries on with its next
  // statement.
  ASSERT_EQ(hazards.size(), layout.placed_items().size());
  std::size_t matched = 0;
  for (const auto& entry : layout.placed_items()) {
    const beltra::PlacedItem& pi = entry.value;
    // Rebuilds the entity the engine should hold. Its equality compares floats exactly, so the
    // transformation has to be the very one stored, not one computed again.
    const beltra::HazardEntity entity = beltra::HazardEntity::PlacedItem{pi.item->id, entry.key, pi.d_transf};
    // Counts all matches instead of stopping at the first, so a hazard registered twice gives 2
    // and fails.
    std::size_t found = 0;
    for (const beltra::Hazard& h : hazards) {
      if (h.entity == entity) {
        ++found;
        EXPECT_EQ(h.shape.get(), pi.shape.get()) << "hazard does not share the placed shape";
      }
    }
    EXPECT_EQ(found, 1u) << "placed item (" << entry.key.index << ", " << entry.key.version << ")";
    matched += found;
  }
  // With one match per placed item, equal totals leave no room for a hazard that belongs to no
  // item.
  EXPECT_EQ(matched, hazards.size());
  EXPECT_EQ(layout.cde().hazard_index().size(), layout.cde().hazards().size() - 1);
  // Compares addresses: an outline with equal points from another container would not do.
  EXPECT_EQ(layout.cde().exterior().shape.get(), layout.container().outer.get());
}

// Colliding hazard entities of a shape, in key order, as comparable text.
inline std::vector<std::string> collisions(const beltra::Layout& layout, const SPolygon& shape) {
  beltra::HazardCollector collector;
  layout.cde().collect_poly_collisions(shape, collector);
  std::vector<std::string> out;
  for (const auto& e : collector) {
    // The pointer is null for entities other than placed items, and those share the text "static".
    // A placed item with key {1, 3} becomes "item 1/3".
    if (const auto* p = e.value.placed_item())
      out.push_back("item " + std::to_string(p->pk.index) + "/" + std::to_string(p->pk.version));
    else
      out.push_back("static");
  }
  return out;
}

// External item records for import tests.
inline beltra::ExtRotation discrete(std::vector<float> angles) { return {beltra::ExtRotation::Discrete{std::move(angles)}}; }
inline beltra::ExtRotation stepped(float step) { return {beltra::ExtRotation::Stepped{step}}; }
inline beltra::ExtRotation continuous() { return {beltra::ExtRotation::Continuous{}}; }

// Takes a width and a height, unlike rect_points, which takes two opposite corners.
inline beltra::ExtShape ext_rect(float x, float y, float w, float h) { return {beltra::ExtShape::Rectangle{x, y, w, h}}; }
inline beltra::ExtShape ext_poly(std::vector<beltra::ExtPoint> pts) {
  return {beltra::ExtShape::SimplePolygon{std::move(pts)}};
}

// By default the item may take the single angle 0 and has no reflection axes, so a test has to
// name the freedom it wants.
inline beltra::ExtItem ext_item(std::uint64_t id, std::uint64_t demand, beltra::ExtShape shape,
                                beltra::ExtRotation rotation = discrete({0}), std::vector<float> axes = {}) {
  beltra::ExtItem item;
  item.base.id = id;
  item.base.orientation.rotation = std::move(rotation);
  item.base.orientation.reflection_axes = std::move(axes);
  item.base.shape = std::move(shape);
  item.demand = demand;
  return item;
}

// The separation defaults to 0, so tests that do not pass one get items without a required gap.
inline beltra::ExtSPInstance ext_instance(std::vector<beltra::ExtItem> items, float height, float separation = 0.0f) {
  beltra::ExtSPInstance inst;
  inst.name = "test";
  inst.min_item_separation = separation;
  inst.items = std::move(items);
  inst.strip_height = height;
  return inst;
}

}  // namespace modeltest
