#pragma once
// A saved state of a layout: its placed items slot for slot, the engine's dynamic hazards and its
// container. Immutable and self-contained; copies share every shape and geometry.
#include <vector>

#include "beltra/collision_detection/hazards/hazard.hpp"
#include "beltra/collision_detection/hazards/hazard_key.hpp"
#include "beltra/entities/container.hpp"
#include "beltra/entities/placed_item.hpp"
#include "beltra/util/slot_map.hpp"

namespace beltra {

using PlacedItems = SlotMap<PlacedItemKey, PlacedItem>;

struct LayoutSnapshot {
  PlacedItems placed_items;
  std::vector<Hazard> cde_snapshot;
  Container container;

  // Share of the container's input area covered by the input shapes of the placed items.
  float density() const;
};

// The sum of the placed items' input shape areas (slot order) over the container's input area.
float layout_density(const PlacedItems& placed_items, const Container& container);

}  // namespace beltra
