/*
 * Removes overlaps between items at a fixed strip width. The separator owns a master problem and a
 * tracker of its losses; in each iteration all workers start from that master, move items in
 * parallel, and the result with the lowest weighted loss becomes the new master. `separate`
 * repeats this with changing weights, remembers the lowest plain loss and goes back to it after
 * every strike without a feasible layout. `rollback`, `move_item` and `change_strip_width` edit
 * the master between runs, and each must leave the tracker matching the layout.
 */
#include "orvik/optimizer/separator.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "beltra/geometry/float_form.hpp"
#include "beltra/geometry/transformation.hpp"
#include "beltra/util/invariant.hpp"
#include "orvik/util/compact_number.hpp"

namespace orvik {

namespace {

constexpr const char* kTarget = "orvik::optimizer::separator";
// A loss below this share of a reference loss is a significant improvement on it.
constexpr float kSignificantImprovement = 0.98f;

// x of the centroid of a placed shape, in the form that keeps the sums small: relative to the
// first vertex, divided by the stored area.
float centroid_x(const beltra::SPolygon& shape) {
  // Sums a fan of triangles around the first vertex. `cross` is twice a triangle's area and its
  // centroid lies at a third of a.x + b.x, hence the 6. A square from (10, 10) to (12, 12) sums to
  // 16 + 8 = 24, and 24 / (6 x 4) = 1 gives x = 11. Vertex order and the sign of the area must
  // agree, or the offset is mirrored.
  const auto& v = shape.vertices;
  const beltra::Point f = v.front();
  float sum = 0.0f;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const beltra::Point a{v[i].x - f.x, v[i].y - f.y};
    const beltra::Point& next = v[i + 1 == v.size() ? 0 : i + 1];
    const beltra::Point b{next.x - f.x, next.y - f.y};
    const float cross = a.x * b.y - a.y * b.x;
    sum += (a.x + b.x) * cross;
  }
  return f.x + sum / (6.0f * shape.area);
}

// Truncation to u64: negative or NaN give 0, values beyond the range its maximum.
std::uint64_t saturating_u64(double v) {
  // Written as a negated comparison so that NaN, which fails every comparison, also ends up here.
  if (!(v > 0.0)) return 0;
  // The constant is 2 to the power of 64; converting a double that large to a 64-bit integer is
  // undefined.
  if (v >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}

std::string weighted_loss_list(const std::vector<SeparatorWorker>& workers) {
  std::string out = "[";
  for (std::size_t k = 0; k < workers.size(); ++k) {
    if (k > 0) out += ", ";
    out += beltra::debug_float(workers[k].tracker.get_total_weighted_loss());
  }
  out += "]";
  return out;
}

}  // namespace

// With a best loss of 100, a loss of 97 resets the count and 99 does not.
bool resets_no_improvement_count(float loss, float min_loss) { return loss < kSignificantImprovement * min_loss; }

// From a start of 100, a best loss of 99 makes the strike unsuccessful and 97 makes it successful.
bool strike_unsuccessful(float min_loss, float strike_start_loss) {
  return min_loss >= kSignificantImprovement * strike_start_loss;
}

SeparatorConfig SeparatorConfig::exploration(std::uint64_t n_workers) {
  return {beltra::log::Level::Info, 200, 3, n_workers, SampleConfig{50, 25, 3}};
}

// Samples exactly as the exploration does, but reports its progress at Debug instead of Info.
SeparatorConfig SeparatorConfig::compression(std::uint64_t n_workers) {
  return {beltra::log::Level::Debug, 100, 5, n_workers, SampleConfig{50, 25, 3}};
}

// Creates a pool of its own; the other constructor lets several separators share one.
Separator::Separator(beltra::Problem problem, SeparatorConfig config, Xoshiro256pp rng)
    : Separator(std::move(problem), config, rng, std::make_shared<ThreadPool>(config.n_workers)) {}

// `tracker_` is built from `problem_`, so `problem_` has to be initialised first. Members are
// initialised in the order of their declaration in the class, not in that of this list.
Separator::Separator(beltra::Problem problem, SeparatorConfig config, Xoshiro256pp rng,
                     std::shared_ptr<ThreadPool> pool)
    : config_(config),
      problem_(std::move(problem)),
      tracker_(problem_.layout()),
      rng_(rng),
      thread_pool_(std::move(pool)) {
  // `best_worker` reads the first outcome unconditionally, so there must be one.
  BELTRA_INVARIANT(config_.n_workers > 0, "the separator needs at least one worker");
  // The index that `run_each` passes to a task selects the worker and its outcome slot.
  BELTRA_INVARIANT(thread_pool_ != nullptr && thread_pool_->size() == config_.n_workers,
                   "the separator's pool needs one thread per worker");
  workers_.reserve(config_.n_workers);
  // Worker k receives the k-th child generator, so results depend on the number of workers as well
  // as on the seed.
  for (std::uint64_t k = 0; k < config_.n_workers; ++k) workers_.push_back(make_worker());
  outcomes_.resize(config_.n_workers);
}

SeparatorWorker Separator::make_worker() {
  return SeparatorWorker(problem_, tracker_, rng_.child(), config_.sample_config);
}

MoveStats Separator::move_workers(const beltra::Solution& master) {
  // The master solution and tracker are read-only for the whole step; each task writes only its
  // own worker and outcome slot.
  const CollisionTracker& master_tracker = tracker_;
  thread_pool_->run_each([&](std::size_t k) {
    SeparatorWorker& worker = workers_[k];
    // Discards what this worker did in the previous step, so that all workers start level from the
    // master.
    worker.load(master, master_tracker);
    outcomes_[k].stats = worker.move_items();
    outcomes_[k].loss = worker.tracker.get_total_loss();
    outcomes_[k].weighted_loss = worker.tracker.get_total_weighted_loss();
  });
  // Added up on the calling thread after the parallel step, so the sums need no locking.
  MoveStats total;
  for (const WorkerOutcome& o : outcomes_) {
    total.moves += o.stats.moves;
    total.evaluations += o.stats.evaluations;
  }
  return total;
}

// The strict comparison keeps the lowest index on a tie, so the choice does not depend on which
// thread finished first: weighted losses 5, 3, 3 give worker 1.
std::size_t Separator::best_worker() const {
  std::size_t best = 0;
  float best_wl = outcomes_[0].weighted_loss;
  for (std::size_t k = 1; k < outcomes_.size(); ++k) {
    const float wl = outcomes_[k].weighted_loss;
    // A NaN in the first slot would otherwise win, since nothing compares less than it. NaN, 7, 4
    // moves on to 7 and then to 4; if all are NaN, worker 0 is returned.
    if (wl < best_wl || (std::isnan(best_wl) && !std::isnan(wl))) {
      best = k;
      best_wl = wl;
    }
  }
  return best;
}

// The result is the best state seen and may still overlap; callers have to look at the tracker's
// loss. On return the master holds that same layout, because a feasible end leaves it in place and
// every other strike ends in a rollback. If the terminator has already fired, the starting state
// comes back unchanged.
SeparationResult Separator::separate(const Terminator& terminator, SolutionListener& listener) {
  const beltra::log::Level level = config_.log_level;

  SeparationResult best{problem_.save(), tracker_};
  float min_loss = tracker_.get_total_loss();
  BELTRA_LOG(level, kTarget, "[SEP] separating at width: {} and loss: {} ",
             beltra::display_float(problem_.strip_width(), 3), compact_number(min_loss));

  std::uint64_t strikes = 0;
  std::uint64_t iter = 0;
  MoveStats totals;
  const auto start = std::chrono::steady_clock::now();

  while (strikes < config_.strike_limit) {
    // The only stop test: a strike that has begun runs to its end.
    if (terminator.should_stop()) break;

    const float strike_start_loss = tracker_.get_total_loss();
    LOG_DEBUG(kTarget, "[SEP] [s:{},i:{}]     init_l: {}", strikes, iter, compact_number(strike_start_loss));

    bool feasible = false;
    std::uint64_t n_iter_no_imprv = 0;
    while (n_iter_no_imprv < config_.iter_no_imprv_limit) {
      // Only the DEBUG line below reads them.
      const bool debug = beltra::log::enabled(beltra::log::Level::Debug);
      const float l_old = debug ? tracker_.get_total_loss() : 0.0f;
      const float wl_old = debug ? tracker_.get_total_weighted_loss() : 0.0f;

      // One snapshot per iteration, shared by all workers.
      const beltra::Solution master = problem_.save();
      const MoveStats step = move_workers(master);
      totals.moves += step.moves;
      totals.evaluations += step.evaluations;
      LOG_DEBUG(kTarget, "[MOD] optimizers w_o's: {}", weighted_loss_list(workers_));

      const std::size_t best_k = best_worker();
      SeparatorWorker& winner = workers_[best_k];
      problem_.restore(winner.problem.save());
      // The winner's tracker becomes the master's; the winner keeps the old master tracker,
      // which its next load overwrites.
      std::swap(tracker_, winner.tracker);

      step_counter.fetch_add(1, std::memory_order_seq_cst);

      // The totals of the adopted tracker, summed by its worker in the same order.
      const float l = outcomes_[best_k].loss;
      const float wl = outcomes_[best_k].weighted_loss;
      LOG_DEBUG(kTarget, "[SEP] [s:{},i:{}] ( ) l: {} -> {}, wl: {} -> {}, (min l: {})", strikes, iter,
                compact_number(l_old), compact_number(l), compact_number(wl_old), compact_number(wl),
                compact_number(min_loss));

      // Only a loss of exactly zero counts as feasible. `min_loss` can stay stale here because
      // both loops end. This layout is not reported to the listener, unlike the improving ones
      // below.
      if (l == 0.0f) {
        BELTRA_LOG(level, kTarget, "[SEP] [s:{},i:{}] (S)  min_l: {}", strikes, iter, compact_number(l));
        best.solution = problem_.save();
        best.tracker = tracker_;
        feasible = true;
        break;
      }
      if (l < min_loss) {
        BELTRA_LOG(level, kTarget, "[SEP] [s:{},i:{}] (*) min_l: {}", strikes, iter, compact_number(l));
        best.solution = problem_.save();
        listener.report(ReportKind::ExplImproving, best.solution);
        // An improvement of at most 2 % neither resets nor advances the count.
        if (resets_no_improvement_count(l, min_loss)) n_iter_no_imprv = 0;
        best.tracker = tracker_;
        // Changed only after the reset test, which needs the previous best. With a best of 100, a
        // loss of 97 sets the count to zero, 99 leaves it alone and 101 adds one.
        min_loss = l;
      } else {
        n_iter_no_imprv += 1;
      }
      // Shifts the weights that the next iteration's workers and `best_worker` go by, so the
      // search does not keep weighing the same overlaps equally. It comes after the copy into
      // `best`, whose tracker thus keeps the earlier weights.
      tracker_.update_weights();
      iter += 1;
    }
    // Leaves before the rollback, since the master already is the feasible layout.
    if (feasible) break;

    // A strike counts as unsuccessful unless it brought the best loss 2 % below its start.
    if (strike_unsuccessful(min_loss, strike_start_loss))
      strikes += 1;
    else
      strikes = 0;
    // The next strike therefore starts at `min_loss`. If a strike goes from 100 to 97, the strikes
    // return to 0; if the next one, starting at 97, only reaches 96, that is above 95.06 and
    // counts as strike 1.
    rollback(best.solution, &best.tracker);
  }

  const auto elapsed_d = std::chrono::steady_clock::now() - start;
  // Whole seconds and the rest are converted separately, because a float cannot hold the
  // nanoseconds of a long run exactly.
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed_d);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed_d - whole);
  const float elapsed = static_cast<float>(nanos.count()) / 1e9f + static_cast<float>(whole.count());
  total_evals_ += totals.evaluations;
  if (beltra::log::enabled(level)) {
    // Floating-point rates tolerate a run without moves or iterations: a division by zero gives
    // infinity or NaN instead of a trap, and `saturating_u64` covers the integer figure.
    const float evals = static_cast<float>(totals.evaluations);
    const float moves = static_cast<float>(totals.moves);
    beltra::log::dispatch(
        level, kTarget,
        fmt::format("[SEP] finished, evals/s: {} K, evals/move: {}, moves/s: {}, iter/s: {}, #workers: {}, total {:.3}s",
                    saturating_u64(static_cast<double>(totals.evaluations) / (1000.0 * elapsed)),
                    compact_number(evals / moves), compact_number(moves / elapsed),
                    compact_number(static_cast<float>(iter) / elapsed), workers_.size(),
                    compact_number(elapsed)));
  }
  return best;
}

// Without a tracker the losses are rebuilt from the restored layout. A tracker that is passed in
// must have been saved together with this very solution, or losses and layout would no longer
// match.
void Separator::rollback(const beltra::Solution& solution, const CollisionTracker* tracker) {
  problem_.restore(solution);
  if (tracker == nullptr)
    tracker_.reset(problem_.layout());
  else
    tracker_.restore_losses_from(*tracker);
}

// Moving means removing the item and placing it again, so `key` is dead afterwards and callers
// must continue with the returned key. The tracker is given both keys to carry the item's entry
// over.
beltra::PlacedItemKey Separator::move_item(beltra::PlacedItemKey key, const beltra::DTransformation& dt) {
  // Read before the removal; the item's id also serves as its index in the new placement.
  const std::size_t item_id = problem_.layout().placed_item(key).item->id;
  const bool debug = beltra::log::enabled(beltra::log::Level::Debug);
  const float l0 = debug ? tracker_.get_loss(key) : 0.0f;
  const float w0 = debug ? tracker_.get_weighted_loss(key) : 0.0f;

  problem_.remove_item(key);
  const beltra::PlacedItemKey new_key = problem_.place_item(beltra::SPPlacement{item_id, dt});
  tracker_.register_item_move(problem_.layout(), key, new_key);

  LOG_DEBUG(kTarget, "[MV] moved item {} from from l: {}, wl: {} to l+1: {}, wl+1: {}", item_id,
            compact_number(l0), compact_number(w0), compact_number(tracker_.get_loss(new_key)),
            compact_number(tracker_.get_weighted_loss(new_key)));
  return new_key;
}

// Changes the width and moves everything right of the split along with the right end. From 100 to
// 90 with the default split at 50, an item centred at 70 goes to 60 and one at 30 stays. Shrinking
// can thus push items into each other around the split, which `separate` then has to resolve.
beltra::Status Separator::change_strip_width(float new_width, std::optional<float> split) {
  const float old_width = problem_.strip_width();
  const float split_x = split.value_or(0.5f * old_width);

  // Collected up front, because removing and placing items while iterating would change the
  // container being walked.
  std::vector<std::pair<beltra::PlacedItemKey, beltra::DTransformation>> to_shift;
  for (const auto& entry : problem_.layout().placed_items()) {
    if (split_x < centroid_x(*entry.value.shape)) to_shift.emplace_back(entry.key, entry.value.d_transf);
  }

  // Done before any item moves, so a failure returns with items, tracker and workers as they were.
  beltra::Status resized = problem_.change_strip_width(new_width);
  if (!resized) {
    LOG_ERROR(kTarget, "[SEP] unexpected resize failure at width {}: {}", beltra::display_float(new_width, 3),
              resized.error().report());
    return resized;
  }

  // Items right of the split keep their distance to the strip's right end.
  const float dx = new_width - old_width;
  const beltra::Transformation shift = beltra::transformation_from_dt(beltra::DTransformation{0.0f, {dx, 0.0f}, false});
  for (const auto& [key, dt] : to_shift) {
    // The shift has to act after the item's own rotation; applied first, it would be rotated too
    // and the item would not move purely along x.
    const beltra::Transformation moved =
        beltra::compose_transformation_matrices(beltra::transformation_from_dt(dt), shift);
    const beltra::SPPlacement old = problem_.remove_item(key);
    problem_.place_item(beltra::SPPlacement{old.item_idx, beltra::dt_from_transformation(moved)});
  }

  // Rebuilt in place: no second tracker is allocated next to the old one.
  tracker_.reset(problem_.layout());
  for (SeparatorWorker& worker : workers_) {
    // Workers hold problems of their own, which need the new width as well. Each resize also draws
    // one new generator per worker from `rng_`.
    worker.problem = problem_;
    worker.tracker = tracker_;
    worker.rng = rng_.child();
  }
  LOG_DEBUG(kTarget, "[SEP] changed strip width to {}", beltra::display_float(new_width, 3));
  return beltra::ok_status();
}

}  // namespace orvik
