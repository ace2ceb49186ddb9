/*
 * Keeps two records of each placement in step: an entry in the slot map and a hazard in the
 * layout's own engine, tied together by the slot key. Placing and removing update both, while
 * saving and restoring carry both along with the container.
 */
#include "beltra/entities/layout.hpp"

#include <utility>

#include "beltra/geometry/transformation.hpp"
#include "beltra/util/invariant.hpp"

namespace beltra {

// Members initialise in declaration order, cde_ before container_, so the base engine is copied
// before container is moved from.
Layout::Layout(Container container) : cde_(*container.base_cde), container_(std::move(container)) {}

PlacedItemKey Layout::place_item(std::shared_ptr<const Item> item, const DTransformation& d) {
  auto shape = std::make_shared<SPolygon>(*item->shape);
  transform(*shape, transformation_from_dt(d));
  std::shared_ptr<const SPolygon> placed_shape = std::move(shape);
  const std::uint64_t id = item->id;
  // The insert comes first because the hazard's entity carries the key it returns; id was read
  // before item is moved.
  const PlacedItemKey key = placed_items_.insert(PlacedItem{std::move(item), placed_shape, d});
  cde_.register_hazard(new_hazard(HazardEntity::PlacedItem{id, key, d}, std::move(placed_shape)));
  return key;
}

PlacedItem Layout::remove_item(PlacedItemKey key) {
  std::optional<PlacedItem> removed = placed_items_.remove(key);
  BELTRA_INVARIANT(removed.has_value(), "key is not valid anymore");
  // Rebuilds the entity from the same id, key and transformation that place_item registered.
  cde_.deregister_hazard(HazardEntity::PlacedItem{removed->item->id, key, removed->d_transf});
  return std::move(*removed);
}

void Layout::change_container(Container container) {
  container_ = std::move(container);
  cde_.rebase(*container_.base_cde);
}

LayoutSnapshot Layout::save() const {
  return LayoutSnapshot{placed_items_, cde_.snapshot_dynamic_hazards(), container_};
}

std::optional<ContainerMismatch> Layout::restore(const LayoutSnapshot& snapshot) {
  if (!snapshot.container.shares_static_base(container_)) return ContainerMismatch{};
  container_ = snapshot.container;
  placed_items_ = snapshot.placed_items;
  cde_.restore(snapshot.cde_snapshot);
  return std::nullopt;
}

const PlacedItem& Layout::placed_item(PlacedItemKey key) const {
  const PlacedItem* item = placed_items_.get(key);
  BELTRA_INVARIANT(item != nullptr, "placed item key ({}, {}) is not valid", key.index, key.version);
  return *item;
}

}  // namespace beltra
