/*
 * Checks the slot map, which hands out keys of index and version, and the secondary map, which
 * stores extra values under such keys. A removed slot is reused with a higher version, so an old
 * key stops matching even when its index is occupied again. Both maps iterate by ascending index,
 * whatever the order of insertion.
 */
#include "beltra/util/slot_map.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Key = beltra::SlotKey<struct TestTag>;
using Map = beltra::SlotMap<Key, std::string>;

std::vector<std::pair<Key, std::string>> entries(const Map& m) {
  std::vector<std::pair<Key, std::string>> out;
  for (auto [k, v] : m) out.emplace_back(k, v);
  return out;
}

TEST(SlotMap, FirstKeyIsIndexOneVersionOne) {
  Map m;
  EXPECT_EQ(m.slot_count(), 1u);  // the sentinel
  // With no vacant slot the free head is one past the last slot, which is where the next insert
  // appends.
  EXPECT_EQ(m.free_head(), 1u);
  Key a = m.insert("a");
  EXPECT_EQ(a, (Key{1, 1}));
  EXPECT_FALSE(m.contains(Key{}));
  EXPECT_FALSE(m.contains(Key{0, 1}));
}

TEST(SlotMap, RemovedKeyNeverValidAgainAndSlotReusedWithHigherVersion) {
  Map m;
  Key a = m.insert("a");
  ASSERT_EQ(m.remove(a), std::optional<std::string>("a"));
  EXPECT_FALSE(m.contains(a));
  EXPECT_EQ(m.remove(a), std::nullopt);  // twice
  // The version goes up on removal and again on reuse: 1 when first filled, 2 while vacant, 3 when
  // filled again. Occupied slots therefore carry odd versions here.
  EXPECT_EQ(m.slot_version(1), 2u);
  Key b = m.insert("b");
  EXPECT_EQ(b, (Key{1, 3}));
  EXPECT_FALSE(m.contains(a));
  EXPECT_EQ(m.get(a), nullptr);
  EXPECT_EQ(m[b], "b");
}

TEST(SlotMap, VacantSlotsReusedNewestFreedFirst) {
  Map m;
  Key k1 = m.insert("1");
  Key k2 = m.insert("2");
  Key k3 = m.insert("3");
  // Freeing 1, 3 and then 2 leaves a free list of 2, 3, 1, because each freed slot becomes the new
  // head.
  m.remove(k1);
  m.remove(k3);
  m.remove(k2);
  EXPECT_EQ(m.free_head(), 2u);
  EXPECT_EQ(m.insert("x").index, 2u);
  EXPECT_EQ(m.insert("y").index, 3u);
  EXPECT_EQ(m.insert("z").index, 1u);
  EXPECT_EQ(m.insert("w").index, 4u);  // free list empty: appended
  EXPECT_EQ(m.size(), 4u);
}

TEST(SlotMap, IteratesOccupiedSlotsInAscendingIndex) {
  Map m;
  std::vector<Key> ks;
  for (const char* s : {"a", "b", "c", "d"}) ks.push_back(m.insert(s));
  m.remove(ks[1]);
  m.remove(ks[0]);
  Key e = m.insert("e");  // takes slot 1
  auto got = entries(m);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], std::make_pair(e, std::string("e")));
  EXPECT_EQ(got[1], std::make_pair(ks[2], std::string("c")));
  EXPECT_EQ(got[2], std::make_pair(ks[3], std::string("d")));
  std::vector<std::uint32_t> idx;
  m.for_each([&](Key k, const std::string&) { idx.push_back(k.index); });
  EXPECT_EQ(idx, (std::vector<std::uint32_t>{1, 3, 4}));
  // find_if tests the values and returns the key of the match.
  EXPECT_EQ(m.find_if([](const std::string& s) { return s == "d"; }), ks[3]);
}

TEST(SlotMap, CopyIsIndependentSlotForSlot) {
  Map m;
  Key a = m.insert("a");
  Key b = m.insert("b");
  m.remove(a);
  Map c = m;
  EXPECT_EQ(c.free_head(), m.free_head());
  // Slot 1 is already free in both maps. Freeing slot 2 in the copy puts it at the head there, so
  // the next inserts go to slot 2 in c and slot 1 in m.
  c.remove(b);
  EXPECT_TRUE(m.contains(b));
  EXPECT_EQ(c.insert("x"), (Key{2, 3}));
  EXPECT_EQ(m.insert("y"), (Key{1, 3}));
}

TEST(SlotMapDeath, StaleKeyLookUpStops) {
  Map m;
  Key a = m.insert("a");
  m.remove(a);
  EXPECT_DEATH((void)m[a], "invalid slot map key \\(1, 1\\)");
}

TEST(SlotMapDeath, AppendingBeyondThirtyTwoBitIndicesStops) {
  // One slot below the limit must still return normally; the check stops the process at the limit
  // itself.
  beltra::detail::check_slot_capacity(beltra::detail::k_max_slots - 1);
  EXPECT_DEATH(beltra::detail::check_slot_capacity(beltra::detail::k_max_slots),
               "slot map capacity exceeded");
}

using Sec = beltra::SecondaryMap<Key, int>;

TEST(SecondaryMap, MatchesIndexAndVersion) {
  Sec s;
  EXPECT_TRUE(s.insert(Key{3, 1}, 10));
  EXPECT_TRUE(s.contains(Key{3, 1}));
  EXPECT_FALSE(s.contains(Key{3, 3}));
  EXPECT_FALSE(s.contains(Key{2, 1}));
  EXPECT_FALSE(s.contains(Key{}));
  // A newer version at the same index replaces the entry; an older one is ignored.
  EXPECT_TRUE(s.insert(Key{3, 5}, 11));
  EXPECT_EQ(s.size(), 1u);
  EXPECT_FALSE(s.contains(Key{3, 1}));
  EXPECT_FALSE(s.insert(Key{3, 3}, 12));
  EXPECT_EQ(*s.get(Key{3, 5}), 11);
  EXPECT_EQ(s.remove(Key{3, 1}), std::nullopt);
  EXPECT_EQ(s.remove(Key{3, 5}), std::optional<int>(11));
  EXPECT_TRUE(s.empty());
}

TEST(SecondaryMap, IteratesAscendingAndClearForgetsEverything) {
  Sec s(8);
  s.insert(Key{7, 1}, 7);
  s.insert(Key{2, 3}, 2);
  s.insert(Key{5, 1}, 5);
  std::vector<std::pair<std::uint32_t, int>> got;
  for (auto [k, v] : s) got.emplace_back(k.index, v);
  EXPECT_EQ(got, (std::vector<std::pair<std::uint32_t, int>>{{2, 2}, {5, 5}, {7, 7}}));
  // Both 5 and 7 match, and the lower index wins.
  EXPECT_EQ(s.find_if([](int v) { return v > 4; }), (Key{5, 1}));
  s.clear();
  EXPECT_EQ(s.size(), 0u);
  EXPECT_FALSE(s.contains(Key{7, 1}));
  EXPECT_EQ(s.begin(), s.end());
  // Filling the map again must not bring back entries from before the clear.
  s.insert(Key{1, 1}, 1);
  EXPECT_FALSE(s.contains(Key{5, 1}));
  EXPECT_EQ(s.size(), 1u);
}

}  // namespace
