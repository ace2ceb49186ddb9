/*
 * Exercises the collision engine through its public calls: registering, deregistering, snapshot
 * and restore, rebasing, and the detect and collect queries for polygons and circles. The fixed
 * cases mostly build a small strip with strip_engine and compare exact keys, so they depend on
 * slot numbering and on the order of registration. The random test compares edited engines with
 * freshly built ones by item id instead, because their keys may differ. The last test feeds in
 * shapes and circles with extreme, flat or NaN values and checks the answers.
 */
#include "beltra/collision_detection/cd_engine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "fixtures.hpp"

namespace {

using beltra::CDEngine;
using beltra::Circle;
using beltra::Hazard;
using beltra::HazardCollector;
using beltra::HazardEntity;
using beltra::HazardFilter;
using beltra::HazardKey;
using beltra::Point;
using beltra::SPolygon;
using cdtest::exterior_hazard;
using cdtest::item_hazard;
using cdtest::poly;
using cdtest::rect;

// The exterior goes in first and ends up under key {1, 1}, so the first item registered afterwards
// gets {2, 1}; several tests spell out these keys.
CDEngine strip_engine(float w = 10, float h = 4, std::vector<Hazard> more = {}) {
  std::vector<Hazard> statics{exterior_hazard(rect(0, 0, w, h))};
  for (Hazard& m : more) statics.push_back(std::move(m));
  return CDEngine(beltra::Rect{0, 0, w, h}, std::move(statics), beltra::SPSurrogateConfig{});
}

// Keys come out in the collector's iteration order, which is by slot index and not by order of
// discovery, so callers can compare whole vectors.
std::vector<HazardKey> collected_keys(const CDEngine& e, const SPolygon& s) {
  HazardCollector c;
  e.collect_poly_collisions(s, c);
  std::vector<HazardKey> out;
  for (auto [k, v] : c) out.push_back(k);
  return out;
}

// Counts insertions and can ask to stop after a number of them.
struct CountingCollector {
  HazardCollector inner;
  int inserts = 0;
  // Large enough that no test reaches it, so by default the query runs to its end.
  int stop_after = 1 << 30;
  bool contains(HazardKey k) const { return inner.contains(k); }
  // Counts calls rather than stored keys, so a needless second insertion by the engine would show
  // up in inserts.
  void insert(HazardKey k, const HazardEntity& e) {
    ++inserts;
    inner.insert(k, e);
  }
  bool should_stop() const { return inserts >= stop_after; }
};

TEST(CDEngine, SquareBoxAndExteriorTest) {
  const CDEngine e = strip_engine();
  // The strip is 10 by 4; the box is widened to a square about the same centre, so y runs from 2 -
  // 5 = -3 to 2 + 5 = 7.
  EXPECT_EQ(e.bbox(), (beltra::Rect{0, -3, 10, 7}));
  EXPECT_EQ(e.exterior_key(), (HazardKey{1, 1}));
  EXPECT_TRUE(e.is_static(e.exterior_key()));
  EXPECT_EQ(e.hazard_index().size(), 0u);  // the exterior is never indexed
  struct Case {
    const char* name;
    std::shared_ptr<const SPolygon> s;
    bool collides;
  };
  const std::vector<Case> cases = {
      {"inside", rect(1, 1, 2, 2), false},
      {"inside the square box, above the strip", rect(1, 5, 2, 6), true},
      {"beyond the square box", rect(1, 8, 2, 9), true},
      {"far away", rect(1e18f, 1e18f, 2e18f, 2e18f), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(e.detect_poly_collision(*c.s, HazardFilter{}), c.collides) << c.name;
    // detect and collect must agree: a colliding shape reports the exterior and nothing else,
    // since no item is registered.
    EXPECT_EQ(collected_keys(e, *c.s), c.collides ? std::vector<HazardKey>{e.exterior_key()}
                                                  : std::vector<HazardKey>{})
        << c.name;
  }
}

TEST(CDEngine, FreedSlotIsReusedWithHigherVersion) {
  CDEngine e = strip_engine();
  const Hazard a = item_hazard(rect(1, 1, 2, 2), 1);
  const HazardKey ka = e.register_hazard(a);
  const HazardKey kb = e.register_hazard(item_hazard(rect(3, 1, 4, 2), 2));
  EXPECT_EQ(ka, (HazardKey{2, 1}));
  EXPECT_EQ(kb, (HazardKey{3, 1}));
  e.deregister_hazard(a.entity);
  const HazardKey kc = e.register_hazard(item_hazard(rect(5, 1, 6, 2), 3));
  // Slot 2 was freed and is taken again; its version has gone from 1 to 3, so the old key ka no
  // longer matches it.
  EXPECT_EQ(kc, (HazardKey{2, 3}));
  EXPECT_FALSE(e.is_static(kc));
  // The query spans the places of all three items; the freed one is absent, and kc precedes kb
  // because slot 2 comes before slot 3, although it was registered later.
  EXPECT_EQ(collected_keys(e, *rect(0.5f, 0.5f, 5.5f, 1.5f)), (std::vector<HazardKey>{kc, kb}));
}

TEST(CDEngineDeath, DeregisteringWhatIsNotRegisteredStops) {
  CDEngine e = strip_engine();
  Hazard a = item_hazard(rect(1, 1, 2, 2), 1);
  const HazardKey ka = e.register_hazard(a);
  HazardEntity::PlacedItem other = *a.entity.placed_item();
  // One float step in the rotation makes a different entity: lookup needs exact equality, with no
  // tolerance.
  other.dt.rotation = std::nextafter(other.dt.rotation, 1.0f);
  EXPECT_DEATH(e.deregister_hazard(other), "Cannot deregister hazard that is not registered");
  EXPECT_DEATH(e.deregister_hazard_by_key(HazardKey{7, 1}), "Cannot deregister hazard that is not registered");
  e.deregister_hazard_by_key(ka);
  EXPECT_DEATH(e.deregister_hazard_by_key(ka), "Cannot deregister hazard that is not registered");
  EXPECT_DEATH(e.deregister_hazard(a.entity), "Cannot deregister hazard that is not registered");
  EXPECT_DEATH((void)e.hazard(ka), "no hazard under key");
}

TEST(CDEngineDeath, ExactlyOneExteriorIsRequired) {
  const beltra::Rect b{0, 0, 10, 4};
  EXPECT_DEATH(CDEngine(b, {item_hazard(rect(1, 1, 2, 2))}, {}), "No exterior hazard registered in the CDE");
  EXPECT_DEATH(CDEngine(b, {exterior_hazard(rect(0, 0, 10, 4)), exterior_hazard(rect(0, 0, 10, 4))}, {}),
               "More than one exterior hazard registered in the CDE");
}

TEST(CDEngine, RestoreReplaysTheDifference) {
  CDEngine e = strip_engine();
  const Hazard a = item_hazard(rect(1, 1, 2, 2), 1), b = item_hazard(rect(3, 1, 4, 2), 2);
  const Hazard c = item_hazard(rect(5, 1, 6, 2), 3);
  const HazardKey ka = e.register_hazard(a);
  e.register_hazard(b);
  const std::vector<Hazard> snap = e.snapshot_dynamic_hazards();
  ASSERT_EQ(snap.size(), 2u);
  EXPECT_EQ(snap[0].shape.get(), a.shape.get());  // copies share their shapes
  e.deregister_hazard(b.entity);
  const HazardKey kc = e.register_hazard(c);
  // The engine holds a and c while the snapshot holds a and b: a is matched and keeps its key, c
  // is removed and b is registered anew.
  e.restore(snap);
  EXPECT_EQ(e.hazard(ka).entity, a.entity);
  // c's key must stay dead even if b has taken over its slot, because the version in the key no
  // longer fits.
  EXPECT_EQ(e.hazards().get(kc), nullptr);
  std::vector<HazardEntity> dynamic;
  for (const Hazard& h : e.snapshot_dynamic_hazards()) dynamic.push_back(h.entity);
  EXPECT_EQ(dynamic.size(), 2u);
  EXPECT_NE(std::find(dynamic.begin(), dynamic.end(), b.entity), dynamic.end());
  EXPECT_EQ(e.hazard_index().size(), 2u);
}

TEST(CDEngine, CollectorSkipsWhatItHoldsAndIteratesByKeyIndex) {
  CDEngine e = strip_engine();
  // Registered right to left, so index order (by x_min) is the reverse of key order.
  const HazardKey k6 = e.register_hazard(item_hazard(rect(6, 1, 7, 2), 6));
  const HazardKey k4 = e.register_hazard(item_hazard(rect(4, 1, 5, 2), 4));
  const HazardKey k2 = e.register_hazard(item_hazard(rect(2, 1, 3, 2), 2));
  const auto crossing = rect(1.5f, 1.5f, 6.5f, 5);  // also leaves the strip
  CountingCollector c;
  // With the exterior already held, the four collisions of this shape lead to three insertions.
  c.inner.insert(e.exterior_key(), HazardEntity::Exterior{});
  e.collect_poly_collisions(*crossing, c);
  EXPECT_EQ(c.inserts, 3);  // the exterior was not inserted again
  std::vector<HazardKey> keys;
  for (auto [k, v] : c.inner) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<HazardKey>{e.exterior_key(), k6, k4, k2}));
  // Asking to stop ends the query at the first insertion: the exterior comes first.
  CountingCollector stopper;
  stopper.stop_after = 1;
  e.collect_poly_collisions(*crossing, stopper);
  EXPECT_EQ(stopper.inserts, 1);
  EXPECT_TRUE(stopper.inner.contains(e.exterior_key()));
}

TEST(CDEngine, FiltersIgnoreKeysAndSufficientQualityZones) {
  const CDEngine e = strip_engine();
  // A static zone of quality 2 at the right end of the strip.
  const CDEngine z(beltra::Rect{0, 0, 10, 4},
             {exterior_hazard(rect(0, 0, 10, 4)),
              beltra::new_hazard(HazardEntity::InferiorQualityZone{2, 0}, rect(8, 0, 10, 4))},
             {});
  const auto s = rect(7, 1, 9, 2);
  const HazardKey zone_key{2, 1};
  EXPECT_TRUE(z.detect_poly_collision(*s, HazardFilter{}));
  EXPECT_FALSE(z.detect_poly_collision(*s, HazardFilter{{zone_key}, std::nullopt}));
  EXPECT_FALSE(z.detect_poly_collision(*s, HazardFilter{{}, 2}));  // quality 2 suffices
  EXPECT_TRUE(z.detect_poly_collision(*s, HazardFilter{{}, 3}));
  // The exterior can be filtered too.
  EXPECT_FALSE(e.detect_poly_collision(*rect(1, 3, 2, 5), HazardFilter{{e.exterior_key()}, std::nullopt}));
  // The first circle spans x 4 to 6 and clears the zone; the second, at 8.3 to 8.7, lies inside it
  // and alone causes the collision.
  const Circle poles[] = {{{5, 2}, 1}, {{8.5f, 2}, 0.2f}};
  EXPECT_TRUE(z.detect_surrogate_collision(poles, HazardFilter{}));
  EXPECT_FALSE(z.detect_surrogate_collision(poles, HazardFilter{{zone_key}, std::nullopt}));
}

TEST(CDEngine, SurrogateQueries) {
  CDEngine e = strip_engine();
  const HazardKey ka = e.register_hazard(item_hazard(rect(1, 1, 2, 2), 1));
  const HazardKey kb = e.register_hazard(item_hazard(rect(5, 1, 6, 2), 2));
  // The first circle covers x 2.5 to 4.5, between a ending at 2 and b starting at 5; the second
  // stays clear on the right.
  const Circle clear[] = {{{3.5f, 2}, 1}, {{8, 2}, 1}};
  EXPECT_FALSE(e.detect_surrogate_collision(clear, HazardFilter{}));
  HazardCollector c;
  e.collect_surrogate_collisions(clear, c);
  EXPECT_TRUE(c.empty());
  // Touches a (tangent at x = 2), overlaps b twice over, and pokes out of the strip's top.
  const Circle hits[] = {{{3, 1.5f}, 1}, {{5.5f, 1.5f}, 0.2f}, {{5.5f, 2}, 0.5f}, {{8, 3.5f}, 1}};
  e.collect_surrogate_collisions(hits, c);
  std::vector<HazardKey> keys;
  for (auto [k, v] : c) keys.push_back(k);
  // ka is reached only by the tangent circle, so mere contact counts as a collision; b appears
  // once although two circles hit it.
  EXPECT_EQ(keys, (std::vector<HazardKey>{e.exterior_key(), ka, kb}));
  // subspan(1, 1) picks the small circle within b, so ignoring kb leaves nothing to hit.
  EXPECT_TRUE(e.detect_surrogate_collision(std::span(hits).subspan(1, 1), HazardFilter{}));
  EXPECT_FALSE(e.detect_surrogate_collision(std::span(hits).subspan(1, 1), HazardFilter{{kb}, std::nullopt}));
}

TEST(CDEngine, CopiesAreIndependentButShareGeometry) {
  CDEngine base = strip_engine();
  CDEngine copy = base;
  const HazardKey k = copy.register_hazard(item_hazard(rect(1, 1, 2, 2), 1));
  EXPECT_EQ(base.hazards().size(), 1u);
  EXPECT_EQ(base.hazard_index().size(), 0u);
  EXPECT_FALSE(base.detect_poly_collision(*rect(1.5f, 1.5f, 3, 3), HazardFilter{}));
  EXPECT_TRUE(copy.detect_poly_collision(*rect(1.5f, 1.5f, 3, 3), HazardFilter{}));
  EXPECT_EQ(copy.exterior().shape.get(), base.exterior().shape.get());
  CDEngine copy2 = copy;
  EXPECT_EQ(copy2.hazard(k).shape.get(), copy.hazard(k).shape.get());
}

TEST(CDEngine, RebaseCarriesDynamicHazardsToTheNewBase) {
  CDEngine e = strip_engine(10, 4);
  const Hazard a = item_hazard(rect(1, 1, 2, 2), 1), b = item_hazard(rect(8, 1, 9, 2), 2);
  e.register_hazard(a);
  e.register_hazard(b);
  const CDEngine narrower = strip_engine(6, 4);
  // The strip shrinks from 10 to 6, which leaves b at x 8 to 9 outside; it is carried over all the
  // same and stays registered.
  e.rebase(narrower);
  EXPECT_EQ(e.exterior().shape.get(), narrower.exterior().shape.get());
  EXPECT_EQ(e.hazards().size(), 3u);
  EXPECT_EQ(e.snapshot_dynamic_hazards().size(), 2u);
  EXPECT_TRUE(e.detect_poly_collision(*rect(7.5f, 1, 8.5f, 2), HazardFilter{}));  // outside now
  EXPECT_TRUE(e.detect_poly_collision(*rect(1.5f, 1, 2.5f, 2), HazardFilter{}));
  EXPECT_FALSE(e.detect_poly_collision(*rect(3, 1, 4, 2), HazardFilter{}));
  // b can still be removed by its entity after the rebase, which leaves a alone in the index.
  e.deregister_hazard(b.entity);
  EXPECT_EQ(e.hazard_index().size(), 1u);
}

// The entities a polygon collides with, as a sorted list (entities compared by id, exterior
// first), so that engines with different keys can be compared.
std::vector<std::int64_t> collision_ids(const CDEngine& e, const SPolygon& s) {
  HazardCollector c;
  e.collect_poly_collisions(s, c);
  std::vector<std::int64_t> ids;
  // Item ids in these tests are not negative, so -1 for the exterior sorts first and cannot clash
  // with an item.
  for (auto [k, v] : c) ids.push_back(v.placed_item() ? std::int64_t(v.placed_item()->id) : -1);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// live mirrors what e must hold after each step. Of the ten op values, 0 to 4 register, 5 to 7
// deregister, 8 takes a snapshot and 9 restores an earlier one, so the index goes through many
// histories before it is compared.
TEST(CDEngine, RandomEditSequencesMatchAFreshEngine) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> ux(-2, 30), uy(-2, 12), us(0.5f, 4);
  std::vector<std::shared_ptr<const SPolygon>> pool;
  for (int i = 0; i < 300; ++i) {
    const float x = ux(rng), y = uy(rng);
    pool.push_back(rect(x, y, x + us(rng), y + us(rng)));
  }
  auto random_rect = [&] { return pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(rng)]; };
  const CDEngine base = strip_engine(28, 10);
  for (int run = 0; run < 20; ++run) {
    CDEngine e = base;
    std::vector<Hazard> live;
    std::vector<std::vector<Hazard>> snaps;
    std::uint64_t next_id = 0;
    for (int step = 0; step < 200; ++step) {
      const int op = std::uniform_int_distribution<int>(0, 9)(rng);
      // An empty live list forces a registration; otherwise live.size() - 1 below would wrap
      // around and index out of range.
      if (op < 5 || live.empty()) {
        // Ids are not reused within a run, so entities stay distinct even when two share a
        // rectangle from the pool.
        live.push_back(item_hazard(random_rect(), next_id++));
        e.register_hazard(live.back());
      } else if (op < 8) {
        const std::size_t i = std::uniform_int_distribution<std::size_t>(0, live.size() - 1)(rng);
        e.deregister_hazard(live[i].entity);
        live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
      } else if (op == 8) {
        snaps.push_back(e.snapshot_dynamic_hazards());
      } else if (!snaps.empty()) {
        const auto& s = snaps[std::uniform_int_distribution<std::size_t>(0, snaps.size() - 1)(rng)];
        e.restore(s);
        live = s;
      }
    }
    ASSERT_EQ(e.hazard_index().size(), live.size());
    // fresh gets the same exterior and then only the surviving items, so any trace left by removed
    // ones in e would show as a difference.
    std::vector<Hazard> statics{base.exterior()};
    CDEngine fresh(beltra::Rect{0, 0, 28, 10}, statics, {});
    for (const Hazard& h : live) fresh.register_hazard(h);
    for (int q = 0; q < 100; ++q) {
      const auto s = random_rect();
      ASSERT_EQ(collision_ids(e, *s), collision_ids(fresh, *s)) << "run " << run << " query " << q;
      ASSERT_EQ(e.detect_poly_collision(*s, HazardFilter{}), fresh.detect_poly_collision(*s, HazardFilter{}));
    }
  }
}

}  // namespace

namespace {

// A polygon built field by field, bypassing validation, for inputs no valid shape produces.
SPolygon raw_polygon(std::vector<Point> pts, Point pole) {
  SPolygon p{};
  float x0 = pts[0].x, y0 = pts[0].y, x1 = x0, y1 = y0;
  for (Point v : pts) {
    x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
  }
  p.vertices = std::move(pts);
  p.bbox = {x0, y0, x1, y1};
  p.pole_of_inaccessibility = {pole, 0};
  return p;
}

TEST(CDEngine, BadInputAnswersWithoutReadingOutOfRange) {
  const CDEngine empty = strip_engine();
  CDEngine full = strip_engine();
  for (int i = 0; i < 70; ++i)  // more than one index block
    full.register_hazard(item_hazard(rect(0.1f * i, 1, 0.1f * i + 0.5f, 2), std::uint64_t(i)));
  // big is finite, but the distance from -big to big, 6e38, exceeds the float range and becomes
  // infinite.
  const float big = 3.0e38f, inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    SPolygon shape;
    bool collides_empty, collides_full;
  };
  // The items fill y 1 to 2, so the flat shape at y = 3.5 misses them and the one at 1.5 hits them
  // only in the full engine.
  const std::vector<Case> cases = {
      {"near the float limit", raw_polygon({{big / 2, big / 2}, {big, big / 2}, {big, big}}, {big * 0.8f, big * 0.6f}),
       true, true},
      {"around the whole strip at the float limit",
       raw_polygon({{-big, -big}, {big, -big}, {big, big}, {-big, big}}, {0, 0}), true, true},
      {"flat, inside", raw_polygon({{3, 3.5f}, {5, 3.5f}, {4, 3.5f}}, {4, 3.5f}), false, false},
      {"flat, across the items", raw_polygon({{0.5f, 1.5f}, {9, 1.5f}, {5, 1.5f}}, {5, 1.5f}), false, true},
      {"a point", raw_polygon({{4, 3}, {4, 3}, {4, 3}}, {4, 3}), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(empty.detect_poly_collision(c.shape, HazardFilter{}), c.collides_empty) << c.name;
    EXPECT_EQ(full.detect_poly_collision(c.shape, HazardFilter{}), c.collides_full) << c.name;
    HazardCollector col;
    full.collect_poly_collisions(c.shape, col);
    EXPECT_EQ(!col.empty(), c.collides_full) << c.name;
  }
  const std::vector<Circle> circles = {{{4, 3}, 0}, {{4, 3}, inf}, {{nan, 3}, 1}, {{big, big}, big}};
  HazardCollector col;
  full.collect_surrogate_collisions(circles, col);
  // 71 is the 70 items plus the exterior.
  EXPECT_EQ(col.size(), 71u);  // the infinite circle meets everything
  EXPECT_FALSE(empty.detect_surrogate_collision(std::span(circles).first(1), HazardFilter{}));
  // A circle with a NaN centre is reported as colliding, even with no items present.
  EXPECT_TRUE(empty.detect_surrogate_collision(std::span(circles).subspan(2, 1), HazardFilter{}));
}

}  // namespace
