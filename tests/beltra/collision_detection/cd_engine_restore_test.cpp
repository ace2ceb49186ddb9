// Restore must leave the engine slot for slot as the plain matching scan does: the keys that the
// hazards end up under (and the free list that later registrations reuse) depend on which
// entries are matched and on the order in which the rest are deregistered.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <span>
#include <vector>

#include "beltra/collision_detection/cd_engine.hpp"
#include "fixtures.hpp"

namespace {

using beltra::CDEngine;
using beltra::Hazard;
using beltra::HazardEntity;
using beltra::HazardKey;

// The matching scan: for each snapshot hazard, the first current entry with an equal entity is
// taken out by moving the last entry into its place.
void reference_restore(CDEngine& e, std::span<const Hazard> snapshot) {
  struct Current {
    HazardKey key;
    HazardEntity entity;
  };
  std::vector<Current> d;
  e.hazards().for_each([&](HazardKey key, const Hazard& h) {
    if (!e.is_static(key)) d.push_back({key, h.entity});
  });
  std::vector<Hazard> added;
  for (const Hazard& s : snapshot) {
    auto it = d.begin();
    while (it != d.end() && !(it->entity == s.entity)) ++it;
    if (it == d.end()) {
      added.push_back(s);
    } else {
      *it = d.back();
      d.pop_back();
    }
  }
  for (const Current& c : d) e.deregister_hazard_by_key(c.key);
  for (const Hazard& s : added) e.register_hazard(s);
}

void expect_same_slots(const CDEngine& a, const CDEngine& b) {
  const auto& ha = a.hazards();
  const auto& hb = b.hazards();
  ASSERT_EQ(ha.slot_count(), hb.slot_count());
  ASSERT_EQ(ha.free_head(), hb.free_head());
  ASSERT_EQ(ha.size(), hb.size());
  for (std::uint32_t i = 0; i < ha.slot_count(); ++i) {
    ASSERT_EQ(ha.slot_version(i), hb.slot_version(i)) << "slot " << i;
    const HazardKey k{i, ha.slot_version(i)};
    const Hazard* h = ha.get(k);
    if (h && !a.is_static(k)) {
      // Entities are compared field by field here, so that NaN placements count as equal.
      const auto* pa = h->entity.placed_item();
      const auto* pb = hb.get(k)->entity.placed_item();
      ASSERT_TRUE(pa && pb);
      EXPECT_EQ(pa->id, pb->id);
      EXPECT_EQ(pa->pk, pb->pk);
      EXPECT_EQ(std::signbit(pa->dt.rotation), std::signbit(pb->dt.rotation));
      EXPECT_EQ(std::isnan(pa->dt.rotation), std::isnan(pb->dt.rotation));
      EXPECT_EQ(h->shape.get(), hb.get(k)->shape.get());
    }
  }
  EXPECT_EQ(a.hazard_index().size(), b.hazard_index().size());
}

TEST(CDEngineRestore, MatchesTheScanSlotForSlot) {
  std::mt19937 rng(11);
  const CDEngine base(beltra::Rect{0, 0, 50, 10}, {cdtest::exterior_hazard(cdtest::rect(0, 0, 50, 10))}, {});
  // A small pool of entities, so that snapshots share most of them and some repeat: equal
  // entities, entities equal only through 0.0 == -0.0, and NaN placements that match nothing.
  std::vector<Hazard> pool;
  const float rotations[] = {0.0f, -0.0f, 1.0f, std::numeric_limits<float>::quiet_NaN()};
  for (std::uint32_t n = 0; n < 40; ++n) {
    Hazard h = cdtest::item_hazard(cdtest::rect(float(n), 1, float(n) + 0.5f, 2), n % 25);
    auto p = *h.entity.placed_item();
    p.pk = beltra::PlacedItemKey{n % 25 + 1, 1 + 2 * (n / 25)};
    p.dt.rotation = rotations[n % 7 == 0 ? (n / 7) % 4 : 0];
    h.entity = p;
    pool.push_back(h);
  }
  auto pick = [&] { return pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(rng)]; };

  for (int run = 0; run < 30; ++run) {
    CDEngine fast = base, ref = base;
    std::vector<std::vector<Hazard>> snaps{{}};
    for (int step = 0; step < 300; ++step) {
      const int op = std::uniform_int_distribution<int>(0, 9)(rng);
      if (op < 4) {
        const Hazard h = pick();
        fast.register_hazard(h);
        ref.register_hazard(h);
      } else if (op < 6 && fast.hazards().size() > 1) {
        // Remove the k-th dynamic hazard by key (both engines hold the same slots).
        std::vector<HazardKey> keys;
        fast.hazards().for_each([&](HazardKey k, const Hazard&) {
          if (!fast.is_static(k)) keys.push_back(k);
        });
        if (!keys.empty()) {
          const HazardKey k = keys[std::uniform_int_distribution<std::size_t>(0, keys.size() - 1)(rng)];
          fast.deregister_hazard_by_key(k);
          ref.deregister_hazard_by_key(k);
        }
      } else if (op < 8) {
        snaps.push_back(fast.snapshot_dynamic_hazards());
      } else {
        const auto& s = snaps[std::uniform_int_distribution<std::size_t>(0, snaps.size() - 1)(rng)];
        fast.restore(s);
        reference_restore(ref, s);
      }
      ASSERT_NO_FATAL_FAILURE(expect_same_slots(fast, ref)) << "run " << run << " step " << step;
    }
  }
}

}  // namespace
