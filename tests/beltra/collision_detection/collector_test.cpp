/*
 * Checks how the collector's entries and its 64-bit mask work together. An insert sets the bit for
 * the key's index modulo 64, and a lookup needs an entry with the same index and version. Removing
 * an entity leaves its bit set, so a set bit alone proves nothing, while clearing resets both.
 */
#include "beltra/collision_detection/hazards/collector.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using beltra::HazardCollector;
using beltra::HazardEntity;
using beltra::HazardKey;

HazardEntity item(std::uint64_t id) {
  HazardEntity::PlacedItem p;
  p.id = id;
  p.pk = beltra::PlacedItemKey{static_cast<std::uint32_t>(id), 1};
  return p;
}

TEST(HazardCollector, ContainsNeedsMaskBitAndMatchingVersion) {
  HazardCollector c(8);
  c.insert(HazardKey{3, 1}, item(3));
  c.insert(HazardKey{67, 1}, item(67));  // same mask bit as 3
  EXPECT_EQ(c.mask(), std::uint64_t{1} << 3);
  EXPECT_TRUE(c.contains(HazardKey{3, 1}));
  EXPECT_TRUE(c.contains(HazardKey{67, 1}));
  EXPECT_FALSE(c.contains(HazardKey{3, 3}));   // stale version
  // 131 = 2 * 64 + 3 shares bit 3 with both entries, so only the entry lookup can reject it; index
  // 4 below has a clear bit.
  EXPECT_FALSE(c.contains(HazardKey{131, 1}));  // mask bit set, no entry
  EXPECT_FALSE(c.contains(HazardKey{4, 1}));
  // A newer version at the same index replaces the entry.
  c.insert(HazardKey{3, 3}, item(30));
  EXPECT_EQ(c.size(), 2u);
  EXPECT_EQ(*c.get(HazardKey{3, 3}), item(30));
}

TEST(HazardCollector, RemoveByEntityKeepsTheMaskBit) {
  HazardCollector c;
  c.insert(HazardKey{5, 1}, item(5));
  c.insert(HazardKey{2, 1}, item(2));
  c.insert(HazardKey{9, 1}, item(9));
  std::vector<std::uint32_t> order;
  for (auto [k, e] : c) order.push_back(k.index);
  EXPECT_EQ(order, (std::vector<std::uint32_t>{2, 5, 9}));
  c.remove_by_entity(item(5));
  EXPECT_FALSE(c.contains(HazardKey{5, 1}));
  EXPECT_EQ(c.size(), 2u);
  // Another index, such as 69, could share bit 5, so one removal cannot tell whether the bit is
  // still needed.
  EXPECT_NE(c.mask() & (std::uint64_t{1} << 5), 0u);
  c.clear();
  EXPECT_EQ(c.mask(), 0u);
  EXPECT_TRUE(c.empty());
  EXPECT_FALSE(c.contains(HazardKey{2, 1}));
}

TEST(HazardCollectorDeath, RemovingAnEntityNotCollectedStops) {
  HazardCollector c;
  c.insert(HazardKey{5, 1}, item(5));
  EXPECT_DEATH(c.remove_by_entity(item(6)), "entity not found in collector");
}

}  // namespace
