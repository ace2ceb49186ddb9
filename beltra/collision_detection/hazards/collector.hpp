#pragma once
// The result of a collecting query: the hazards found, keyed by hazard key and iterated in
// ascending key index, with a 64-bit quick mask that answers most "already found?" checks
// without a map look-up.
#include "beltra/collision_detection/hazards/hazard.hpp"
#include "beltra/collision_detection/hazards/hazard_key.hpp"
#include "beltra/util/slot_map.hpp"

#include <concepts>
#include <cstddef>
#include <cstdint>

namespace beltra {

// What the engine's collecting queries need of a collector: a membership test (the engine
// skips hazards already contained), an insertion, and after each insertion whether to stop.
// HazardCollector never stops; an accumulating collector wraps one and may.
template <class C>
concept HazardCollecting = requires(C& c, const C& cc, HazardKey k, const HazardEntity& e) {
  { cc.contains(k) } -> std::convertible_to<bool>;
  c.insert(k, e);
  { cc.should_stop() } -> std::convertible_to<bool>;
};

class HazardCollector {
 public:
  HazardCollector() = default;
  // Room for hazard keys with indices below `capacity` without reallocating.
  explicit HazardCollector(std::size_t capacity) : entries_(capacity) {}

  bool contains(HazardKey key) const {
    return ((mask_ >> (key.index & 63u)) & 1u) != 0 && entries_.contains(key);
  }
  // Stores the entry; one of an older version at the same index is replaced.
  void insert(HazardKey key, const HazardEntity& entity) {
    mask_ |= std::uint64_t{1} << (key.index & 63u);
    entries_.insert(key, entity);
  }
  bool should_stop() const { return false; }

  // Removes the first entry, in ascending key index, whose entity equals the given one; stops
  // with "entity not found in collector" when there is none. The mask keeps its bit.
  void remove_by_entity(const HazardEntity& entity);

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear() {
    entries_.clear();
    mask_ = 0;
  }
  std::uint64_t mask() const { return mask_; }
  const HazardEntity* get(HazardKey key) const { return entries_.get(key); }

  // (key, entity) in ascending key index.
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  template <class F>
  void for_each(F&& f) const {
    entries_.for_each(f);
  }

 private:
  SecondaryMap<HazardKey, HazardEntity> entries_;
  std::uint64_t mask_ = 0;
};

}  // namespace beltra
