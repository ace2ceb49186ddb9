/*
 * Runs the exploration, disruption and compression phases on small instances and checks the
 * solutions they return, the kinds of report they send and the log lines they write. Helpers build
 * a separator in a known state (feasible, hopelessly narrow, or at its lower bound) and a
 * terminator that is already stopped or ends after a number of steps. The tests share process-wide
 * state: the log sink, the running step_counter and the variable ORVIK_KROKY_NA_S. A LogCapture
 * therefore has to exist before the phase runs, and steps are measured as a difference of two
 * counter readings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "beltra/log/log.hpp"
#include "orvik/optimizer/compress.hpp"
#include "orvik/optimizer/explore.hpp"
#include "orvik/optimizer/separator.hpp"
#include "separation_fixtures.hpp"

namespace orvik {
namespace {

using test::feasible_by_engine;
using test::placements;
using test::RecordingListener;

// Collects the log messages written while it is alive, in order of arrival. The sink is
// process-wide and the destructor clears it rather than putting an earlier one back, so keep one
// capture alive at a time.
class LogCapture {
 public:
  LogCapture() {
    // The callback holds the address of this object, so the object must stay where it was built;
    // its mutex member already rules out copies and moves.
    beltra::log::set_sink([this](beltra::log::Level, std::string_view, std::string_view message) {
      // Separators can be configured with more than one worker, so appending and reading both take
      // the lock.
      std::lock_guard lock(mutex_);
      // Stores an owned string, since the view need not outlive the call.
      lines_.emplace_back(message);
    });
  }
  ~LogCapture() { beltra::log::set_sink({}); }
  std::size_t count(const std::string& needle) {
    std::lock_guard lock(mutex_);
    return std::count_if(lines_.begin(), lines_.end(),
                         [&](const std::string& l) { return l.find(needle) != std::string::npos; });
  }
  // Returns copies, so the caller can walk the lines without holding the lock.
  std::vector<std::string> matching(const std::string& needle) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& l : lines_)
      if (l.find(needle) != std::string::npos) out.push_back(l);
    return out;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

Terminator stopped() {
  Terminator t = Terminator::unregistered();
  // The flag is raised before a phase gets the terminator, so the phase finds it stopped at its
  // first check.
  t.ctrlc_flag()->store(true);
  return t;
}

// A terminator whose phase ends after `steps` separator iterations.
Terminator step_budget(std::uint64_t steps) {
  // The variable is a number of steps per second, and with the one-second timeout below the budget
  // equals `steps`: 150 per second for 1 s gives 150. The guard restores the old value on return,
  // so the variable is in force for new_timeout but not for the phase that runs later.
  test::EnvGuard env("ORVIK_KROKY_NA_S", std::to_string(steps).c_str());
  Terminator t = Terminator::unregistered();
  t.new_timeout(Duration::from_secs(1));
  // Without a step limit the terminator would go by the clock and the step counts in the tests
  // would depend on machine speed.
  EXPECT_TRUE(t.step_limit().has_value());
  return t;
}

// A feasible layout of the small instance at the given width, in a separator of the given
// configuration.
Separator feasible_separator(float width, SeparatorConfig config, std::uint64_t seed) {
  // The preparation uses an exploration configuration whatever `config` says; the requested one
  // applies to the separator that is returned.
  Separator first(test::stacked_problem(test::small_instance(), width), SeparatorConfig::exploration(2),
                  Xoshiro256pp::seed_from_u64(seed));
  NullListener listener;
  const SeparationResult r = first.separate(Terminator::unregistered(), listener);
  // Callers rely on a start without overlap, so a failed preparation is reported here and not as a
  // puzzling failure in the phase under test.
  EXPECT_EQ(r.tracker.get_total_loss(), 0.0f);
  // The solved problem is moved out and given a fresh separator with the next seed, so the phase
  // does not replay the random numbers of the preparation.
  return Separator(std::move(first).into_problem(), config, Xoshiro256pp::seed_from_u64(seed + 1));
}

// One bar of width 9 that may not rotate, placed in a 9.001 strip: the lower bound is 9 (less a
// tiny slack), so no shrink of the strip can succeed.
Separator bar_separator(SeparatorConfig config) {
  beltra::Instance inst = test::instance_from_json(R"({
    "name": "bar", "min_item_separation": 0.0, "strip_height": 10,
    "items": [{"id": 0, "orientation": {"rotation": {"mode": "discrete", "angles": [0]}},
               "shape": {"type": "rectangle", "data": {"x_min": 0, "y_min": 0, "width": 9, "height": 2}}, "demand": 1}]
  })");
  inst.strip.width = 9.001f;
  beltra::Problem problem = std::move(beltra::Problem::create(std::move(inst))).value();
  // Placements are given by centre, so the bar covers [0, 9] x [0.5, 2.5] and leaves 0.001 of the
  // strip free on the right.
  problem.place_item({0, {0.0f, {4.5f, 1.5f}, false}});
  return Separator(std::move(problem), config, Xoshiro256pp::seed_from_u64(2));
}

// How many improvements a separation reports depends on the search. Dropping that kind, with the
// order of the others kept, leaves a sequence that can be compared exactly.
std::vector<ReportKind> without_improving(const std::vector<ReportKind>& kinds) {
  std::vector<ReportKind> out;
  for (ReportKind k : kinds)
    if (k != ReportKind::ExplImproving) out.push_back(k);
  return out;
}

// The start is feasible at width 12, so it must come first in the result, and each later entry
// must be strictly narrower than the one before it.
TEST(Explore, ShrinksAndKeepsTheFeasibleSolutionsNarrowestLast) {
  Separator sep = feasible_separator(12.0f, SeparatorConfig::exploration(2), 21);
  RecordingListener listener;
  // The counter runs on across tests, so the reading is taken before the phase and the difference
  // is checked afterwards.
  const std::uint64_t steps = step_counter.load();
  const Terminator terminator = step_budget(150);

  const std::vector<beltra::Solution> found = explore(sep, listener, terminator, std::nullopt);

  EXPECT_GE(step_counter.load() - steps, 150u);  // ended by the step budget
  ASSERT_GE(found.size(), 2u);
  EXPECT_EQ(found.front().strip_width(), 12.0f);
  std::vector<float> reported;
  for (const auto& r : listener.reports)
    if (r.kind == ReportKind::ExplFeasible) reported.push_back(r.width);
  std::vector<float> widths;
  for (std::size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(i);
    // Checked on a layout rebuilt from the solution, independently of the loss the separator
    // tracks.
    EXPECT_TRUE(feasible_by_engine(found[i]));
    widths.push_back(found[i].strip_width());
    if (i > 0) {
      EXPECT_LT(found[i].strip_width(), found[i - 1].strip_width());
    }
  }
  EXPECT_EQ(reported, widths);  // every entry, and nothing else, reported as feasible
  // Asks for more than one percent of progress in total, a width below 11.88, so a run that hardly
  // shrinks does not pass.
  EXPECT_LT(found.back().strip_width(), 12.0f * 0.99f);
}

// A phase that is stopped before it starts must still hand back its input, with the placements and
// their keys unchanged, and report it once as feasible.
TEST(Explore, StoppedTerminatorReturnsTheInitialSolutionOnly) {
  Separator sep = feasible_separator(12.0f, SeparatorConfig::exploration(1), 3);
  const auto before = placements(sep.problem().layout());
  RecordingListener listener;
  LogCapture log;
  const std::vector<beltra::Solution> found = explore(sep, listener, stopped(), std::nullopt);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(placements(found[0]), before);
  EXPECT_EQ(listener.kinds(), std::vector<ReportKind>{ReportKind::ExplFeasible});
  EXPECT_EQ(log.count("[EXPL] starting optimization with initial width: 12.000 ("), 1u);
  EXPECT_EQ(log.count("[EXPL] finished, best feasible solution: width: 12.000 ("), 1u);
}

// The small instance at a width far too narrow, with short strikes: every separation fails.
Separator failing_explorer() {
  // The pieces cover 58 units of area (16 + 12 + 6 + 7 + 8 + 9) while the strip offers 4 x 10 =
  // 40, so no seed can reach a feasible layout.
  SeparatorConfig config = SeparatorConfig::exploration(2);
  // Low limits make each separation give up quickly, which keeps tests with up to ten failures
  // short.
  config.iter_no_imprv_limit = 5;
  config.strike_limit = 1;
  return Separator(test::stacked_problem(test::small_instance(), 4.0f), config, Xoshiro256pp::seed_from_u64(5));
}

TEST(Explore, FailureLimitEndsThePhaseAfterThatManyFailures) {
  // Far too narrow: every separation fails; each failure but the last is followed by a disruption.
  Separator sep = failing_explorer();
  RecordingListener listener;
  LogCapture log;

  const std::vector<beltra::Solution> found = explore(sep, listener, Terminator::unregistered(), 3);
  // With nothing feasible found the result still holds one solution, at the starting width, so
  // callers can read the last entry without checking for an empty vector.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].strip_width(), 4.0f);
  // Four infeasible reports for three failures: the overlapping start is reported too.
  EXPECT_EQ(without_improving(listener.kinds()),
            (std::vector<ReportKind>{ReportKind::ExplInfeasible, ReportKind::ExplInfeasible, ReportKind::ExplInfeasible,
                                     ReportKind::ExplInfeasible}));
  EXPECT_EQ(log.count("[EXPL] unable to reach feasibility (width: 4.000"), 3u);
  // The third failure reaches the limit before another solution is drawn, so three failures give
  // two draws and two swaps.
  EXPECT_EQ(log.count("selected from solution pool"), 2u);
  EXPECT_EQ(log.count("[EXPL] disrupting by swapping two large items"), 2u);
  EXPECT_EQ(log.count("[EXPL] max consecutive failed attempts (3), terminating"), 1u);
}

TEST(Explore, OverlappingStartIsReplacedByTheFirstFeasibleSolution) {
  // A start that overlaps (as a warm start may) is not kept as the best feasible solution once a
  // feasible one is found at the same width.
  Separator sep(test::stacked_problem(test::small_instance(), 12.0f), SeparatorConfig::exploration(2),
                Xoshiro256pp::seed_from_u64(13));
  // The premise of the test: if the stacked start had no overlap, the replacement would not be
  // exercised.
  ASSERT_GT(sep.tracker().get_total_loss(), 0.0f);
  RecordingListener listener;
  const std::vector<beltra::Solution> found = explore(sep, listener, step_budget(40), std::nullopt);
  ASSERT_FALSE(found.empty());
  // The first entry keeps the starting width, and the loop below shows that the overlapping start
  // itself is not among the results.
  EXPECT_EQ(found.front().strip_width(), 12.0f);
  for (const auto& s : found) EXPECT_TRUE(feasible_by_engine(s));
  // Nor is it drawn as a feasible one.
  ASSERT_FALSE(listener.kinds().empty());
  EXPECT_EQ(listener.kinds().front(), ReportKind::ExplInfeasible);
}

// The start is already feasible, so the first separation ends after one step. Any useful shrink of
// 9.001 would fall below the bound of 9, so the phase must stop there without touching the strip.
TEST(Explore, LowerBoundAboveTheNextWidthStopsAfterTheFirstSeparation) {
  Separator sep = bar_separator(SeparatorConfig::exploration(1));
  RecordingListener listener;
  LogCapture log;
  const std::uint64_t steps = step_counter.load();

  const std::vector<beltra::Solution> found = explore(sep, listener, Terminator::unregistered(), std::nullopt);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].strip_width(), 9.001f);
  // An exact count is possible because the layout has no overlap to resolve.
  EXPECT_EQ(step_counter.load() - steps, 1u);
  EXPECT_EQ(log.count("[EXPL] stopping at strip width lower bound: 9.000"), 1u);
  EXPECT_EQ(log.count("[EXPL] shrinking strip"), 0u);
  EXPECT_EQ(sep.problem().strip_width(), 9.001f);
}

TEST(Explore, PoolDrawFollowsTheCappedHalfNormal) {
  // The index is pool_size x min(|0.25 x N(0, 1)|, 0.999): index k is drawn when
  // |N(0, 1)| lies in [4k / n, 4(k + 1) / n), the last index also takes the tail.
  constexpr int k_draws = 100000;
  // The sizes cover a pool with a single entry, where 0 is the one valid index, up to one where
  // the cap matters: 1000 x 0.999 gives 999, the last index.
  for (std::size_t n : {1u, 4u, 10u, 1000u}) {
    SCOPED_TRACE(n);
    Xoshiro256pp rng = Xoshiro256pp::seed_from_u64(17);
    std::vector<int> counts(n, 0);
    for (int d = 0; d < k_draws; ++d) {
      const std::size_t idx = draw_pool_index(n, rng);
      // Has to be an assertion that ends the test, since the next line indexes `counts` with the
      // value.
      ASSERT_LT(idx, n);
      counts[idx] += 1;
    }
    // For a standard normal N, the probability that |N| is at most x equals erf(x / sqrt(2)).
    const auto half_normal_cdf = [](double x) { return std::erf(x / std::sqrt(2.0)); };
    // Checks at most the first ten indices; in the pool of 1000 the later ones are rarely drawn.
    const std::size_t buckets = std::min<std::size_t>(n, 10);
    for (std::size_t k = 0; k < buckets; ++k) {
      SCOPED_TRACE(k);
      const double lo = half_normal_cdf(4.0 * static_cast<double>(k) / static_cast<double>(n));
      // The last index has no upper end, so its range closes at probability 1. With n = 4, index 0
      // covers |N| in [0, 1), about 0.683, and index 3 covers everything from 3 up, about 0.0027.
      // With n = 1000 the last index starts at 3.996, which still gives about 6 of the 100000
      // draws.
      const double hi = k + 1 == n ? 1.0 : half_normal_cdf(4.0 * static_cast<double>(k + 1) / static_cast<double>(n));
      EXPECT_NEAR(static_cast<double>(counts[k]) / k_draws, hi - lo, 0.005);
    }
    // The cap keeps the index below the pool length and lets the tail reach the last entry.
    EXPECT_GT(counts[n - 1], 0);
  }
}

// Rebuilds the pool from the log alone: a failure line adds its loss, and a draw line is compared
// with the rebuilt pool as it stood at that moment. The lines must therefore be processed in the
// order they were written.
TEST(Explore, PoolStaysSortedAndTheDrawnEntryIsTheIndexedOne) {
  // Every separation fails at this width; each failure joins the pool, and the solution to
  // disrupt is the pool's idx-th lowest loss.
  Separator sep = failing_explorer();
  RecordingListener listener;
  LogCapture log;

  explore(sep, listener, Terminator::unregistered(), 10);

  std::vector<std::pair<double, std::string>> pool;  // by loss, as the log shows it
  std::vector<std::string> arrival;                  // in the order of the failures
  bool unsorted_arrival = false;
  bool later_entry_drawn = false;
  std::size_t draws = 0;
  for (const std::string& line : log.matching("[EXPL] ")) {
    const std::string failed = "min loss: ";
    const std::string drawn = "[EXPL] starting solution ";
    if (line.find("unable to reach feasibility") != std::string::npos) {
      std::string loss = line.substr(line.find(failed) + failed.size());
      loss.pop_back();  // ")"
      // Losses are logged in compact form, so "12.3 K" has to become 12300 before it can be
      // ordered against "950".
      const double v = test::compact_value(loss);
      // The last pool entry is the highest loss so far. A lower arrival has to be inserted ahead
      // of it, and from then on the sorted order differs from the order of arrival.
      unsorted_arrival |= !pool.empty() && v < pool.back().first;
      arrival.push_back(loss);
      // Inserting at the upper bound keeps the pool ascending and puts equal losses behind those
      // already there.
      pool.insert(std::upper_bound(pool.begin(), pool.end(), std::pair{v, std::string()},
                                   [](const auto& a, const auto& b) { return a.first < b.first; }),
                  {v, loss});
    } else if (line.rfind(drawn, 0) == 0) {
      SCOPED_TRACE(line);
      // The line gives index and pool length as "2/5": stoul stops at the slash, so this reads 2
      // and the next line reads 5.
      const std::size_t idx = std::stoul(line.substr(drawn.size()));
      const std::size_t len = std::stoul(line.substr(line.find('/') + 1));
      // Takes the text between "(l: ", which is 4 characters long, and ") to disrupt". It is
      // compared as text with the logged loss, so rounding in the log plays no part.
      const std::string l = line.substr(line.find("(l: ") + 4, line.find(") to disrupt") - line.find("(l: ") - 4);
      ASSERT_EQ(len, pool.size());
      ASSERT_LT(idx, len);
      EXPECT_EQ(l, pool[idx].second);
      // Counts a draw only where sorted order and arrival order disagree at that index; elsewhere
      // an unsorted pool would give the same loss.
      later_entry_drawn |= idx > 0 && arrival[idx] != pool[idx].second;
      draws += 1;
    }
  }
  EXPECT_EQ(pool.size(), 10u);
  // Ten failures give nine draws, because the tenth ends the phase.
  EXPECT_EQ(draws, 9u);
  // Otherwise the run shows nothing about the order.
  EXPECT_TRUE(unsorted_arrival);
  EXPECT_TRUE(later_entry_drawn);
}

// Two large items unlike in area and diameter, and small items (demand 2).
constexpr const char* k_swap_instance = R"({
  "name": "swap",
  "min_item_separation": 0.0,
  "items": [
    {"id": 0, "orientation": {"rotation": {"mode": "discrete", "angles": [0]}},
     "shape": {"type": "rectangle", "data": {"x_min": 0, "y_min": 0, "width": 6, "height": 6}}, "demand": 1},
    {"id": 1, "orientation": {"rotation": {"mode": "discrete", "angles": [0]}},
     "shape": {"type": "rectangle", "data": {"x_min": 0, "y_min": 0, "width": 9, "height": 2}}, "demand": 1},
    {"id": 2, "orientation": {"rotation": {"mode": "discrete", "angles": [0]}},
     "shape": {"type": "rectangle", "data": {"x_min": 0, "y_min": 0, "width": 1, "height": 1}}, "demand": 2}
  ],
  "strip_height": 10
})";

// The centres are 20 apart in x, so the square moves by +20 and the bar by -20. The small item at
// (30, 7.5) lies in the square's new place [27, 33] x [2, 8] and goes to (10, 7.5). The one at
// (13.5, 5) lies in the bar's new place [5.5, 14.5] x [4, 6] and goes to (33.5, 5). Several seeds
// are tried because the choice of the two items is random.
TEST(Disrupt, SwapsTwoLargeItemsAndDragsTheItemsInsideAlong) {
  for (std::uint64_t seed = 0; seed < 6; ++seed) {
    SCOPED_TRACE(seed);
    beltra::Instance inst = test::instance_from_json(k_swap_instance);
    inst.strip.width = 40.0f;
    beltra::Problem problem = std::move(beltra::Problem::create(std::move(inst))).value();
    problem.place_item({0, {0.0f, {10.0f, 5.0f}, false}});  // square [7, 13] x [2, 8]
    problem.place_item({1, {0.0f, {30.0f, 5.0f}, false}});  // bar [25.5, 34.5] x [4, 6]
    // Inside the square's new place: dragged to the square's old place.
    problem.place_item({2, {0.0f, {30.0f, 7.5f}, false}});
    // Inside the bar's new place: dragged to the bar's old place, where it only touches the
    // square, with its centre outside it, so it stays there.
    problem.place_item({2, {0.0f, {13.5f, 5.0f}, false}});
    Separator sep(std::move(problem), SeparatorConfig::exploration(1), Xoshiro256pp::seed_from_u64(seed));
    LogCapture log;

    disrupt(sep);

    const auto lines = log.matching("[EXPL] disrupting by swapping two large items");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].find("(id: 0 <-> 1)") != std::string::npos ||
                lines[0].find("(id: 1 <-> 0)") != std::string::npos)
        << lines[0];
    // Indexed by item id, so the two expectations below hold whichever item was picked first.
    std::vector<std::pair<float, float>> big(2);
    // Dragged positions come out of float arithmetic, so they are rounded to three decimals to
    // allow an exact comparison.
    std::vector<std::pair<float, float>> small;
    for (const auto& r : placements(sep.problem().layout())) {
      if (r.item_id < 2)
        big[r.item_id] = r.dt.translation;
      else
        small.emplace_back(std::round(r.dt.translation.first * 1e3f) / 1e3f,
                           std::round(r.dt.translation.second * 1e3f) / 1e3f);
    }
    EXPECT_EQ(big[0], (std::pair{30.0f, 5.0f}));
    EXPECT_EQ(big[1], (std::pair{10.0f, 5.0f}));
    // Both copies have the same id and may sit in either slot order, so sorting makes the
    // comparison independent of it.
    std::sort(small.begin(), small.end());
    EXPECT_EQ(small, (std::vector<std::pair<float, float>>{{10.0f, 7.5f}, {33.5f, 5.0f}}));
    // The separator's tracker must agree with one built from scratch on the final layout; a stale
    // tracker would steer the next separation by the losses from before the swap.
    EXPECT_EQ(sep.tracker().get_total_loss(), CollisionTracker(sep.problem().layout()).get_total_loss());
  }
}

TEST(Disrupt, SingleItemLayoutIsLeftAlone) {
  beltra::Instance inst = test::instance_from_json(k_swap_instance);
  inst.strip.width = 40.0f;
  beltra::Problem problem = std::move(beltra::Problem::create(std::move(inst))).value();
  problem.place_item({0, {0.0f, {10.0f, 5.0f}, false}});
  Separator sep(std::move(problem), SeparatorConfig::exploration(1), Xoshiro256pp::seed_from_u64(1));
  // The records include the placement keys, so even removing the item and putting it back at the
  // same spot could show up as a change.
  const auto before = placements(sep.problem().layout());
  LogCapture log;
  disrupt(sep);
  EXPECT_EQ(log.count("[DSRP] cannot disrupt solution with less than 2 items"), 1u);
  EXPECT_EQ(placements(sep.problem().layout()), before);
}

TEST(Compress, NeverReturnsAWiderOrOverlappingSolution) {
  Separator sep = feasible_separator(12.0f, SeparatorConfig::compression(2), 31);
  const beltra::Solution initial = sep.problem().save();
  RecordingListener listener;
  const std::uint64_t steps = step_counter.load();
  // Unlike in step_budget, this guard lives until the end of the test, so the variable is still
  // set while compress runs. It must come before new_timeout, which derives the step limit from
  // it.
  test::EnvGuard env("ORVIK_KROKY_NA_S", "150");  // also drives the ratio schedule
  Terminator terminator = Terminator::unregistered();
  terminator.new_timeout(Duration::from_secs(1));

  const beltra::Solution best = compress(sep, initial, listener, terminator, false, Duration::from_secs(1));

  EXPECT_GE(step_counter.load() - steps, 150u);
  EXPECT_LT(best.strip_width(), initial.strip_width());
  EXPECT_TRUE(feasible_by_engine(best));
  ASSERT_FALSE(listener.reports.empty());
  EXPECT_EQ(listener.reports.back().kind, ReportKind::Final);
  EXPECT_EQ(listener.reports.back().width, best.strip_width());
  // Tracks the narrowest width reported so far. The feasible reports must strictly decrease, and
  // the last of them must match the returned solution.
  float last = initial.strip_width();
  // Leaves out the last report, which was checked above to be the Final one.
  for (std::size_t i = 0; i + 1 < listener.reports.size(); ++i) {
    const auto& r = listener.reports[i];
    EXPECT_NE(r.kind, ReportKind::Final);
    if (r.kind == ReportKind::CmprFeasible) {
      EXPECT_LT(r.width, last);
      last = r.width;
    }
  }
  EXPECT_EQ(last, best.strip_width());
}

// With no attempt made, the single report is Final and the logged change is zero, which also
// covers the summary for a run without any gain.
TEST(Compress, StoppedTerminatorReturnsTheInitialSolution) {
  Separator sep = feasible_separator(12.0f, SeparatorConfig::compression(1), 4);
  const beltra::Solution initial = sep.problem().save();
  RecordingListener listener;
  LogCapture log;
  const beltra::Solution best = compress(sep, initial, listener, stopped(), true, Duration::from_secs(10));
  EXPECT_EQ(placements(best), placements(initial));
  EXPECT_EQ(best.strip_width(), initial.strip_width());
  EXPECT_EQ(listener.kinds(), std::vector<ReportKind>{ReportKind::Final});
  const auto finished = log.matching("[CMPR] finished, compressed from ");
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_NE(finished[0].find("(+0.000%)"), std::string::npos) << finished[0];
}

// The first shrink, by 0.0005, would take 9.001 to about 8.9965, which is under the bound of 9.
// The phase must end before any attempt, so neither a success nor a failure is logged.
TEST(Compress, StopsAtTheLowerBound) {
  Separator sep = bar_separator(SeparatorConfig::compression(1));
  const beltra::Solution initial = sep.problem().save();
  RecordingListener listener;
  LogCapture log;
  const beltra::Solution best = compress(sep, initial, listener, Terminator::unregistered(), true, Duration::from_secs(10));
  EXPECT_EQ(best.strip_width(), initial.strip_width());
  EXPECT_EQ(log.count("[CMPR] stopping at strip width lower bound: 9.000"), 1u);
  EXPECT_EQ(log.count("[CMPR] success"), 0u);
  EXPECT_EQ(log.count("[CMPR] failed"), 0u);
}

TEST(Compress, ShrinkRatioOverProgressAndFailures) {
  struct Case {
    const char* name;
    float ratio;
    double expected;
  };
  // Over progress p the ratio falls in a straight line, 0.0005 - 0.00049p, so a quarter gives
  // 0.0003775. After n failures it is 0.0005 x 0.9^n. The 37 and 38 cases sit on either side of
  // 0.00001, the ratio below which the phase ends.
  const Case cases[] = {
      {"progress 0", shrink_ratio_at_progress(0.0f), 0.0005},
      {"progress 1/4", shrink_ratio_at_progress(0.25f), 0.0003775},
      {"progress 1/2", shrink_ratio_at_progress(0.5f), 0.000255},
      {"progress 1", shrink_ratio_at_progress(1.0f), 0.00001},
      {"no failure", shrink_ratio_after_failures(0), 0.0005},
      {"1 failure", shrink_ratio_after_failures(1), 0.00045},
      {"2 failures", shrink_ratio_after_failures(2), 0.000405},
      {"10 failures", shrink_ratio_after_failures(10), 0.0005 * 0.3486784401},
      {"37 failures", shrink_ratio_after_failures(37), 1.01377e-5},
      {"38 failures", shrink_ratio_after_failures(38), 9.1240e-6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The tolerance is relative, since the expected values run from 5e-4 down to 9e-6 and one
    // absolute tolerance would not suit both ends.
    EXPECT_NEAR(c.ratio, c.expected, c.expected * 1e-4);
  }
}

// A 1 x 1 square alone in a 20 x 10 strip: every shrink attempt succeeds in one iteration.
Separator lone_square_separator() {
  beltra::Instance inst = test::instance_from_json(R"({
    "name": "lone", "min_item_separation": 0.0, "strip_height": 10,
    "items": [{"id": 0, "orientation": {"rotation": {"mode": "discrete", "angles": [0]}},
               "shape": {"type": "rectangle", "data": {"x_min": 0, "y_min": 0, "width": 1, "height": 1}}, "demand": 1}]
  })");
  // Even 21 shrinks at the full 0.0005 would leave a strip of about 19.79, so the square in the
  // middle stays far from the edges.
  inst.strip.width = 20.0f;
  beltra::Problem problem = std::move(beltra::Problem::create(std::move(inst))).value();
  problem.place_item({0, {0.0f, {10.0f, 5.0f}, false}});
  return Separator(std::move(problem), SeparatorConfig::compression(1), Xoshiro256pp::seed_from_u64(3));
}

// Two 6 x 6 squares side by side in a 12 x 10 strip (lower bound 7.2): no shrink can succeed.
Separator side_by_side_separator() {
  beltra::Instance inst = test::instance_from_json(R"({
    "name": "pair", "min_item_separation": 0.0, "strip_height": 10,
    "items": [{"id": 0, "orientation": {"rotation": {"mode": "discrete", "angles": [0]}},
               "shape": {"type": "rectangle", "data": {"x_min": 0, "y_min": 0, "width": 6, "height": 6}}, "demand": 2}]
  })");
  // Two squares of height 6 need 12 in height when stacked, more than the strip's 10, so they must
  // lie side by side and fill the width of 12 exactly. The bound of 7.2 is their area over the
  // height, 72 / 10, and lies too far below to end the phase first.
  inst.strip.width = 12.0f;
  beltra::Problem problem = std::move(beltra::Problem::create(std::move(inst))).value();
  problem.place_item({0, {0.0f, {3.0f, 5.0f}, false}});
  problem.place_item({0, {0.0f, {9.0f, 5.0f}, false}});
  SeparatorConfig config = SeparatorConfig::compression(1);
  // Failure is certain here, so low limits keep the 38 failing attempts short.
  config.iter_no_imprv_limit = 2;
  config.strike_limit = 1;
  return Separator(std::move(problem), config, Xoshiro256pp::seed_from_u64(3));
}

TEST(Compress, RatioScheduleAndEndOfThePhase) {
  struct Case {
    const char* name;
    bool succeeds;                   // every attempt succeeds (else every attempt fails)
    bool early_termination;
    // With 40 steps the terminator outlasts the 21 attempts, so the ratio schedule ends that
    // phase; with 10 steps the terminator ends it after 10 attempts.
    std::uint64_t terminator_steps;  // 0: never stopped by the terminator
    const char* steps_per_sec;       // ORVIK_KROKY_NA_S during the phase (null: unset)
    Duration time_limit;
    std::size_t attempts;
    // Gives the expected ratio of attempt k, counted from 0, so k is also the number of attempts
    // made before it.
    float (*ratio)(std::size_t attempt);
  };
  const Case cases[] = {
      // A budget of 20 steps, one step per attempt: progress k / 20 at attempt k. The ratio is
      // still 0.00001 at progress 1, below it at the next attempt, which ends the phase.
      {"by step budget", true, false, 40, "20", Duration::from_secs(1), 21,
       [](std::size_t k) { return 0.0005f + (static_cast<float>(k) / 20.0f) * -0.00049f; }},
      // A time limit far beyond the run: the progress by the clock stays near 0.
      {"by time", true, false, 10, nullptr, Duration::from_secs(1'000'000), 10,
       [](std::size_t) { return 0.0005f; }},
      // Successes keep the ratio.
      {"early termination, successes", true, true, 10, nullptr, Duration::from_secs(10), 10,
       [](std::size_t) { return 0.0005f; }},
      // Each failure takes a tenth off; below 0.00001 after the 38th the phase ends.
      {"early termination, failures", false, true, 0, nullptr, Duration::from_secs(10), 38,
       [](std::size_t k) { return 0.0005f * std::pow(0.9f, static_cast<float>(k)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Separator sep = c.succeeds ? lone_square_separator() : side_by_side_separator();
    const beltra::Solution initial = sep.problem().save();
    const Terminator terminator = c.terminator_steps > 0 ? step_budget(c.terminator_steps) : Terminator::unregistered();
    // The terminator fixed its step budget on the line above, so this value affects just the
    // phase's own schedule. A null value removes the variable, and progress then follows the
    // clock.
    test::EnvGuard env("ORVIK_KROKY_NA_S", c.steps_per_sec);
    RecordingListener listener;
    LogCapture log;

    const beltra::Solution best = compress(sep, initial, listener, terminator, c.early_termination, c.time_limit);

    const auto attempts = log.matching(c.succeeds ? "[CMPR] success at " : "[CMPR] failed at ");
    EXPECT_EQ(attempts.size(), c.attempts);
    EXPECT_EQ(log.count(c.succeeds ? "[CMPR] failed at " : "[CMPR] success at "), 0u);
    EXPECT_EQ(log.count("[CMPR] stopping at strip width lower bound"), 0u);
    for (std::size_t k = 0; k < attempts.size(); ++k) {
      SCOPED_TRACE(k);
      // The log shows the ratio as a percentage with three decimals, so 0.0005 is looked up as "at
      // 0.050%".
      const std::string percent = fmt::format("at {:.3f}%", c.ratio(k) * 100.0f);
      EXPECT_NE(attempts[k].find(percent), std::string::npos) << attempts[k];
    }
    // Each success shrinks the best width by exactly the ratio of its attempt.
    std::vector<float> widths{initial.strip_width()};
    for (const auto& r : listener.reports)
      if (r.kind == ReportKind::CmprFeasible) widths.push_back(r.width);
    // When all attempts fail, the list holds just the initial width and the loop below has nothing
    // to compare.
    ASSERT_EQ(widths.size(), c.succeeds ? c.attempts + 1 : 1u);
    for (std::size_t k = 0; k + 1 < widths.size(); ++k) {
      SCOPED_TRACE(k);
      // For example, the first success at 0.0005 takes the width from 20 to 19.99. The next
      // attempt has to start from that width, not from the initial one.
      EXPECT_FLOAT_EQ(widths[k + 1], (1.0f - c.ratio(k)) * widths[k]);
    }
    EXPECT_EQ(best.strip_width(), widths.back());
  }
}

// Exploration then compression on one problem, as a run does: the kinds arrive as
// ExplFeasible, then exploration's and separations' kinds, then compression's, then Final once.
TEST(Phases, ListenerReceivesTheReportKindsInOrder) {
  Separator expl = feasible_separator(12.0f, SeparatorConfig::exploration(2), 41);
  RecordingListener listener;
  const std::vector<beltra::Solution> found = explore(expl, listener, step_budget(100), std::nullopt);
  // Marks where the reports of exploration end, as both phases write to the same listener.
  const std::size_t explore_reports = listener.reports.size();

  // Compression takes over the problem in whatever state exploration left it; its starting
  // solution is passed separately as the narrowest feasible one.
  Separator cmpr(std::move(expl).into_problem(), SeparatorConfig::compression(2), Xoshiro256pp::seed_from_u64(42));
  const beltra::Solution best =
      compress(cmpr, found.back(), listener, step_budget(100), true, Duration::from_secs(1));

  const std::vector<ReportKind> kinds = listener.kinds();
  ASSERT_GE(kinds.size(), 2u);
  EXPECT_EQ(kinds.front(), ReportKind::ExplFeasible);
  EXPECT_EQ(kinds.back(), ReportKind::Final);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), ReportKind::Final), 1);
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const bool exploring = i < explore_reports;
    const ReportKind k = kinds[i];
    if (exploring) {
      EXPECT_TRUE(k == ReportKind::ExplFeasible || k == ReportKind::ExplInfeasible || k == ReportKind::ExplImproving) << i;
    } else if (i + 1 < kinds.size()) {
      // ExplImproving is allowed here as well, because the separations inside compression report
      // their improvements under that kind.
      EXPECT_TRUE(k == ReportKind::CmprFeasible || k == ReportKind::ExplImproving) << i;
    }
  }
  // Equality is allowed, since compression may find no narrower layout within its budget.
  EXPECT_LE(best.strip_width(), found.back().strip_width());
  EXPECT_TRUE(feasible_by_engine(best));
}

}  // namespace
}  // namespace orvik
