#include "orvik/optimizer/worker.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "orvik/eval/sep_evaluator.hpp"
#include "separation_fixtures.hpp"

namespace orvik {
namespace {

using test::placements;

// Two 2 x 2 squares (no rotation) in a 20 x 10 strip, placed at the given centres.
SeparatorWorker worker_with_squares(std::pair<float, float> a, std::pair<float, float> b, std::uint64_t seed) {
  beltra::Problem problem = test::two_squares(2, 20.0f, a, b);
  CollisionTracker tracker(problem.layout());
  return SeparatorWorker(std::move(problem), std::move(tracker), Xoshiro256pp::seed_from_u64(seed),
                         SampleConfig{50, 25, 3});
}

std::vector<beltra::PlacedItemKey> keys_of(const beltra::Layout& layout) {
  std::vector<beltra::PlacedItemKey> out;
  for (const auto& e : layout.placed_items()) out.push_back(e.key);
  return out;
}

TEST(SeparatorWorker, MovePassHandlesEachCollidingItemOnce) {
  struct Case {
    const char* name;
    std::pair<float, float> a, b;
    std::size_t colliding;  // items with a loss before the pass
  };
  const Case cases[] = {
      {"no colliding item", {5.0f, 5.0f}, {15.0f, 5.0f}, 0},
      // Only the first square collides, with the strip's exterior: a single candidate.
      {"one candidate", {0.5f, 5.0f}, {15.0f, 5.0f}, 1},
      // The two squares collide only with each other: the first move resolves the pair.
      {"pair resolved by the first move", {10.0f, 5.0f}, {10.5f, 5.0f}, 2},
  };
  for (const Case& c : cases) {
    for (std::uint64_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
      SeparatorWorker worker = worker_with_squares(c.a, c.b, seed);
      std::vector<beltra::PlacedItemKey> colliding;
      for (const beltra::PlacedItemKey k : keys_of(worker.problem.layout()))
        if (worker.tracker.get_loss(k) > 0.0f) colliding.push_back(k);
      ASSERT_EQ(colliding.size(), c.colliding);

      const auto before = placements(worker.problem.layout());
      const Xoshiro256pp rng_before = worker.rng;
      // With a single candidate the pass is exactly one search from the current generator state:
      // no shuffle draw comes first.
      std::optional<Sample> expected;
      Xoshiro256pp expected_rng = worker.rng;
      std::uint64_t expected_evals = 0;
      if (c.colliding == 1) {
        const beltra::Layout& layout = worker.problem.layout();
        SepEvaluator evaluator(layout, worker.tracker, colliding[0]);
        expected = search_placement(layout, *layout.placed_item(colliding[0]).item, colliding[0], evaluator,
                                    worker.sample_config, expected_rng);
        expected_evals = evaluator.n_evals();
      }

      const MoveStats stats = worker.move_items();

      switch (c.colliding) {
        case 0:
          EXPECT_EQ(stats.moves, 0u);
          EXPECT_EQ(stats.evaluations, 0u);
          EXPECT_EQ(worker.rng, rng_before);
          EXPECT_EQ(placements(worker.problem.layout()), before);
          break;
        case 1: {
          ASSERT_TRUE(expected.has_value());
          EXPECT_EQ(stats.moves, 1u);
          EXPECT_EQ(stats.evaluations, expected_evals);
          EXPECT_EQ(worker.rng, expected_rng);
          const auto after = placements(worker.problem.layout());
          ASSERT_EQ(after.size(), 2u);
          EXPECT_EQ(after[1], before[1]);  // the free square stays under its key
          EXPECT_NE(after[0].key, before[0].key);
          EXPECT_EQ(after[0].dt, expected->first);
          break;
        }
        default: {
          ASSERT_EQ(worker.tracker.get_total_loss(), 0.0f);  // the first move found a free place
          EXPECT_EQ(stats.moves, 1u);
          EXPECT_GT(stats.evaluations, 0u);
          // One square moved (new key), the other was skipped and kept its key and place.
          const auto after = placements(worker.problem.layout());
          std::size_t kept = 0;
          for (const auto& r : after)
            for (const auto& b : before) kept += r == b;
          EXPECT_EQ(kept, 1u);
        }
      }
    }
  }
}

}  // namespace
}  // namespace orvik
