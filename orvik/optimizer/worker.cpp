/*
 * Carries out a worker's move pass on its private copy of the problem. The caller first loads the
 * master state; the pass then gathers the keys of the colliding items, shuffles them and gives
 * each item that still collides the placement the search returns. Problem and tracker change
 * together after each move, so later searches in the pass see the losses that earlier moves left
 * behind.
 */
#include "orvik/optimizer/worker.hpp"

#include <utility>

#include "beltra/log/log.hpp"
#include "beltra/util/invariant.hpp"
#include "orvik/eval/sep_evaluator.hpp"
#include "orvik/util/compact_number.hpp"

namespace orvik {

namespace {
constexpr const char* kTarget = "orvik::optimizer::worker";
}

SeparatorWorker::SeparatorWorker(beltra::Problem problem_, CollisionTracker tracker_, Xoshiro256pp rng_,
                                 SampleConfig sample_config_)
    : problem(std::move(problem_)),
      tracker(std::move(tracker_)),
      rng(rng_),
      sample_config(sample_config_) {}

void SeparatorWorker::load(const beltra::Solution& master, const CollisionTracker& master_tracker) {
  // Solution and tracker must describe the same state, because the tracker finds its entries by
  // the keys of the restored layout.
  problem.restore(master);
  tracker = master_tracker;
}

MoveStats SeparatorWorker::move_items() {
  // The items with get_loss > 0, in slot order.
  candidates_.clear();
  tracker.mark_colliding(colliding_);
  for (const auto& entry : problem.layout().placed_items()) {
    if (colliding_[tracker.index_of(entry.key)] != 0) candidates_.push_back(entry.key);
  }
  if (candidates_.size() >= 2) {
    // Inside-out Fisher-Yates: element i swaps with one drawn from 0 .. i (i = 0 is a no-op).
    for (std::size_t i = 1; i < candidates_.size(); ++i) {
      // Three candidates take two draws, from 0 .. 1 and then 0 .. 2.
      std::swap(candidates_[i], candidates_[rng.below(i + 1)]);
    }
  }

  MoveStats stats;
  // A move replaces only the key of the item being moved, so the keys still waiting in the list
  // stay valid.
  for (const beltra::PlacedItemKey key : candidates_) {
    // Earlier moves of this pass may have resolved its collisions.
    if (!(tracker.get_loss(key) > 0.0f)) continue;

    const beltra::Layout& layout = problem.layout();
    const beltra::Item& item = *layout.placed_item(key).item;
    SepEvaluator evaluator(layout, tracker, key);
    const std::optional<Sample> found =
        search_placement(layout, item, key, evaluator, sample_config, rng);
    BELTRA_INVARIANT(found.has_value(), "search_placement should always return a sample");
    const beltra::DTransformation dt = found->first;

    const bool debug = beltra::log::enabled(beltra::log::Level::Debug);
    // Read before the move, since registering it drops the old key from the tracker.
    const float l = debug ? tracker.get_loss(key) : 0.0f;
    const float wl = debug ? tracker.get_weighted_loss(key) : 0.0f;

    // The move is made even when dt is the old placement: the item gets a new key.
    const beltra::SPPlacement old = problem.remove_item(key);
    const beltra::SPPlacement moved{old.item_idx, dt};
    const beltra::PlacedItemKey new_key = problem.place_item(moved);
    // Comes after the placement because the losses are recomputed from the collisions of the new
    // layout.
    tracker.register_item_move(problem.layout(), key, new_key);

    LOG_DEBUG(kTarget, "Moved {} (l: {}, wl: {}) to {} (l+1: {}, wl+1: {})", old.debug_pretty(),
              compact_number(l), compact_number(wl), moved.debug_pretty(),
              compact_number(tracker.get_loss(new_key)), compact_number(tracker.get_weighted_loss(new_key)));

    stats.moves += 1;
    stats.evaluations += evaluator.n_evals();
  }
  return stats;
}

}  // namespace orvik
