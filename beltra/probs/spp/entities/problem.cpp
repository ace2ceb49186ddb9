/*
 * Keeps a layout, the strip it lies in and the open demand per item in step. Placing a copy takes
 * one unit of demand and removing it gives the unit back, so open demand plus placed copies equals
 * the instance's demand for each item. A width change swaps the container under the placed items,
 * and restore brings back a saved layout and strip and recounts the demand from them.
 */
#include "beltra/probs/spp/entities/problem.hpp"

#include <utility>

#include "beltra/geometry/geo_error.hpp"
#include "beltra/geometry/primitives/simple_polygon.hpp"
#include "beltra/geometry/shape_modification/prepare_shape.hpp"
#include "beltra/util/invariant.hpp"

namespace beltra {

Result<Container> build_strip_container(const Strip& strip) {
  const float w = strip.width;
  const float h = strip.height;
  // Written as negated comparisons so that NaN is rejected along with zero and negative sides.
  if (!(w > 0.0f) || !(h > 0.0f)) return GeometryError(GeometryError::InvalidRect{0.0f, 0.0f, w, h}).to_error();
  Result<SPolygon> polygon = SPolygon::try_new({{0.0f, 0.0f}, {w, 0.0f}, {w, h}, {0.0f, h}});
  if (!polygon) return std::move(polygon).error();
  const DTransformation identity{};
  Result<SPolygon> outer = prepare_shape(*polygon, identity, strip.container_modify_config, ShapeModifyMode::Deflate);
  if (!outer) return std::move(outer).error();
  // The undeflated rectangle is kept as the source shape together with its settings. It is moved
  // only here, after prepare_shape has read it.
  auto outer_source = std::make_shared<const SourceShape>(
      SourceShape{std::move(polygon).value(), identity, strip.container_modify_config, ShapeModifyMode::Deflate});
  return make_container({}, std::move(outer_source), std::make_shared<const SPolygon>(std::move(outer).value()),
                        strip.surrogate_config);
}

// strip_ is copied from instance_, not from the parameter, which has been moved from by then. This
// relies on instance_ being declared before strip_.
Problem::Problem(Instance instance, Layout layout, std::vector<std::uint64_t> missing)
    : instance_(std::move(instance)),
      layout_(std::move(layout)),
      missing_item_qtys_(std::move(missing)),
      strip_(instance_.strip) {}

Result<Problem> Problem::create(Instance instance) {
  std::vector<std::uint64_t> missing;
  missing.reserve(instance.items.size());
  for (const auto& entry : instance.items) missing.push_back(entry.second);
  Result<Container> container = build_strip_container(instance.strip);
  if (!container) return std::move(container).error();
  Layout layout(std::move(container).value());
  return Problem(std::move(instance), std::move(layout), std::move(missing));
}

std::uint64_t Problem::missing_item_qty(std::size_t item_id) const {
  BELTRA_INVARIANT(item_id < missing_item_qtys_.size(), "item id {} beyond the {} items", item_id,
                   missing_item_qtys_.size());
  return missing_item_qtys_[item_id];
}

PlacedItemKey Problem::place_item(const SPPlacement& placement) {
  const std::size_t i = placement.item_idx;
  BELTRA_INVARIANT(i < missing_item_qtys_.size(), "item id {} beyond the {} items", i, missing_item_qtys_.size());
  // The count is unsigned, so taking a unit from 0 would wrap to a huge demand.
  BELTRA_INVARIANT(missing_item_qtys_[i] > 0, "item demand exhausted");
  missing_item_qtys_[i] -= 1;
  return layout_.place_item(instance_.items[i].first, placement.d_transf);
}

SPPlacement Problem::remove_item(PlacedItemKey key) {
  PlacedItem removed = layout_.remove_item(key);
  const std::size_t i = removed.item->id;
  BELTRA_INVARIANT(i < missing_item_qtys_.size(), "item id {} beyond the {} items", i, missing_item_qtys_.size());
  missing_item_qtys_[i] += 1;
  return SPPlacement{i, removed.d_transf};
}

Status Problem::change_strip_width(float width) {
  if (!(width > 0.0f)) return Error("strip width must be positive");
  Strip strip = strip_;
  strip.width = width;
  // Built from a changed copy of the strip, so a failure here returns with layout_ and strip_
  // untouched.
  Result<Container> container = build_strip_container(strip);
  if (!container) return std::move(container).error();
  layout_.change_container(std::move(container).value());
  strip_ = std::move(strip);
  return ok_status();
}

Solution Problem::save() const {
  return Solution{layout_.save(), strip_, std::chrono::steady_clock::now()};
}

void Problem::restore(const Solution& solution) {
  const LayoutSnapshot& snapshot = solution.layout_snapshot;
  if (layout_.restore(snapshot)) {
    // The strip width changed since the save: rebuild on the snapshot's own container.
    Layout rebuilt(snapshot.container);
    // A layout made from the snapshot's own container has to accept the snapshot; a value returned
    // by restore means it did not.
    const bool mismatch = rebuilt.restore(snapshot).has_value();
    BELTRA_INVARIANT(!mismatch, "snapshot shares the container's static base");
    layout_ = std::move(rebuilt);
  }
  strip_ = solution.strip;
  // Demand is not stored in the solution. It starts again at the full amount and drops by one per
  // placed copy: demand 5 with 2 copies in the layout leaves 3.
  for (std::size_t i = 0; i < missing_item_qtys_.size(); ++i) missing_item_qtys_[i] = instance_.items[i].second;
  for (const auto& entry : layout_.placed_items()) {
    const std::size_t i = entry.value.item->id;
    BELTRA_INVARIANT(i < missing_item_qtys_.size() && missing_item_qtys_[i] > 0,
                     "restored layout holds more copies of item {} than its demand", i);
    missing_item_qtys_[i] -= 1;
  }
}

}  // namespace beltra
