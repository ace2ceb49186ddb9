/*
 * Checks how parsed options become a run configuration. resolve_time_limits turns the global or
 * phase limits into two durations, and resolve_run_config adds early termination, worker count and
 * seed. Both log what they choose, so the tests install a LogCapture before the call and compare
 * the lines in order. The seed source is passed in as a function, which lets a test count the
 * draws or forbid them.
 */
#include "orvik/cli/cli.hpp"

#include <gtest/gtest.h>

// Test cases name only the fields they set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "log_capture.hpp"

namespace orvik {
namespace {

using testing::LogCapture;

// The shares are 0.8 and 0.2 as floats, widened to double before multiplying, which leaves a few
// nanoseconds over. 0.8f is about 0.8000000119, so 10 seconds give 8.000000119 seconds, or {8,
// 119}. The nanoseconds are rounded to nearest: for 600 seconds, 7152.56 becomes 7153.
TEST(TimeLimits, GlobalLimitIsSplitWithWidenedSinglePrecisionShares) {
  const struct {
    std::uint64_t global;
    Duration exploration;
    Duration compression;
  } cases[] = {
      {10, {8, 119}, {2, 30}},
      {100, {80, 1192}, {20, 298}},
      {600, {480, 7153}, {120, 1788}},
      {3600, {2880, 42915}, {720, 10729}},
      {0, {0, 0}, {0, 0}},
  };
  for (const auto& c : cases) {
    const auto limits = resolve_time_limits(MainCli{.input = "x", .global_time = c.global});
    ASSERT_TRUE(limits.ok());
    EXPECT_EQ(limits->exploration, c.exploration) << c.global;
    EXPECT_EQ(limits->compression, c.compression) << c.global;
  }
  // The largest accepted value still fits.
  const TimeLimits max = split_global_time(18446744073709551615ULL);
  // About 0.8 times 1.8447e19 is 1.4757e19, so a result above 1.4e19 shows that the seconds did
  // not wrap around.
  EXPECT_GT(max.exploration.secs, 14'000'000'000'000'000'000ULL);
}

TEST(TimeLimits, ExplicitPhaseLimitsAreExactAndNoneDefaultsTo600) {
  // Phase limits are taken as whole seconds and do not pass through the float shares, so no
  // nanoseconds are left over.
  const auto explicit_limits = resolve_time_limits(MainCli{.input = "x", .exploration = 60, .compression = 30});
  ASSERT_TRUE(explicit_limits.ok());
  EXPECT_EQ(*explicit_limits, (TimeLimits{{60, 0}, {30, 0}}));

  LogCapture log;
  // With no limit given, the result equals that of a global limit of 600 seconds, and a warning
  // says so.
  const auto defaults = resolve_time_limits(MainCli{.input = "x"});
  ASSERT_TRUE(defaults.ok());
  EXPECT_EQ(*defaults, (TimeLimits{{480, 7153}, {120, 1788}}));
  EXPECT_EQ(log.lines(), std::vector<std::string>{"WARN orvik::cli: [MAIN] no time limit specified"});
}

TEST(TimeLimits, PatternsThatTheParserRefusesAreInternalErrors) {
  // The command line parser refuses these combinations, so the function is called directly to show
  // that it returns an error instead of picking one of the limits.
  for (const MainCli& cli : {MainCli{.input = "x", .global_time = 1, .exploration = 2, .compression = 3},
                             MainCli{.input = "x", .exploration = 2}, MainCli{.input = "x", .compression = 3}}) {
    const auto limits = resolve_time_limits(cli);
    ASSERT_FALSE(limits.ok());
    EXPECT_NE(limits.error().message().find("should have refused"), std::string::npos);
  }
}

TEST(RunConfig, DefaultsWithAFreshSeed) {
  LogCapture log;
  int draws = 0;
  const auto config = resolve_run_config(MainCli{.input = "x"}, [&] {
    ++draws;
    return std::uint64_t{987654321};
  });
  ASSERT_TRUE(config.ok());
  // With no seed on the command line the source is asked exactly once, and the value drawn must be
  // the one stored and logged.
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(*config, (RunConfig{.exploration_time = {480, 7153},
                                .compression_time = {120, 1788},
                                .early_termination = false,
                                .max_consecutive_failed_attempts = std::nullopt,
                                .shrink_decay = 0.0f,
                                .n_workers = 3,
                                .seed = 987654321}));
  // The log prints whole seconds, so {480, 7153} appears as 480s.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "WARN orvik::cli: [MAIN] no time limit specified",
                             "INFO orvik::cli: [MAIN] configured to explore for 480s and compress for 120s",
                             "WARN orvik::cli: [MAIN] no seed provided, using: 987654321",
                         }));
}

TEST(RunConfig, EveryOptionWithItsLogLinesInOrder) {
  LogCapture log;
  const auto config = resolve_run_config(
      MainCli{.input = "x", .global_time = 100, .early_termination = true, .rng_seed = 42, .workers = 8},
      []() -> std::uint64_t { ADD_FAILURE() << "a given seed must not draw a fresh one"; return 0; });
  ASSERT_TRUE(config.ok());
  // Early termination sets both the limit of 10 failed attempts and the decay of 0.9; without it
  // they are nullopt and 0.
  EXPECT_EQ(*config, (RunConfig{.exploration_time = {80, 1192},
                                .compression_time = {20, 298},
                                .early_termination = true,
                                .max_consecutive_failed_attempts = 10,
                                .shrink_decay = 0.9f,
                                .n_workers = 8,
                                .seed = 42}));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "WARN orvik::cli: [MAIN] early termination enabled!",
                             "WARN orvik::args: [MAIN] overriding RNG seed: 42",
                             "WARN orvik::args: [MAIN] overriding separator worker count: 8",
                             "INFO orvik::cli: [MAIN] configured to explore for 80s and compress for 20s",
                             "INFO orvik::cli: [MAIN] using seed: 42",
                         }));
}

TEST(RunConfig, OsSeedsDiffer) {
  // Two 64-bit draws from the OS source coincide with negligible probability.
  EXPECT_NE(os_random_seed(), os_random_seed());
}

}  // namespace
}  // namespace orvik
