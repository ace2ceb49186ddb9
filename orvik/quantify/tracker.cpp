/*
 * Keeps a loss and a weight for each unordered pair of items and for each item against the
 * container, stored under an index that stays with an item while its key changes. Losses come from
 * the layout's collision query, and the weights adapt separately in update_weights. After an item
 * is removed and placed again, register_item_move has to run before its new key can be looked up;
 * it rewrites only that item's entries.
 */
#include "orvik/quantify/tracker.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "beltra/collision_detection/hazards/collector.hpp"
#include "beltra/util/invariant.hpp"
#include "orvik/eval/collision_loss.hpp"

namespace orvik {

CollisionTracker::CollisionTracker(const beltra::Layout& layout) { reset(layout); }

// Starts from entries of loss 0 and weight 1, which build relies on: it zeroes only the entries it
// wrote itself, so an older loss would survive.
void CollisionTracker::reset(const beltra::Layout& layout) {
  const std::size_t n = layout.placed_items().size();
  pk_idx_map_.clear();
  pair_collisions_.reset(n);
  container_collisions_.assign(n, CTEntry{});
  build(layout);
}

void CollisionTracker::build(const beltra::Layout& layout) {
  std::size_t n = 0;
  // The map must be complete before any loss is written, because a collision of the first item can
  // name a later one, whose index is then looked up.
  for (const auto& entry : layout.placed_items()) pk_idx_map_.insert(entry.key, n++);
  size_ = n;
  // Every item's losses, in index order, as recompute_loss_for_item would write them. Before
  // item i only the entries (j, i), j < i, written by the earlier items can be nonzero, so
  // zeroing those instead of the whole row gives the same matrix.
  std::vector<std::vector<std::size_t>> written(n);
  std::size_t i = 0;
  for (const auto& entry : layout.placed_items()) {
    // With three items, a collision that item 1 finds with item 2 lands at position 2 + 3 - 1 = 4
    // and is noted in written[2]. Item 2's turn zeroes it and sets it again only if its own query
    // reports the pair, so the later item decides.
    for (const std::size_t pos : written[i]) pair_collisions_.data()[pos].loss = 0.0f;
    write_losses_for_item(i, entry.key, layout, &written);
    ++i;
  }
}

std::size_t CollisionTracker::index_of(beltra::PlacedItemKey key) const {
  const std::size_t* idx = pk_idx_map_.get(key);
  BELTRA_INVARIANT(idx != nullptr, "placed item key ({}, {}) is not tracked", key.index, key.version);
  return *idx;
}

float CollisionTracker::get_loss(beltra::PlacedItemKey key) const {
  const std::size_t i = index_of(key);
  float sum = 0.0f;
  // For j < i the entry lies in an earlier item's row; at() swaps the indices to reach it.
  for (std::size_t j = 0; j < size_; ++j) sum += pair_collisions_.at(i, j).loss;
  return sum + container_collisions_[i].loss;
}

float CollisionTracker::get_weighted_loss(beltra::PlacedItemKey key) const {
  const std::size_t i = index_of(key);
  float sum = 0.0f;
  for (std::size_t j = 0; j < size_; ++j) {
    const CTEntry& e = pair_collisions_.at(i, j);
    sum += e.weight * e.loss;
  }
  const CTEntry& c = container_collisions_[i];
  return sum + c.weight * c.loss;
}

float CollisionTracker::get_pair_weight(beltra::PlacedItemKey a, beltra::PlacedItemKey b) const {
  return pair_collisions_.at(index_of(a), index_of(b)).weight;
}

float CollisionTracker::get_container_weight(beltra::PlacedItemKey key) const {
  return container_collisions_[index_of(key)].weight;
}

// A pair is stored once and so counts once. Two items with a pair loss of 3 and no container loss
// each have get_loss 3, and the total is 3, not 6.
float CollisionTracker::get_total_loss() const {
  float c = 0.0f;
  for (const CTEntry& e : container_collisions_) c += e.loss;
  float p = 0.0f;
  for (const CTEntry& e : pair_collisions_.data()) p += e.loss;
  return c + p;
}

float CollisionTracker::get_total_weighted_loss() const {
  float c = 0.0f;
  for (const CTEntry& e : container_collisions_) c += e.weight * e.loss;
  float p = 0.0f;
  for (const CTEntry& e : pair_collisions_.data()) p += e.weight * e.loss;
  return c + p;
}

void CollisionTracker::recompute_loss_for_item(beltra::PlacedItemKey key, const beltra::Layout& layout) {
  const std::size_t i = index_of(key);
  // The query reports only present collisions, so a resolved one would keep its old loss without
  // this zeroing. The entries are shared, so the losses of the other items follow as well.
  for (std::size_t j = 0; j < size_; ++j) pair_collisions_.at(i, j).loss = 0.0f;
  container_collisions_[i].loss = 0.0f;
  write_losses_for_item(i, key, layout, nullptr);
}

void CollisionTracker::write_losses_for_item(std::size_t i, beltra::PlacedItemKey key, const beltra::Layout& layout,
                                             std::vector<std::vector<std::size_t>>* written) {
  const beltra::PlacedItem& placed = layout.placed_item(key);
  const beltra::SPolygon& shape = *placed.shape;
  beltra::HazardCollector collector(layout.placed_items().size() + 2);
  layout.cde().collect_poly_collisions(shape, collector);

  const beltra::Rect container_box = layout.container().outer->bbox;
  for (const auto& entry : collector) {
    const beltra::HazardEntity& entity = entry.value;
    if (const beltra::PlacedItemEntity* pi = entity.placed_item()) {
      // The item's own hazard. Skipped rather than required: a sliver whose edges are parallel
      // in float need not collide with itself.
      if (pi->pk == key) continue;
      // The other item must be registered under its current key, so each move has to be registered
      // before the next item is replaced.
      const std::size_t j = index_of(pi->pk);
      const float loss = pair_overlap_proxy(shape, *layout.placed_item(pi->pk).shape);
      // A zero here would make a reported collision look resolved to mark_colliding and to the
      // loss totals.
      BELTRA_INVARIANT(loss > 0.0f, "loss for a collision should be > 0.0");
      const std::size_t pos = PairMatrix::position(i, j, size_);
      pair_collisions_.data()[pos].loss = loss;
      // Earlier items have had their turn in build, so only entries of later items need to be
      // zeroed again.
      if (written != nullptr && j > i) (*written)[j].push_back(pos);
    } else if (entity.is_exterior()) {
      const float loss = container_overlap_proxy(shape, container_box);
      BELTRA_INVARIANT(loss > 0.0f, "loss for a collision should be > 0.0");
      container_collisions_[i].loss = loss;
    } else {
      beltra::invariant_failure("not implemented: unsupported hazard entity");
    }
  }
}

void CollisionTracker::register_item_move(const beltra::Layout& layout, beltra::PlacedItemKey old_key,
                                          beltra::PlacedItemKey new_key) {
  const std::size_t i = index_of(old_key);
  pk_idx_map_.remove(old_key);
  // Reusing the index keeps the weights gathered by the item's pairs and container entry.
  pk_idx_map_.insert(new_key, i);
  recompute_loss_for_item(new_key, layout);
}

void CollisionTracker::mark_colliding(std::vector<std::uint8_t>& colliding) const {
  // A row sum of nonnegative losses is positive exactly when one of them is.
  colliding.assign(size_, 0);
  const std::vector<CTEntry>& data = pair_collisions_.data();
  // Runs in step with the storage, where each row starts at its diagonal: for three items the rows
  // take positions 0 to 2, 3 to 4 and 5.
  std::size_t pos = 0;
  for (std::size_t i = 0; i < size_; ++i) {
    if (container_collisions_[i].loss > 0.0f) colliding[i] = 1;
    for (std::size_t j = i; j < size_; ++j, ++pos) {
      if (data[pos].loss > 0.0f) {
        colliding[i] = 1;
        colliding[j] = 1;
      }
    }
  }
}

void CollisionTracker::update_weights() {
  // One maximum covers container and pair losses, so both kinds are scaled alike. If it stays 0,
  // no division by it happens for zero losses, which take the decay branch.
  float max_l = 0.0f;
  const auto consider = [&](const CTEntry& e) {
    if (e.loss > max_l) max_l = e.loss;  // NaN losses never compare greater
  };
  for (const CTEntry& e : container_collisions_) consider(e);
  for (const CTEntry& e : pair_collisions_.data()) consider(e);

  // With a worst loss of 4, a loss of 1 gives a factor of about 0.25 x 0.8 + 1.2 = 1.4, turning
  // weight 2 into 2.8. A zero loss turns weight 2 into 1.9, while weight 1 would fall to 0.95 and
  // is held at 1.
  const auto update = [max_l](CTEntry& e) {
    // 0.79999995 is the single-precision value of 2.0 - 1.2: the worst entry grows by 2.0.
    const float factor = e.loss == 0.0f ? 0.95f : (e.loss / max_l) * 0.79999995f + 1.2f;
    // The argument order matters: std::max returns its first argument when the product is NaN, so
    // the weight becomes 1 and NaN does not spread.
    e.weight = std::min(1e10f, std::max(1.0f, factor * e.weight));
  };
  for (CTEntry& e : container_collisions_) update(e);
  for (CTEntry& e : pair_collisions_.data()) update(e);
}

// Expects both trackers to cover the same number of items, since a pair's storage position depends
// on that count and size_ is left as it is.
void CollisionTracker::restore_losses_from(const CollisionTracker& other) {
  pk_idx_map_ = other.pk_idx_map_;
  auto& mine = pair_collisions_.data();
  const auto& theirs = other.pair_collisions_.data();
  for (std::size_t k = 0; k < std::min(mine.size(), theirs.size()); ++k) mine[k].loss = theirs[k].loss;
  for (std::size_t k = 0; k < std::min(container_collisions_.size(), other.container_collisions_.size()); ++k)
    container_collisions_[k].loss = other.container_collisions_[k].loss;
}

}  // namespace orvik
