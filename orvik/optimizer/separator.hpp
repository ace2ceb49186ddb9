#pragma once
// The separator: turns a layout whose items overlap into one whose items do not, at a fixed strip
// width, or hands back the least-overlapping layout it found.
//
// It owns the problem, a master collision tracker and its workers, and uses a thread pool with
// exactly one thread per worker (the run's one pool, shared by its two phases). Each iteration
// every worker starts from the master state and moves the colliding items on its own copy in
// parallel; the best worker's result becomes the master state and the tracker's weights adapt. Workers depend only on the master state and their own
// generator, so a run is reproducible for a given seed whatever the thread scheduling.
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "beltra/geometry/d_transformation.hpp"
#include "beltra/log/log.hpp"
#include "beltra/probs/spp/entities/problem.hpp"
#include "beltra/probs/spp/entities/solution.hpp"
#include "beltra/util/error.hpp"
#include "orvik/cli/ctrlc_terminator.hpp"
#include "orvik/optimizer/solution_listener.hpp"
#include "orvik/optimizer/thread_pool.hpp"
#include "orvik/optimizer/worker.hpp"
#include "orvik/quantify/tracker.hpp"
#include "orvik/sample/search.hpp"
#include "orvik/util/xoshiro.hpp"

namespace orvik {

struct SeparatorConfig {
  // Level of the progress lines (INFO during exploration, DEBUG during compression).
  beltra::log::Level log_level;
  // Consecutive iterations without a significant improvement that end a strike.
  std::uint64_t iter_no_imprv_limit;
  // Consecutive unsuccessful strikes after which separation gives up.
  std::uint64_t strike_limit;
  // Workers, and threads of the separator's pool; at least 1.
  std::uint64_t n_workers;
  SampleConfig sample_config;

  static SeparatorConfig exploration(std::uint64_t n_workers);
  static SeparatorConfig compression(std::uint64_t n_workers);
};

// A new lowest loss restarts the strike's count of iterations without improvement only when it
// is more than 2 % below the previous lowest; a smaller improvement leaves the count as it is.
bool resets_no_improvement_count(float loss, float min_loss);

// A strike counts towards the strike limit unless it brought the best loss more than 2 % below
// the loss it started from; otherwise the strike count starts again from 0.
bool strike_unsuccessful(float min_loss, float strike_start_loss);

// The best solution of a separation and a copy of the master tracker when it was seen. The
// solution is feasible exactly when tracker.get_total_loss() == 0.
struct SeparationResult {
  beltra::Solution solution;
  CollisionTracker tracker;
};

class Separator {
 public:
  // Builds the tracker from the problem's layout and one worker per configured worker (each
  // seeded from `rng`), moved by the threads of `pool`, which has exactly one thread per worker
  // and may serve one separator after another (never two at once).
  Separator(beltra::Problem problem, SeparatorConfig config, Xoshiro256pp rng, std::shared_ptr<ThreadPool> pool);

  // The same with a pool of its own; a pool that cannot be started throws std::system_error.
  Separator(beltra::Problem problem, SeparatorConfig config, Xoshiro256pp rng);

  // Separates the master problem. Asks the terminator only at the start of each strike; reports
  // every new lowest loss to the listener (kind ExplImproving). On return the master problem
  // holds the returned solution.
  SeparationResult separate(const Terminator& terminator, SolutionListener& listener);

  // Restores the master problem from the solution. Without a tracker the master tracker is
  // rebuilt (all weights 1); with one it takes that tracker's index map and losses and keeps its
  // own weights. The workers are not touched.
  void rollback(const beltra::Solution& solution, const CollisionTracker* tracker);

  // Moves one item to `dt`; the tracker follows. Returns the item's new key.
  beltra::PlacedItemKey move_item(beltra::PlacedItemKey key, const beltra::DTransformation& dt);

  // Resizes the strip to `new_width`; the items whose centroid lies right of `split` (default:
  // the middle of the old strip) move by the width change, the others stay. The tracker and the
  // workers are rebuilt. On a resize error (logged) nothing changes.
  beltra::Status change_strip_width(float new_width, std::optional<float> split);

  const SeparatorConfig& config() const { return config_; }
  const beltra::Problem& problem() const { return problem_; }
  const CollisionTracker& tracker() const { return tracker_; }
  // The workers' states after the last parallel step; after the best worker was adopted, that
  // worker holds the master's former tracker instead of its own.
  const std::vector<SeparatorWorker>& workers() const { return workers_; }
  Xoshiro256pp& rng() { return rng_; }
  // Sample evaluations of all separations of this separator so far.
  std::uint64_t total_evals() const { return total_evals_; }

  // Hands the problem on (to the next phase's separator); this separator is done afterwards.
  beltra::Problem into_problem() && { return std::move(problem_); }

 private:
  SeparatorWorker make_worker();
  // One parallel step from the master state; the moves and evaluations of all workers.
  MoveStats move_workers(const beltra::Solution& master);
  // The worker with the smallest total weighted loss; ties keep the lower index.
  std::size_t best_worker() const;

  SeparatorConfig config_;
  beltra::Problem problem_;
  CollisionTracker tracker_;
  std::vector<SeparatorWorker> workers_;
  Xoshiro256pp rng_;
  std::uint64_t total_evals_ = 0;
  std::shared_ptr<ThreadPool> thread_pool_;

  // Per worker, written by its own thread during a parallel step.
  struct WorkerOutcome {
    MoveStats stats;
    float loss = 0.0f;  // the tracker's totals after the move pass
    float weighted_loss = 0.0f;
  };
  std::vector<WorkerOutcome> outcomes_;
};

}  // namespace orvik
