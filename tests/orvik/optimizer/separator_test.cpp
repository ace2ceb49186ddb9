#include "orvik/optimizer/separator.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "beltra/log/log.hpp"
#include "separation_fixtures.hpp"

namespace orvik {
namespace {

using test::feasible_by_engine;
using test::placements;
using test::small_instance;
using test::stacked_problem;

constexpr float k_roomy_width = 20.0f;  // items need about 12

SeparatorConfig quick_config(std::uint64_t n_workers) {
  SeparatorConfig c = SeparatorConfig::exploration(n_workers);
  c.iter_no_imprv_limit = 50;
  return c;
}

Terminator running() { return Terminator::unregistered(); }
Terminator stopped() {
  Terminator t = Terminator::unregistered();
  t.ctrlc_flag()->store(true);
  return t;
}

// Collects the log lines of one level and target for the lifetime of the capture.
class LogCapture {
 public:
  explicit LogCapture(beltra::log::Level level) : previous_(beltra::log::max_level()) {
    beltra::log::set_max_level(level);
    beltra::log::set_sink([this](beltra::log::Level, std::string_view target, std::string_view message) {
      std::lock_guard lock(mutex_);
      lines_.push_back(std::string(target) + " | " + std::string(message));
    });
  }
  ~LogCapture() {
    beltra::log::set_sink({});
    beltra::log::set_max_level(previous_);
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  bool contains(const std::string& needle) {
    for (const auto& l : lines())
      if (l.find(needle) != std::string::npos) return true;
    return false;
  }

 private:
  beltra::log::Level previous_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

TEST(Separator, SeparatesAStackedLayoutIntoAFeasibleOne) {
  Separator sep(stacked_problem(small_instance(), k_roomy_width), quick_config(2), Xoshiro256pp::seed_from_u64(7));
  const float initial_loss = sep.tracker().get_total_loss();
  ASSERT_GT(initial_loss, 0.0f);

  NullListener listener;
  SeparationResult result = sep.separate(running(), listener);

  EXPECT_EQ(result.tracker.get_total_loss(), 0.0f);
  EXPECT_TRUE(feasible_by_engine(result.solution));
  EXPECT_EQ(result.solution.strip_width(), k_roomy_width);
  EXPECT_TRUE(test::all_placed(sep.problem()));
  // The master holds the returned solution, and the returned tracker describes it.
  EXPECT_EQ(placements(sep.problem().layout()), placements(result.solution));
  EXPECT_EQ(CollisionTracker(sep.problem().layout()).get_total_loss(), 0.0f);
  EXPECT_GT(sep.total_evals(), 0u);
}

TEST(Separator, ShrinkThenSeparateGivesAFeasibleNarrowerLayout) {
  Separator sep(stacked_problem(small_instance(), k_roomy_width), quick_config(3), Xoshiro256pp::seed_from_u64(11));
  NullListener listener;
  ASSERT_EQ(sep.separate(running(), listener).tracker.get_total_loss(), 0.0f);

  const float narrower = 0.8f * k_roomy_width;
  ASSERT_TRUE(sep.change_strip_width(narrower, std::nullopt).ok());
  EXPECT_EQ(sep.problem().strip_width(), narrower);
  for (const SeparatorWorker& w : sep.workers()) EXPECT_EQ(w.problem.strip_width(), narrower);

  SeparationResult result = sep.separate(running(), listener);
  EXPECT_EQ(result.tracker.get_total_loss(), 0.0f);
  EXPECT_EQ(result.solution.strip_width(), narrower);
  EXPECT_TRUE(feasible_by_engine(result.solution));
  EXPECT_TRUE(test::all_placed(sep.problem()));
}

TEST(Separator, StripChangeShiftsExactlyTheItemsRightOfTheSplit) {
  struct Case {
    const char* name;
    float split;
    bool all_shift;
  };
  for (const Case& c : {Case{"split left of every item", -1.0f, true}, Case{"split right of every item", 100.0f, false}}) {
    SCOPED_TRACE(c.name);
    Separator sep(stacked_problem(small_instance(), k_roomy_width), quick_config(1), Xoshiro256pp::seed_from_u64(3));
    const auto before = placements(sep.problem().layout());
    ASSERT_TRUE(sep.change_strip_width(k_roomy_width - 2.0f, c.split).ok());
    const auto after = placements(sep.problem().layout());
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
      const float expected_x = before[i].dt.translation.first + (c.all_shift ? -2.0f : 0.0f);
      EXPECT_NEAR(after[i].dt.translation.first, expected_x, 1e-5f);
      EXPECT_NEAR(after[i].dt.translation.second, before[i].dt.translation.second, 1e-5f);
    }
  }
}

TEST(Separator, NonPositiveWidthFailsAndChangesNothing) {
  const std::pair<float, std::string> cases[] = {
      {0.0f, "0.000"}, {-3.0f, "-3.000"}, {std::numeric_limits<float>::quiet_NaN(), "NaN"}};
  for (const auto& [width, text] : cases) {
    SCOPED_TRACE(text);
    Separator sep(stacked_problem(small_instance(), k_roomy_width), quick_config(2), Xoshiro256pp::seed_from_u64(5));
    const auto before = placements(sep.problem().layout());
    const float loss_before = sep.tracker().get_total_loss();
    const auto worker_state = sep.workers()[1].rng.state();
    LogCapture log(beltra::log::Level::Info);

    const beltra::Status status = sep.change_strip_width(width, std::nullopt);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(), "strip width must be positive");
    EXPECT_TRUE(log.contains("[SEP] unexpected resize failure at width " + text + ": "));
    EXPECT_TRUE(log.contains("strip width must be positive"));
    EXPECT_EQ(sep.problem().strip_width(), k_roomy_width);
    EXPECT_EQ(placements(sep.problem().layout()), before);
    EXPECT_EQ(sep.tracker().get_total_loss(), loss_before);
    EXPECT_EQ(sep.workers()[1].rng.state(), worker_state);  // workers not rebuilt
  }
}

TEST(Separator, RollbackRestoresTheSavedSolutionAndTrackerLosses) {
  Separator sep(stacked_problem(small_instance(), k_roomy_width), quick_config(2), Xoshiro256pp::seed_from_u64(9));
  const beltra::Solution saved = sep.problem().save();
  const CollisionTracker saved_tracker = sep.tracker();

  // Separate for a while: the layout changes and the weights adapt.
  NullListener listener;
  sep.separate(running(), listener);
  ASSERT_NE(placements(sep.problem().layout()), placements(saved));
  const std::vector<CTEntry> weights_before = sep.tracker().pair_collisions().data();

  sep.rollback(saved, &saved_tracker);
  EXPECT_EQ(placements(sep.problem().layout()), placements(saved));
  EXPECT_EQ(sep.problem().strip_width(), saved.strip_width());
  EXPECT_TRUE(test::all_placed(sep.problem()));
  const auto& pairs = sep.tracker().pair_collisions().data();
  const auto& saved_pairs = saved_tracker.pair_collisions().data();
  ASSERT_EQ(pairs.size(), saved_pairs.size());
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    EXPECT_EQ(pairs[k].loss, saved_pairs[k].loss);
    EXPECT_EQ(pairs[k].weight, weights_before[k].weight);  // the learnt weights stay
  }
  for (std::size_t k = 0; k < saved_tracker.container_collisions().size(); ++k)
    EXPECT_EQ(sep.tracker().container_collisions()[k].loss, saved_tracker.container_collisions()[k].loss);
  EXPECT_EQ(sep.tracker().get_total_loss(), saved_tracker.get_total_loss());
  for (const auto& e : sep.problem().layout().placed_items())
    EXPECT_EQ(sep.tracker().get_loss(e.key), saved_tracker.get_loss(e.key));

  // Without a tracker: rebuilt from the layout, every weight back to 1.
  sep.separate(running(), listener);
  sep.rollback(saved, nullptr);
  EXPECT_EQ(placements(sep.problem().layout()), placements(saved));
  EXPECT_EQ(sep.tracker().get_total_loss(), saved_tracker.get_total_loss());
  for (const CTEntry& e : sep.tracker().pair_collisions().data()) EXPECT_EQ(e.weight, 1.0f);
}

TEST(Separator, MoveItemKeepsTheTrackerInStep) {
  Separator sep(stacked_problem(small_instance(), k_roomy_width), quick_config(1), Xoshiro256pp::seed_from_u64(1));
  const beltra::PlacedItemKey key = (*sep.problem().layout().placed_items().begin()).key;
  const std::size_t item_id = sep.problem().layout().placed_item(key).item->id;
  // Far right and low, away from the stack in the middle.
  const beltra::DTransformation far{0.0f, {k_roomy_width - 2.5f, 2.0f}, false};

  const beltra::PlacedItemKey moved = sep.move_item(key, far);
  EXPECT_NE(moved, key);
  EXPECT_EQ(sep.problem().layout().placed_item(moved).d_transf, far);
  EXPECT_EQ(sep.problem().layout().placed_item(moved).item->id, item_id);
  EXPECT_EQ(sep.tracker().get_loss(moved), 0.0f);
  EXPECT_EQ(sep.tracker().get_total_loss(), CollisionTracker(sep.problem().layout()).get_total_loss());
  EXPECT_TRUE(test::all_placed(sep.problem()));
}

TEST(Separator, AlreadyFeasibleLayoutTakesExactlyOneIteration) {
  Separator first(stacked_problem(small_instance(), k_roomy_width), quick_config(2), Xoshiro256pp::seed_from_u64(2));
  NullListener listener;
  const beltra::Solution feasible = first.separate(running(), listener).solution;

  beltra::Problem problem = std::move(first).into_problem();
  problem.restore(feasible);
  Separator sep(std::move(problem), quick_config(2), Xoshiro256pp::seed_from_u64(4));
  LogCapture log(beltra::log::Level::Info);
  const std::uint64_t steps = step_counter.load();
  SeparationResult result = sep.separate(running(), listener);
  EXPECT_EQ(step_counter.load(), steps + 1);
  EXPECT_EQ(result.tracker.get_total_loss(), 0.0f);
  EXPECT_TRUE(log.contains("[SEP] [s:0,i:0] (S)  min_l: 0"));
}

TEST(Separator, StoppedTerminatorRunsNoIterationAndReturnsTheStart) {
  Separator sep(stacked_problem(small_instance(), k_roomy_width), quick_config(2), Xoshiro256pp::seed_from_u64(6));
  const auto before = placements(sep.problem().layout());
  const float loss = sep.tracker().get_total_loss();
  LogCapture log(beltra::log::Level::Info);
  test::RecordingListener listener;
  const std::uint64_t steps = step_counter.load();

  SeparationResult result = sep.separate(stopped(), listener);
  EXPECT_EQ(step_counter.load(), steps);
  EXPECT_EQ(placements(result.solution), before);
  EXPECT_EQ(result.tracker.get_total_loss(), loss);
  EXPECT_TRUE(listener.reports.empty());
  EXPECT_TRUE(log.contains("[SEP] separating at width: 20.000 and loss: "));
  EXPECT_TRUE(log.contains("[SEP] finished, evals/s: 0 K, evals/move: NaN, moves/s: 0, iter/s: 0, #workers: 2, total "));
}

TEST(Separator, UnseparableLayoutComesBackAsTheLeastOverlappingOne) {
  // Far less strip area than item area: no feasible layout exists.
  SeparatorConfig config = quick_config(2);
  config.iter_no_imprv_limit = 10;
  config.strike_limit = 2;
  Separator sep(stacked_problem(small_instance(), 4.0f), config, Xoshiro256pp::seed_from_u64(8));
  const float initial_loss = sep.tracker().get_total_loss();
  test::RecordingListener listener;

  SeparationResult result = sep.separate(running(), listener);
  const float loss = result.tracker.get_total_loss();
  EXPECT_GT(loss, 0.0f);
  EXPECT_LE(loss, initial_loss);
  EXPECT_FALSE(feasible_by_engine(result.solution));
  // The master holds it and the tracker copy describes it.
  EXPECT_EQ(placements(sep.problem().layout()), placements(result.solution));
  EXPECT_FLOAT_EQ(CollisionTracker(sep.problem().layout()).get_total_loss(), loss);
  // Every report is a new lowest loss during the separation.
  for (const auto& r : listener.reports) EXPECT_EQ(r.kind, ReportKind::ExplImproving);
}

TEST(Separator, AStrikeThatHasBegunRunsToItsEnd) {
  SeparatorConfig config = quick_config(2);
  config.iter_no_imprv_limit = 10;
  config.strike_limit = 3;
  Separator sep(stacked_problem(small_instance(), 4.0f), config, Xoshiro256pp::seed_from_u64(8));
  NullListener listener;
  test::EnvGuard env("ORVIK_KROKY_NA_S", "1");
  Terminator terminator = Terminator::unregistered();
  terminator.new_timeout(Duration::from_secs(1));  // step limit: one iteration from now
  const std::uint64_t steps = step_counter.load();

  const SeparationResult result = sep.separate(terminator, listener);
  // The limit is passed after the first iteration, but the terminator is asked again only at the
  // next strike start.
  EXPECT_GE(step_counter.load() - steps, config.iter_no_imprv_limit);
  EXPECT_GT(result.tracker.get_total_loss(), 0.0f);
  EXPECT_TRUE(terminator.should_stop());
}

TEST(Separator, TwoPercentRuleDecidesCountResetsAndStrikes) {
  // The same rule, once against the strike's best loss so far (does a new lowest loss restart
  // the count of iterations without improvement?) and once against the strike's starting loss
  // (does the strike count towards the limit?). Exactly 98 % is not significant.
  struct Case {
    const char* name;
    float loss;
    float reference;
    bool significant;
  };
  const float m = 10.0f;
  const float big = 1234.5f;
  const Case cases[] = {
      {"3 % lower", 0.97f * m, m, true},
      {"just below 98 %", std::nextafter(0.98f * m, 0.0f), m, true},
      {"exactly 98 %", 0.98f * m, m, false},
      {"exactly 98 % of a large loss", 0.98f * big, big, false},
      {"just below 98 % of a large loss", std::nextafter(0.98f * big, 0.0f), big, true},
      {"1 % lower", 0.99f * m, m, false},
      {"1.9 % lower", 0.981f * m, m, false},
      {"unchanged", m, m, false},
      {"higher", 1.5f * m, m, false},
      {"to zero", 0.0f, m, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resets_no_improvement_count(c.loss, c.reference), c.significant);
    EXPECT_EQ(strike_unsuccessful(c.loss, c.reference), !c.significant);
  }
}

TEST(Separator, PhaseConfigurations) {
  struct Case {
    const char* name;
    SeparatorConfig config;
    beltra::log::Level level;
    std::uint64_t iter_no_imprv_limit, strike_limit;
  };
  for (const Case& c : {Case{"exploration", SeparatorConfig::exploration(5), beltra::log::Level::Info, 200, 3},
                        Case{"compression", SeparatorConfig::compression(5), beltra::log::Level::Debug, 100, 5}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.config.log_level, c.level);
    EXPECT_EQ(c.config.iter_no_imprv_limit, c.iter_no_imprv_limit);
    EXPECT_EQ(c.config.strike_limit, c.strike_limit);
    EXPECT_EQ(c.config.n_workers, 5u);
    EXPECT_EQ(c.config.sample_config.n_container_samples, 50u);
    EXPECT_EQ(c.config.sample_config.n_focussed_samples, 25u);
    EXPECT_EQ(c.config.sample_config.n_coord_descents, 3u);
  }
}

// The separator's DEBUG progress lines of one separation, strike by strike.
struct StrikeLog {
  std::uint64_t s;
  std::string init_loss;
  std::vector<bool> improved;  // per iteration: a new lowest loss
  std::string min_loss_after;  // the lowest loss when the strike ended
};

std::vector<StrikeLog> parse_strikes(const std::vector<std::string>& lines, std::string& start_loss) {
  const std::string prefix = "orvik::optimizer::separator | [SEP] ";
  std::vector<StrikeLog> strikes;
  std::string min_loss;
  for (const std::string& line : lines) {
    if (line.rfind(prefix, 0) != 0) continue;
    const std::string msg = line.substr(prefix.size());
    if (msg.rfind("separating at width: ", 0) == 0) {
      const std::string key = "and loss: ";
      start_loss = msg.substr(msg.find(key) + key.size());
      start_loss.pop_back();  // the trailing blank
      min_loss = start_loss;
    } else if (msg.find("]     init_l: ") != std::string::npos) {
      StrikeLog strike;
      strike.s = std::stoull(msg.substr(3));
      strike.init_loss = msg.substr(msg.find("init_l: ") + 8);
      strike.min_loss_after = min_loss;
      strikes.push_back(strike);
    } else if (msg.find("] ( ) l: ") != std::string::npos) {
      strikes.back().improved.push_back(false);
    } else if (msg.find("] (*) min_l: ") != std::string::npos) {
      strikes.back().improved.back() = true;
      min_loss = msg.substr(msg.find("min_l: ") + 7);
      strikes.back().min_loss_after = min_loss;
    }
  }
  return strikes;
}

// Two 6 x 6 squares in a 8 x 10 strip: they always overlap, and hardly any move helps.
beltra::Problem squares_that_cannot_part() {
  return test::two_squares(6, 8.0f, {3.0f, 5.0f}, {5.0f, 5.0f});
}

TEST(Separator, StrikesEndAfterTheLimitsAndRestartFromTheBest) {
  // Layouts that cannot be separated: every strike ends by the limit of iterations without a
  // significant improvement, and the separation by the strike limit.
  SeparatorConfig short_strikes = SeparatorConfig::exploration(1);
  short_strikes.iter_no_imprv_limit = 10;
  short_strikes.strike_limit = 4;
  struct Case {
    const char* name;
    beltra::Problem (*problem)();
    SeparatorConfig config;
  };
  const Case cases[] = {
      {"stuck squares, exploration", squares_that_cannot_part, SeparatorConfig::exploration(1)},
      {"stuck squares, compression", squares_that_cannot_part, SeparatorConfig::compression(1)},
      // Losses fall over several strikes here.
      {"stacked pieces in a narrow strip, short strikes",
       [] { return stacked_problem(small_instance(), 4.0f); }, short_strikes},
  };
  bool strike_without_improvement = false;
  bool small_improvement_carried = false;
  bool restart_after_unsuccessful = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SeparatorConfig& config = c.config;
    Separator sep(c.problem(), config, Xoshiro256pp::seed_from_u64(12));
    NullListener listener;
    LogCapture log(beltra::log::Level::Debug);
    const std::uint64_t steps = step_counter.load();

    const SeparationResult result = sep.separate(running(), listener);

    std::string start_loss;
    const std::vector<StrikeLog> strikes = parse_strikes(log.lines(), start_loss);
    ASSERT_FALSE(strikes.empty());
    std::uint64_t iterations = 0;
    std::string min_loss = start_loss;
    for (std::size_t k = 0; k < strikes.size(); ++k) {
      SCOPED_TRACE(k);
      const StrikeLog& strike = strikes[k];
      iterations += strike.improved.size();
      // Every strike starts from the best layout so far.
      EXPECT_EQ(strike.init_loss, min_loss);
      min_loss = strike.min_loss_after;
      // It ends with `iter_no_imprv_limit` iterations without a significant improvement since
      // the last one that was: exactly that many when it improved nothing.
      std::uint64_t without = 0;
      std::uint64_t trailing = 0;
      for (bool improved : strike.improved) {
        without += !improved;
        trailing = improved ? 0 : trailing + 1;
      }
      EXPECT_GE(without, config.iter_no_imprv_limit);
      EXPECT_LE(trailing, config.iter_no_imprv_limit);
      // Fewer at the end: an improvement of at most 2 % neither restarted nor advanced the count.
      small_improvement_carried |= trailing < config.iter_no_imprv_limit;
      ASSERT_FALSE(strike.improved.empty());
      EXPECT_FALSE(strike.improved.back());
      if (without == strike.improved.size()) {
        strike_without_improvement = true;
        EXPECT_EQ(strike.improved.size(), config.iter_no_imprv_limit);
      }
      // The strike count rises after a strike that did not bring the best loss 2 % below its
      // start and restarts after one that did (the logged losses have three digits, so only
      // clear cases are told apart).
      EXPECT_LT(strike.s, config.strike_limit);
      if (k + 1 < strikes.size()) {
        const std::uint64_t next = strikes[k + 1].s;
        const double share = test::compact_value(strike.min_loss_after) / test::compact_value(strike.init_loss);
        if (share < 0.97) {
          restart_after_unsuccessful |= strike.s > 0;
          EXPECT_EQ(next, 0u);
        } else if (share > 0.99) {
          EXPECT_EQ(next, strike.s + 1);
        } else {
          EXPECT_TRUE(next == strike.s + 1 || next == 0) << next;
        }
      }
    }
    EXPECT_EQ(strikes.back().s, config.strike_limit - 1);
    EXPECT_EQ(step_counter.load() - steps, iterations);

    // The last strike's rollback: the master has the best layout's losses and keeps the weights
    // it learnt (not reset to 1).
    EXPECT_GT(result.tracker.get_total_loss(), 0.0f);
    EXPECT_EQ(placements(sep.problem().layout()), placements(result.solution));
    const auto& pairs = sep.tracker().pair_collisions().data();
    const auto& best_pairs = result.tracker.pair_collisions().data();
    ASSERT_EQ(pairs.size(), best_pairs.size());
    bool weights_kept = false;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
      EXPECT_EQ(pairs[k].loss, best_pairs[k].loss);
      weights_kept |= pairs[k].weight > 1.0f;
    }
    for (std::size_t k = 0; k < sep.tracker().container_collisions().size(); ++k)
      EXPECT_EQ(sep.tracker().container_collisions()[k].loss, result.tracker.container_collisions()[k].loss);
    EXPECT_TRUE(weights_kept);
  }
  // Else the exact count, the carried count and the restart above were never checked.
  EXPECT_TRUE(strike_without_improvement);
  EXPECT_TRUE(small_improvement_carried);
  EXPECT_TRUE(restart_after_unsuccessful);
}

TEST(Separator, EqualWeightedLossesKeepTheLowerWorker) {
  // Two overlapping squares in a roomy strip: every worker separates them in its first pass,
  // each in its own way, so all workers tie at weighted loss 0 with different layouts.
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    Separator sep(test::two_squares(2, 20.0f, {10.0f, 5.0f}, {10.5f, 5.0f}), quick_config(3),
                  Xoshiro256pp::seed_from_u64(seed));
    NullListener listener;
    const std::uint64_t steps = step_counter.load();

    const SeparationResult result = sep.separate(running(), listener);
    ASSERT_EQ(step_counter.load() - steps, 1u);
    ASSERT_EQ(result.tracker.get_total_loss(), 0.0f);
    const auto& workers = sep.workers();
    // The adopted worker's tracker changes places with the master's, so each worker's layout is
    // measured afresh.
    for (const SeparatorWorker& w : workers)
      ASSERT_EQ(CollisionTracker(w.problem.layout()).get_total_loss(), 0.0f);
    const auto first = placements(workers[0].problem.layout());
    ASSERT_TRUE(placements(workers[1].problem.layout()) != first || placements(workers[2].problem.layout()) != first);
    EXPECT_EQ(placements(sep.problem().layout()), first);
    EXPECT_EQ(placements(result.solution), first);
  }
}

TEST(SeparatorDeathTest, NoWorkersStops) {
  EXPECT_DEATH(Separator(stacked_problem(small_instance(), k_roomy_width), quick_config(0),
                         Xoshiro256pp::seed_from_u64(1)),
               "the separator needs at least one worker");
}

// The same seed gives the same run, whatever the thread scheduling.
TEST(Separator, SameSeedGivesTheSameLayoutWithOneAndFourWorkers) {
  for (std::uint64_t n_workers : {1u, 4u}) {
    SCOPED_TRACE(n_workers);
    std::vector<std::vector<test::PlacementRecord>> finals;
    std::vector<std::uint64_t> iterations;
    for (int run = 0; run < 2; ++run) {
      // Tight enough for tens of iterations, with strikes and weight updates.
      Separator sep(stacked_problem(small_instance(), 8.0f), quick_config(n_workers), Xoshiro256pp::seed_from_u64(42));
      NullListener listener;
      const std::uint64_t steps = step_counter.load();
      sep.separate(running(), listener);
      ASSERT_TRUE(sep.change_strip_width(7.6f, std::nullopt).ok());
      SeparationResult result = sep.separate(running(), listener);
      finals.push_back(placements(result.solution));
      iterations.push_back(step_counter.load() - steps);
    }
    EXPECT_EQ(finals[0], finals[1]);
    EXPECT_EQ(iterations[0], iterations[1]);
  }
}

}  // namespace
}  // namespace orvik
