#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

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

class LogCapture {
 public:
  LogCapture() {
    beltra::log::set_sink([this](beltra::log::Level, std::string_view, std::string_view message) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(message);
    });
  }
  ~LogCapture() { beltra::log::set_sink({}); }
  std::size_t count(const std::string& needle) {
    std::lock_guard lock(mutex_);
    return std::count_if(lines_.begin(), lines_.end(),
                         [&](const std::string& l) { return l.find(needle) != std::string::npos; });
  }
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
  t.ctrlc_flag()->store(true);
  return t;
}

// A terminator whose phase ends after `steps` separator iterations.
Terminator step_budget(std::uint64_t steps) {
  test::EnvGuard env("ORVIK_KROKY_NA_S", std::to_string(steps).c_str());
  Terminator t = Terminator::unregistered();
  t.new_timeout(Duration::from_secs(1));
  EXPECT_TRUE(t.step_limit().has_value());
  return t;
}

// A feasible layout of the small instance at the given width, in a separator of the given
// configuration.
Separator feasible_separator(float width, SeparatorConfig config, std::uint64_t seed) {
  Separator first(test::stacked_problem(test::small_instance(), width), SeparatorConfig::exploration(2),
                  Xoshiro256pp::seed_from_u64(seed));
  NullListener listener;
  const SeparationResult r = first.separate(Terminator::unregistered(), listener);
  EXPECT_EQ(r.tracker.get_total_loss(), 0.0f);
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
  problem.place_item({0, {0.0f, {4.5f, 1.5f}, false}});
  return Separator(std::move(problem), config, Xoshiro256pp::seed_from_u64(2));
}

std::vector<ReportKind> without_improving(const std::vector<ReportKind>& kinds) {
  std::vector<ReportKind> out;
  for (ReportKind k : kinds)
    if (k != ReportKind::ExplImproving) out.push_back(k);
  return out;
}

TEST(Explore, ShrinksAndKeepsTheFeasibleSolutionsNarrowestLast) {
  Separator sep = feasible_separator(12.0f, SeparatorConfig::exploration(2), 21);
  RecordingListener listener;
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
    EXPECT_TRUE(feasible_by_engine(found[i]));
    widths.push_back(found[i].strip_width());
    if (i > 0) {
      EXPECT_LT(found[i].strip_width(), found[i - 1].strip_width());
    }
  }
  EXPECT_EQ(reported, widths);  // every entry, and nothing else, reported as feasible
  EXPECT_LT(found.back().strip_width(), 12.0f * 0.99f);
}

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

TEST(Explore, FailureLimitEndsThePhaseAfterThatManyFailures) {
  // Far too narrow: every separation fails; each failure but the last is followed by a disruption.
  SeparatorConfig config = SeparatorConfig::exploration(2);
  config.iter_no_imprv_limit = 5;
  config.strike_limit = 1;
  Separator sep(test::stacked_problem(test::small_instance(), 4.0f), config, Xoshiro256pp::seed_from_u64(5));
  RecordingListener listener;
  LogCapture log;

  const std::vector<beltra::Solution> found = explore(sep, listener, Terminator::unregistered(), 3);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].strip_width(), 4.0f);
  EXPECT_EQ(without_improving(listener.kinds()),
            (std::vector<ReportKind>{ReportKind::ExplInfeasible, ReportKind::ExplInfeasible, ReportKind::ExplInfeasible,
                                     ReportKind::ExplInfeasible}));
  EXPECT_EQ(log.count("[EXPL] unable to reach feasibility (width: 4.000"), 3u);
  EXPECT_EQ(log.count("selected from solution pool"), 2u);
  EXPECT_EQ(log.count("[EXPL] disrupting by swapping two large items"), 2u);
  EXPECT_EQ(log.count("[EXPL] max consecutive failed attempts (3), terminating"), 1u);
}

TEST(Explore, OverlappingStartIsReplacedByTheFirstFeasibleSolution) {
  // A start that overlaps (as a warm start may) is not kept as the best feasible solution once a
  // feasible one is found at the same width.
  Separator sep(test::stacked_problem(test::small_instance(), 12.0f), SeparatorConfig::exploration(2),
                Xoshiro256pp::seed_from_u64(13));
  ASSERT_GT(sep.tracker().get_total_loss(), 0.0f);
  RecordingListener listener;
  const std::vector<beltra::Solution> found = explore(sep, listener, step_budget(40), std::nullopt);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.front().strip_width(), 12.0f);
  for (const auto& s : found) EXPECT_TRUE(feasible_by_engine(s));
  // Nor is it drawn as a feasible one.
  ASSERT_FALSE(listener.kinds().empty());
  EXPECT_EQ(listener.kinds().front(), ReportKind::ExplInfeasible);
}

TEST(Explore, LowerBoundAboveTheNextWidthStopsAfterTheFirstSeparation) {
  Separator sep = bar_separator(SeparatorConfig::exploration(1));
  RecordingListener listener;
  LogCapture log;
  const std::uint64_t steps = step_counter.load();

  const std::vector<beltra::Solution> found = explore(sep, listener, Terminator::unregistered(), std::nullopt);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].strip_width(), 9.001f);
  EXPECT_EQ(step_counter.load() - steps, 1u);
  EXPECT_EQ(log.count("[EXPL] stopping at strip width lower bound: 9.000"), 1u);
  EXPECT_EQ(log.count("[EXPL] shrinking strip"), 0u);
  EXPECT_EQ(sep.problem().strip_width(), 9.001f);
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
    std::vector<std::pair<float, float>> big(2);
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
    std::sort(small.begin(), small.end());
    EXPECT_EQ(small, (std::vector<std::pair<float, float>>{{10.0f, 7.5f}, {33.5f, 5.0f}}));
    EXPECT_EQ(sep.tracker().get_total_loss(), CollisionTracker(sep.problem().layout()).get_total_loss());
  }
}

TEST(Disrupt, SingleItemLayoutIsLeftAlone) {
  beltra::Instance inst = test::instance_from_json(k_swap_instance);
  inst.strip.width = 40.0f;
  beltra::Problem problem = std::move(beltra::Problem::create(std::move(inst))).value();
  problem.place_item({0, {0.0f, {10.0f, 5.0f}, false}});
  Separator sep(std::move(problem), SeparatorConfig::exploration(1), Xoshiro256pp::seed_from_u64(1));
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
  float last = initial.strip_width();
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

// Exploration then compression on one problem, as a run does: the kinds arrive as
// ExplFeasible, then exploration's and separations' kinds, then compression's, then Final once.
TEST(Phases, ListenerReceivesTheReportKindsInOrder) {
  Separator expl = feasible_separator(12.0f, SeparatorConfig::exploration(2), 41);
  RecordingListener listener;
  const std::vector<beltra::Solution> found = explore(expl, listener, step_budget(100), std::nullopt);
  const std::size_t explore_reports = listener.reports.size();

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
      EXPECT_TRUE(k == ReportKind::CmprFeasible || k == ReportKind::ExplImproving) << i;
    }
  }
  EXPECT_LE(best.strip_width(), found.back().strip_width());
  EXPECT_TRUE(feasible_by_engine(best));
}

}  // namespace
}  // namespace orvik
