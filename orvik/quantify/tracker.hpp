#pragma once
// Pairwise and container overlap losses of the items of one layout, with adaptive weights.
// A layout is feasible exactly when every loss is zero.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "beltra/entities/layout.hpp"
#include "beltra/util/slot_map.hpp"
#include "orvik/quantify/pair_matrix.hpp"

namespace orvik {

class CollisionTracker {
 public:
  // A tracker for the layout's placed items (indices in slot order), all entries (0, 1), then
  // the losses of every item computed from the layout's collisions.
  explicit CollisionTracker(const beltra::Layout& layout);

  // The same as `*this = CollisionTracker(layout)`, reusing this tracker's storage: no second
  // pair matrix exists while it runs.
  void reset(const beltra::Layout& layout);

  // Sum of the losses of the item's pair row (diagonal included) plus its container loss.
  float get_loss(beltra::PlacedItemKey key) const;
  // The same with weight x loss per entry.
  float get_weighted_loss(beltra::PlacedItemKey key) const;
  float get_pair_weight(beltra::PlacedItemKey a, beltra::PlacedItemKey b) const;
  float get_container_weight(beltra::PlacedItemKey key) const;
  // Sum of the container losses plus, added afterwards, the sum of the pair losses.
  float get_total_loss() const;
  float get_total_weighted_loss() const;

  // Rewrites the losses of the item's row and container entry from the layout's current
  // collisions; weights are untouched.
  void recompute_loss_for_item(beltra::PlacedItemKey key, const beltra::Layout& layout);
  // The item was removed under `old_key` and placed again under `new_key`: the new key takes
  // the old key's index and the item's losses are recomputed.
  void register_item_move(const beltra::Layout& layout, beltra::PlacedItemKey old_key,
                          beltra::PlacedItemKey new_key);
  // Weights of colliding entries grow by 1.2 to 2.0 (the worst by 2.0), the others decay by 0.95;
  // all are kept within [1, 1e10].
  void update_weights();

  // Takes the index map and the losses (over the common length) of `other`, keeping this
  // tracker's weights: the rollback of the separator to a saved solution and its tracker.
  void restore_losses_from(const CollisionTracker& other);

  // colliding[i] = 1 when item i has a positive loss (get_loss > 0), else 0, for every index, in
  // one pass over the storage instead of one row walk per item.
  void mark_colliding(std::vector<std::uint8_t>& colliding) const;

  // The tracker index of a tracked key; an untracked key stops the program.
  std::size_t index_of(beltra::PlacedItemKey key) const;

  std::size_t size() const { return size_; }
  const PairMatrix& pair_collisions() const { return pair_collisions_; }
  const std::vector<CTEntry>& container_collisions() const { return container_collisions_; }

 private:
  // Index map and losses of every placed item, on a tracker whose entries are all (0, 1).
  void build(const beltra::Layout& layout);
  // Writes the losses of the collisions of the item with index i; the zeroing of its row is
  // the caller's. `written` (when given) collects, per later index j, the positions of the
  // entries (i, j) written here.
  void write_losses_for_item(std::size_t i, beltra::PlacedItemKey key, const beltra::Layout& layout,
                             std::vector<std::vector<std::size_t>>* written);

  beltra::SecondaryMap<beltra::PlacedItemKey, std::size_t> pk_idx_map_;
  PairMatrix pair_collisions_;
  std::vector<CTEntry> container_collisions_;
  std::size_t size_ = 0;
};

}  // namespace orvik
