#include "orvik/quantify/tracker.hpp"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "orvik/eval/collision_loss.hpp"
#include "orvik/util/xoshiro.hpp"
#include "tests/orvik/search_fixtures.hpp"

namespace orvik {
namespace {

using beltra::DTransformation;
using beltra::PlacedItemKey;
using beltra::SPPlacement;

DTransformation at(float x, float y) { return DTransformation{0.0f, {x, y}, false}; }

TEST(PairMatrix, TriangularPositionsCoverStorageOnce) {
  for (std::size_t n : {1u, 2u, 5u, 9u}) {
    std::set<std::size_t> seen;
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i; j < n; ++j) {
        const std::size_t p = PairMatrix::position(i, j, n);
        EXPECT_EQ(p, PairMatrix::position(j, i, n));
        EXPECT_LT(p, n * (n + 1) / 2);
        seen.insert(p);
      }
    EXPECT_EQ(seen.size(), n * (n + 1) / 2);
  }
}

// Strip 10 x 4. Two 2 x 2 squares overlapping by half, the second sticking out at the top, and a
// third square far away, free.
struct Fixture {
  beltra::Problem problem;
  PlacedItemKey a, b, c;

  Fixture() : problem(test::make_problem(test::make_instance(
                  {{test::make_item(0, test::rect_points(2, 2)), 3}}, 4.0f, 10.0f))) {
    a = problem.place_item(SPPlacement{0, at(2, 2)});
    b = problem.place_item(SPPlacement{0, at(3, 3.5f)});
    c = problem.place_item(SPPlacement{0, at(8, 2)});
  }
  const beltra::SPolygon& shape(PlacedItemKey k) const { return *problem.layout().placed_item(k).shape; }
};

TEST(CollisionTracker, LossesOfAHandMadeOverlappingPair) {
  Fixture f;
  const CollisionTracker t(f.problem.layout());
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t.index_of(f.a), 0u);
  EXPECT_EQ(t.index_of(f.c), 2u);

  const float pair = pair_overlap_proxy(f.shape(f.b), f.shape(f.a));  // b's row was computed last
  const float box = container_overlap_proxy(f.shape(f.b), f.problem.layout().container().outer->bbox);
  EXPECT_GT(pair, 0.0f);
  EXPECT_GT(box, 0.0f);
  // The pair shares one entry, written by whichever row was recomputed last.
  EXPECT_NEAR(t.pair_collisions().at(0, 1).loss, pair, 1e-5f * pair);
  EXPECT_EQ(t.pair_collisions().at(0, 1), t.pair_collisions().at(1, 0));
  EXPECT_FLOAT_EQ(t.container_collisions()[1].loss, box);
  EXPECT_EQ(t.container_collisions()[0].loss, 0.0f);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(t.pair_collisions().at(i, i).loss, 0.0f);

  EXPECT_FLOAT_EQ(t.get_loss(f.a), t.pair_collisions().at(0, 1).loss);
  EXPECT_FLOAT_EQ(t.get_loss(f.b), t.pair_collisions().at(0, 1).loss + box);
  EXPECT_EQ(t.get_loss(f.c), 0.0f);
  EXPECT_FLOAT_EQ(t.get_total_loss(), box + t.pair_collisions().at(0, 1).loss);
  EXPECT_FLOAT_EQ(t.get_total_weighted_loss(), t.get_total_loss());  // all weights 1
}

TEST(CollisionTracker, WeightUpdatesGrowCollidingEntriesAndDecayTheRest) {
  Fixture f;
  CollisionTracker t(f.problem.layout());
  const float pair = t.pair_collisions().at(0, 1).loss;
  const float box = t.container_collisions()[1].loss;
  const float max_l = std::max(pair, box);

  t.update_weights();
  const float w_pair = (pair / max_l) * 0.79999995f + 1.2f;
  const float w_box = (box / max_l) * 0.79999995f + 1.2f;
  EXPECT_FLOAT_EQ(t.get_pair_weight(f.a, f.b), w_pair);
  EXPECT_FLOAT_EQ(t.get_container_weight(f.b), w_box);
  EXPECT_FLOAT_EQ(std::max(w_pair, w_box), 2.0f);  // the worst entry doubles
  EXPECT_EQ(t.get_pair_weight(f.a, f.c), 1.0f);    // free entries stay at the floor
  EXPECT_EQ(t.get_container_weight(f.a), 1.0f);
  EXPECT_FLOAT_EQ(t.get_weighted_loss(f.b), w_pair * pair + w_box * box);

  // The worst entry keeps doubling until the cap.
  for (int k = 0; k < 40; ++k) t.update_weights();
  EXPECT_EQ(std::max(t.get_pair_weight(f.a, f.b), t.get_container_weight(f.b)), 1e10f);

  // Resolve every collision: weights then decay by 0.95 per update, never below 1.
  const SPPlacement pa = f.problem.remove_item(f.a);
  const PlacedItemKey a2 = f.problem.place_item(SPPlacement{pa.item_idx, at(5, 2)});
  t.register_item_move(f.problem.layout(), f.a, a2);
  const SPPlacement pb = f.problem.remove_item(f.b);
  const PlacedItemKey b2 = f.problem.place_item(SPPlacement{pb.item_idx, at(2, 2)});
  t.register_item_move(f.problem.layout(), f.b, b2);
  ASSERT_EQ(t.get_total_loss(), 0.0f);
  const float before = t.get_pair_weight(a2, b2);
  t.update_weights();
  EXPECT_FLOAT_EQ(t.get_pair_weight(a2, b2), 0.95f * before);
  EXPECT_EQ(t.get_pair_weight(a2, f.c), 1.0f);
}

TEST(CollisionTracker, MovingToAFreePlaceClearsTheRowForBothPartners) {
  Fixture f;
  CollisionTracker t(f.problem.layout());
  ASSERT_GT(t.get_loss(f.a), 0.0f);
  const SPPlacement old = f.problem.remove_item(f.b);
  const PlacedItemKey b2 = f.problem.place_item(SPPlacement{old.item_idx, at(5, 2)});
  t.register_item_move(f.problem.layout(), f.b, b2);
  EXPECT_EQ(t.index_of(b2), 1u);  // the new key inherits the index
  EXPECT_EQ(t.get_loss(b2), 0.0f);
  EXPECT_EQ(t.get_loss(f.a), 0.0f);  // a's row was not recomputed, but shares the entry
  EXPECT_EQ(t.get_total_loss(), 0.0f);
  // A fresh tracker agrees.
  const CollisionTracker fresh(f.problem.layout());
  EXPECT_EQ(fresh.pair_collisions(), t.pair_collisions());
  EXPECT_EQ(fresh.container_collisions(), t.container_collisions());
}

TEST(CollisionTracker, RestoreLossesKeepsOwnWeights) {
  Fixture f;
  CollisionTracker master(f.problem.layout());
  const CollisionTracker saved = master;
  master.update_weights();
  const float w = master.get_pair_weight(f.a, f.b);
  const SPPlacement old = f.problem.remove_item(f.b);
  const PlacedItemKey b2 = f.problem.place_item(SPPlacement{old.item_idx, at(5, 2)});
  master.register_item_move(f.problem.layout(), f.b, b2);
  ASSERT_EQ(master.get_total_loss(), 0.0f);

  master.restore_losses_from(saved);
  EXPECT_EQ(master.get_loss(f.b), saved.get_loss(f.b));  // the old key is mapped again
  EXPECT_EQ(master.get_total_loss(), saved.get_total_loss());
  EXPECT_EQ(master.get_pair_weight(f.a, f.b), w);
}

// Strip 30 x 4 with 40 items (squares, bars, triangles) at seeded random places, many of them
// overlapping and some sticking out of the strip.
struct Jumble {
  beltra::Problem problem;

  Jumble()
      : problem(test::make_problem(test::make_instance({{test::make_item(0, test::rect_points(1, 1)), 15},
                                                        {test::make_item(1, test::rect_points(2, 0.5f)), 15},
                                                        {test::make_item(2, {{-1, -0.5f}, {1, -0.5f}, {0, 0.8f}}), 10}},
                                                       4.0f, 30.0f))) {
    Xoshiro256pp rng = Xoshiro256pp::seed_from_u64(11);
    for (std::size_t id = 0; id < 3; ++id)
      for (std::uint64_t k = 0; k < problem.instance().demand(id); ++k)
        problem.place_item(SPPlacement{id, at(rng.uniform_f32(-0.5f, 30.5f), rng.uniform_f32(-0.5f, 4.5f))});
  }
  void move_some(CollisionTracker& t, std::uint64_t seed) {
    Xoshiro256pp rng = Xoshiro256pp::seed_from_u64(seed);
    std::vector<PlacedItemKey> keys;
    for (const auto& e : problem.layout().placed_items()) keys.push_back(e.key);
    for (std::size_t k = 0; k < keys.size(); k += 3) {
      const SPPlacement old = problem.remove_item(keys[k]);
      const PlacedItemKey moved =
          problem.place_item(SPPlacement{old.item_idx, at(rng.uniform_f32(0, 30), rng.uniform_f32(0, 4))});
      t.register_item_move(problem.layout(), keys[k], moved);
    }
  }
};

// The colliding marks of the single pass and the plain get_loss > 0 of each row.
void expect_marks_match_row_losses(const CollisionTracker& t, const beltra::Layout& layout) {
  std::vector<std::uint8_t> marks;
  t.mark_colliding(marks);
  ASSERT_EQ(marks.size(), t.size());
  std::size_t colliding = 0;
  for (const auto& e : layout.placed_items()) {
    EXPECT_EQ(marks[t.index_of(e.key)] != 0, t.get_loss(e.key) > 0.0f);
    colliding += marks[t.index_of(e.key)];
  }
  EXPECT_GT(colliding, 0u);
  EXPECT_LT(colliding, t.size());
}

TEST(CollisionTracker, ConstructionMarksAndResetAgreeWithThePlainForms) {
  Jumble j;
  const beltra::Layout& layout = j.problem.layout();
  const CollisionTracker t(layout);

  // Construction equals the plain form: every row recomputed in slot order (the last row to
  // write a pair entry decides it, whatever the matrix held before).
  CollisionTracker plain = t;
  for (const auto& e : layout.placed_items()) plain.recompute_loss_for_item(e.key, layout);
  EXPECT_EQ(plain.pair_collisions(), t.pair_collisions());
  EXPECT_EQ(plain.container_collisions(), t.container_collisions());
  expect_marks_match_row_losses(t, layout);

  // After moves and weight updates, marks still follow the row losses, and a reset equals a
  // new tracker (weights back to 1, keys mapped afresh).
  CollisionTracker moved = t;
  moved.update_weights();
  j.move_some(moved, 5);
  moved.update_weights();
  expect_marks_match_row_losses(moved, layout);
  moved.reset(layout);
  const CollisionTracker fresh(layout);
  EXPECT_EQ(moved.pair_collisions(), fresh.pair_collisions());
  EXPECT_EQ(moved.container_collisions(), fresh.container_collisions());
  for (const auto& e : layout.placed_items()) EXPECT_EQ(moved.index_of(e.key), fresh.index_of(e.key));

  // A reset to a layout with fewer items shrinks the tracker like a new one.
  std::vector<PlacedItemKey> keys;
  for (const auto& e : layout.placed_items()) keys.push_back(e.key);
  for (std::size_t k = 0; k < keys.size(); k += 4) j.problem.remove_item(keys[k]);
  moved.reset(layout);
  const CollisionTracker smaller(layout);
  EXPECT_EQ(moved.size(), smaller.size());
  EXPECT_EQ(moved.pair_collisions(), smaller.pair_collisions());
  EXPECT_EQ(moved.container_collisions(), smaller.container_collisions());
  EXPECT_EQ(moved.get_total_loss(), smaller.get_total_loss());
}

TEST(CollisionTracker, EmptyLayout) {
  const beltra::Problem p =
      test::make_problem(test::make_instance({{test::make_item(0, test::rect_points(1, 1)), 1}}, 4.0f, 10.0f));
  CollisionTracker t(p.layout());
  EXPECT_EQ(t.size(), 0u);
  EXPECT_TRUE(t.pair_collisions().data().empty());
  EXPECT_EQ(t.get_total_loss(), 0.0f);
  EXPECT_EQ(t.get_total_weighted_loss(), 0.0f);
  t.update_weights();
}

// A near-collinear sliver whose hull area is 0 in float, turned so that its edges come out
// parallel and its own hazard does not collide with it, with a block lying over it.
TEST(CollisionTracker, SliverOverlappedByABlockIsTrackedAsColliding) {
  const std::vector<beltra::Point> sliver{{-0.103515267f, -0.0857394636f},
                                          {0.582867861f, 0.48277697f},
                                          {-0.0740415454f, -0.0613269806f},
                                          {-0.273431361f, -0.226477325f}};
  beltra::Problem p = test::make_problem(test::make_instance(
      {{test::make_item(0, sliver), 1}, {test::make_item(1, test::rect_points(0.8563f, 0.4281f)), 1}}, 2.5688977f,
      2.0f));
  const PlacedItemKey s = p.place_item(SPPlacement{0, DTransformation{1.36222672f, {0.474679291f, 0.598032951f}, false}});
  const PlacedItemKey b = p.place_item(SPPlacement{1, at(0.5f, 0.8f)});

  const CollisionTracker t(p.layout());
  EXPECT_GT(t.get_loss(s), 0.0f);
  EXPECT_GT(t.get_loss(b), 0.0f);
  EXPECT_EQ(t.get_loss(s), t.get_loss(b));
  EXPECT_GT(t.get_total_loss(), 0.0f);
}

TEST(CollisionTrackerDeathTest, UntrackedKeyStops) {
  Fixture f;
  const CollisionTracker t(f.problem.layout());
  EXPECT_DEATH((void)t.get_loss(PlacedItemKey{7, 1}), "not tracked");
}

}  // namespace
}  // namespace orvik
