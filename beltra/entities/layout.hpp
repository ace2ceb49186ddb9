#pragma once
// One arrangement of items in one container. Every placement is mirrored at once into the
// layout's own collision engine as a hazard.
#include <memory>
#include <optional>
#include <string_view>

#include "beltra/collision_detection/cd_engine.hpp"
#include "beltra/collision_detection/hazards/hazard_key.hpp"
#include "beltra/entities/container.hpp"
#include "beltra/entities/item.hpp"
#include "beltra/entities/layout_snapshot.hpp"
#include "beltra/entities/placed_item.hpp"
#include "beltra/geometry/d_transformation.hpp"

namespace beltra {

// The error of restoring a snapshot whose container does not share this layout's static base.
struct ContainerMismatch {
  std::string_view debug() const { return "ContainerMismatch"; }
  friend bool operator==(ContainerMismatch, ContainerMismatch) = default;
};

class Layout {
 public:
  // An empty layout working on a copy of the container's base engine.
  explicit Layout(Container container);

  // Stores a copy of the item's shape transformed by d and registers its hazard. Never checks
  // for collisions.
  PlacedItemKey place_item(std::shared_ptr<const Item> item, const DTransformation& d);
  // Removes the placed item and deregisters its hazard; a stale key stops the program.
  PlacedItem remove_item(PlacedItemKey key);

  // Uses the new container; placed items keep their keys, shapes and placements, and their
  // hazards are registered again on the new base engine.
  void change_container(Container container);

  LayoutSnapshot save() const;
  // Puts the layout in the saved state, replaying only the difference of dynamic hazards.
  // ContainerMismatch (nothing changed) when the snapshot's container is not this layout's.
  [[nodiscard]] std::optional<ContainerMismatch> restore(const LayoutSnapshot& snapshot);

  float density() const { return layout_density(placed_items_, container_); }

  // The placed item under a key that must be valid.
  const PlacedItem& placed_item(PlacedItemKey key) const;
  // In slot order; iterate for (key, value) entries.
  const PlacedItems& placed_items() const { return placed_items_; }
  const CDEngine& cde() const { return cde_; }
  const Container& container() const { return container_; }

 private:
  PlacedItems placed_items_;
  CDEngine cde_;
  Container container_;
};

}  // namespace beltra
