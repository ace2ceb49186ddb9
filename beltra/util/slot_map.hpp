#pragma once
// Generational slot map and its secondary map.
//
// Keys are (32-bit slot index, 32-bit version). A slot's version is odd while it is occupied
// and even while it is vacant; slot 0 is a sentinel that is never occupied, so the first key
// handed out has index 1. Vacant slots are reused newest-freed first and every reuse raises the
// version by two, so a removed key never becomes valid again. Iteration visits the occupied
// slots in ascending index.
#include "beltra/util/invariant.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace beltra {

// A key of a generational slot map. The tag keeps keys of different maps apart as types.
// The default key (0, 0) is never valid.
template <class Tag>
struct SlotKey {
  std::uint32_t index = 0;
  std::uint32_t version = 0;

  friend bool operator==(SlotKey, SlotKey) = default;
};

namespace detail {

// Largest number of slots (the sentinel included) a slot map can hold: indices are 32-bit.
inline constexpr std::size_t k_max_slots = std::numeric_limits<std::uint32_t>::max();

// Stops the program when a map that already holds `n_slots` slots would have to append one.
inline void check_slot_capacity(std::size_t n_slots) {
  BELTRA_INVARIANT(n_slots < k_max_slots, "slot map capacity exceeded: {} slots", n_slots);
}

}  // namespace detail

template <class Key, class T>
class SlotMap {
 public:
  using key_type = Key;
  using value_type = T;

  SlotMap() : slots_(1) {}
  explicit SlotMap(std::size_t capacity) : SlotMap() { slots_.reserve(capacity + 1); }

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  // Stores the value in the newest freed slot, or in a new slot when none is vacant.
  Key insert(T value) {
    std::uint32_t idx;
    if (free_head_ < slots_.size()) {
      idx = free_head_;
      Slot& slot = slots_[idx];
      free_head_ = slot.next_free;
      slot.version += 1;
      slot.value.emplace(std::move(value));
    } else {
      detail::check_slot_capacity(slots_.size());
      idx = static_cast<std::uint32_t>(slots_.size());
      Slot& slot = slots_.emplace_back();
      slot.version = 1;
      slot.value.emplace(std::move(value));
      free_head_ = static_cast<std::uint32_t>(slots_.size());
    }
    ++count_;
    return Key{idx, slots_[idx].version};
  }

  bool contains(Key key) const {
    return key.index < slots_.size() && slots_[key.index].version == key.version &&
           (key.version & 1u) != 0;
  }

  // The value under a valid key, or null for a stale or unknown key.
  T* get(Key key) { return contains(key) ? &*slots_[key.index].value : nullptr; }
  const T* get(Key key) const { return contains(key) ? &*slots_[key.index].value : nullptr; }

  // The value under a key that must be valid.
  const T& operator[](Key key) const {
    const T* v = get(key);
    BELTRA_INVARIANT(v != nullptr, "invalid slot map key ({}, {})", key.index, key.version);
    return *v;
  }
  T& operator[](Key key) {
    T* v = get(key);
    BELTRA_INVARIANT(v != nullptr, "invalid slot map key ({}, {})", key.index, key.version);
    return *v;
  }

  // Removes the value under the key and returns it; nothing when the key is not valid.
  std::optional<T> remove(Key key) {
    if (!contains(key)) return std::nullopt;
    Slot& slot = slots_[key.index];
    std::optional<T> out(std::move(*slot.value));
    slot.value.reset();
    slot.version += 1;
    // A slot whose version wrapped around to 0 is retired rather than reused, so that no old
    // key can ever match it again.
    if (slot.version != 0) {
      slot.next_free = free_head_;
      free_head_ = key.index;
    }
    --count_;
    return out;
  }

  // Occupied slots in ascending index: f(key, value).
  template <class F>
  void for_each(F&& f) const {
    for (std::size_t i = 1; i < slots_.size(); ++i) {
      const Slot& s = slots_[i];
      if (s.version & 1u) f(Key{static_cast<std::uint32_t>(i), s.version}, *s.value);
    }
  }
  template <class F>
  void for_each(F&& f) {
    for (std::size_t i = 1; i < slots_.size(); ++i) {
      Slot& s = slots_[i];
      if (s.version & 1u) f(Key{static_cast<std::uint32_t>(i), s.version}, *s.value);
    }
  }

  // The first occupied slot, in ascending index, whose value satisfies the predicate.
  template <class P>
  std::optional<Key> find_if(P&& pred) const {
    for (std::size_t i = 1; i < slots_.size(); ++i) {
      const Slot& s = slots_[i];
      if ((s.version & 1u) && pred(*s.value)) return Key{static_cast<std::uint32_t>(i), s.version};
    }
    return std::nullopt;
  }

  // Iteration over (key, value) in ascending slot index.
  template <bool Const>
  class Iter {
    using Map = std::conditional_t<Const, const SlotMap, SlotMap>;
    using Ref = std::conditional_t<Const, const T&, T&>;

   public:
    struct Entry {
      Key key;
      Ref value;
    };
    Iter(Map* map, std::size_t i) : map_(map), i_(i) { skip(); }
    Entry operator*() const {
      auto& s = map_->slots_[i_];
      return Entry{Key{static_cast<std::uint32_t>(i_), s.version}, *s.value};
    }
    Iter& operator++() {
      ++i_;
      skip();
      return *this;
    }
    bool operator==(const Iter& o) const { return i_ == o.i_; }

   private:
    void skip() {
      while (i_ < map_->slots_.size() && (map_->slots_[i_].version & 1u) == 0) ++i_;
    }
    Map* map_;
    std::size_t i_;
  };
  Iter<true> begin() const { return {this, 1}; }
  Iter<true> end() const { return {this, slots_.size()}; }
  Iter<false> begin() { return {this, 1}; }
  Iter<false> end() { return {this, slots_.size()}; }

  // Raw state, for tests and for code that must compare maps slot for slot.
  std::size_t slot_count() const { return slots_.size(); }
  std::uint32_t free_head() const { return free_head_; }
  std::uint32_t slot_version(std::uint32_t index) const { return slots_[index].version; }

 private:
  struct Slot {
    std::uint32_t version = 0;
    std::uint32_t next_free = 0;  // meaningful only while vacant
    std::optional<T> value;
  };

  std::vector<Slot> slots_;
  std::uint32_t free_head_ = 1;
  std::uint32_t count_ = 0;
};

// A map keyed by the keys of a slot map, holding one value per slot index together with the
// version of the key it was stored under. Look-ups match index and version; iteration is in
// ascending index.
template <class Key, class V>
class SecondaryMap {
  static_assert(std::is_default_constructible_v<V>);

 public:
  SecondaryMap() = default;
  // Room for keys with indices below `capacity` without reallocating.
  explicit SecondaryMap(std::size_t capacity) {
    versions_.reserve(capacity);
    values_.reserve(capacity);
  }

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  bool contains(Key key) const {
    return key.index < hi_ && versions_[key.index] == key.version && key.version != 0;
  }

  const V* get(Key key) const { return contains(key) ? &values_[key.index] : nullptr; }
  V* get(Key key) { return contains(key) ? &values_[key.index] : nullptr; }

  // Stores the value under the key. An entry of an older version at the same index is
  // replaced; a key older than the stored entry is ignored (returns false).
  bool insert(Key key, V value) {
    BELTRA_INVARIANT(key.version != 0, "secondary map insert with the null key");
    if (key.index >= versions_.size()) {
      versions_.resize(key.index + 1, 0);
      values_.resize(key.index + 1);
    }
    if (versions_[key.index] > key.version) return false;
    if (key.index >= hi_) hi_ = key.index + 1;
    if (versions_[key.index] == 0) ++count_;
    versions_[key.index] = key.version;
    values_[key.index] = std::move(value);
    return true;
  }

  std::optional<V> remove(Key key) {
    if (!contains(key)) return std::nullopt;
    versions_[key.index] = 0;
    --count_;
    std::optional<V> out(std::move(values_[key.index]));
    values_[key.index] = V{};
    return out;
  }

  // Forgets every entry; keeps the allocated room. Costs the highest index used, not the room.
  void clear() {
    for (std::size_t i = 0; i < hi_; ++i) versions_[i] = 0;
    if constexpr (!std::is_trivially_destructible_v<V>) {
      for (std::size_t i = 0; i < hi_; ++i) values_[i] = V{};
    }
    hi_ = 0;
    count_ = 0;
  }

  // Entries in ascending index: f(key, value).
  template <class F>
  void for_each(F&& f) const {
    for (std::size_t i = 0; i < hi_; ++i)
      if (versions_[i] != 0) f(Key{static_cast<std::uint32_t>(i), versions_[i]}, values_[i]);
  }

  // The first entry, in ascending index, whose value satisfies the predicate.
  template <class P>
  std::optional<Key> find_if(P&& pred) const {
    for (std::size_t i = 0; i < hi_; ++i)
      if (versions_[i] != 0 && pred(values_[i])) return Key{static_cast<std::uint32_t>(i), versions_[i]};
    return std::nullopt;
  }

  class Iter {
   public:
    struct Entry {
      Key key;
      const V& value;
    };
    Iter(const SecondaryMap* m, std::size_t i) : m_(m), i_(i) { skip(); }
    Entry operator*() const {
      return Entry{Key{static_cast<std::uint32_t>(i_), m_->versions_[i_]}, m_->values_[i_]};
    }
    Iter& operator++() {
      ++i_;
      skip();
      return *this;
    }
    bool operator==(const Iter& o) const { return i_ == o.i_; }

   private:
    void skip() {
      while (i_ < m_->hi_ && m_->versions_[i_] == 0) ++i_;
    }
    const SecondaryMap* m_;
    std::size_t i_;
  };
  Iter begin() const { return {this, 0}; }
  Iter end() const { return {this, hi_}; }

 private:
  // Every index at or above hi_ has version 0, so clear() touches only [0, hi_).
  std::vector<std::uint32_t> versions_;
  std::vector<V> values_;
  std::size_t hi_ = 0;
  std::size_t count_ = 0;
};

}  // namespace beltra

template <class Tag>
struct std::hash<beltra::SlotKey<Tag>> {
  std::size_t operator()(beltra::SlotKey<Tag> k) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t{k.index} << 32) | k.version);
  }
};
