#pragma once
// A separator worker: one move pass over the colliding items of its own copy of the problem,
// in random order, each moved to the best placement the placement search finds for it.
//
// A worker reads the master solution and tracker only in `load` and otherwise touches nothing
// but its own fields, so workers run in parallel without locks and a pass depends only on the
// master state and the worker's generator.
#include <cstdint>
#include <vector>

#include "beltra/probs/spp/entities/problem.hpp"
#include "beltra/probs/spp/entities/solution.hpp"
#include "orvik/quantify/tracker.hpp"
#include "orvik/sample/search.hpp"
#include "orvik/util/xoshiro.hpp"

namespace orvik {

struct MoveStats {
  std::uint64_t moves = 0;
  std::uint64_t evaluations = 0;
};

struct SeparatorWorker {
  beltra::Problem problem;
  CollisionTracker tracker;
  Xoshiro256pp rng;
  SampleConfig sample_config;

  SeparatorWorker(beltra::Problem problem, CollisionTracker tracker, Xoshiro256pp rng,
                  SampleConfig sample_config);

  // The problem takes the master solution; the tracker becomes a copy of the master's.
  void load(const beltra::Solution& master, const CollisionTracker& master_tracker);

  // Moves every item that collides, in a random order, to the best placement found for it.
  MoveStats move_items();

 private:
  std::vector<beltra::PlacedItemKey> candidates_;  // reused by every pass
  std::vector<std::uint8_t> colliding_;            // per tracker index, reused by every pass
};

}  // namespace orvik
