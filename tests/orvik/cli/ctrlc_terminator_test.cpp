#include "orvik/cli/ctrlc_terminator.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <thread>

#include "log_capture.hpp"

namespace orvik {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

TEST(StepBudget, FromTheSetValue) {
  const struct {
    std::string_view value;
    Duration limit;
    std::optional<std::uint64_t> budget;
  } cases[] = {
      {"  250  ", {48, 0}, 12000},
      {"\t250\n", {48, 0}, 12000},
      {"\xc2\xa0" "250" "\xe3\x80\x80", {48, 0}, 12000},  // Unicode white space
      {"3", {1, 500'000'000}, 5},                         // ceil(4.5)
      {"+2.5e1", {2, 0}, 50},
      {"1e-3", {10, 0}, 1},                               // ceil(0.01)
      {"250", {0, 0}, 0},                                 // zero limit: zero budget
      {"inf", {1, 0}, kMax},
      {"1e400", {1, 0}, kMax},                            // parses as infinity
      {"1e300", {1, 0}, kMax},                            // saturates
      {"abc", {48, 0}, std::nullopt},
      {"", {48, 0}, std::nullopt},
      {"2 50", {48, 0}, std::nullopt},
      {"0", {48, 0}, std::nullopt},
      {"-5", {48, 0}, std::nullopt},
      {"NaN", {48, 0}, std::nullopt},
      {"nan(1)", {48, 0}, std::nullopt},
      {"1e-400", {48, 0}, std::nullopt},                  // underflows to 0
      {"0x10", {48, 0}, std::nullopt},
      {"++1", {48, 0}, std::nullopt},
      {"25\xff", {48, 0}, std::nullopt},                  // not valid Unicode
  };
  for (const auto& c : cases) EXPECT_EQ(step_budget_from_text(c.value, c.limit), c.budget) << c.value;
}

TEST(StepBudget, ReadsTheEnvironment) {
  ::unsetenv("ORVIK_KROKY_NA_S");
  EXPECT_EQ(step_budget_from_env({48, 0}), std::nullopt);
  ::setenv("ORVIK_KROKY_NA_S", " 250 ", 1);
  EXPECT_EQ(step_budget_from_env({48, 0}), 12000u);
  ::unsetenv("ORVIK_KROKY_NA_S");
}

TEST(Terminator, DeadlineAndFlag) {
  ::unsetenv("ORVIK_KROKY_NA_S");
  Terminator t = Terminator::unregistered();
  EXPECT_FALSE(t.should_stop());  // nothing set yet

  t.new_timeout({3600, 0});
  EXPECT_FALSE(t.step_limit());
  EXPECT_FALSE(t.should_stop());
  t.ctrlc_flag()->store(true);
  EXPECT_TRUE(t.should_stop());
  EXPECT_TRUE(t.should_stop());  // the flag stays set

  // A new phase clears an earlier Ctrl-C; a zero limit stops once the clock has moved on.
  t.new_timeout({0, 0});
  EXPECT_FALSE(t.ctrlc_flag()->load());
  std::this_thread::sleep_for(std::chrono::microseconds(10));
  EXPECT_TRUE(t.should_stop());
}

TEST(Terminator, StepLimitReplacesTheClock) {
  ::setenv("ORVIK_KROKY_NA_S", "1e9", 1);
  step_counter.store(500);
  Terminator t = Terminator::unregistered();
  t.new_timeout({0, 1000});  // 1 us: 1000 steps
  ASSERT_EQ(t.step_limit(), 1500u);
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(t.should_stop());  // the passed deadline does not count
  step_counter.fetch_add(999);
  EXPECT_FALSE(t.should_stop());
  step_counter.fetch_add(1);
  EXPECT_TRUE(t.should_stop());

  // A zero budget stops at the first test; Ctrl-C stops in step mode too.
  t.new_timeout({0, 0});
  EXPECT_EQ(t.step_limit(), step_counter.load());
  EXPECT_TRUE(t.should_stop());
  t.new_timeout({3600, 0});
  EXPECT_FALSE(t.should_stop());
  t.ctrlc_flag()->store(true);
  EXPECT_TRUE(t.should_stop());

  // A budget beyond the counter's range saturates.
  ::setenv("ORVIK_KROKY_NA_S", "inf", 1);
  t.new_timeout({1, 0});
  EXPECT_EQ(t.step_limit(), kMax);

  ::unsetenv("ORVIK_KROKY_NA_S");
  t.new_timeout({1, 0});
  EXPECT_FALSE(t.step_limit());
  step_counter.store(0);
}

TEST(TerminatorDeathTest, UnrepresentableDeadlineStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Terminator t = Terminator::unregistered();
  EXPECT_DEATH(t.new_timeout({kMax, 0}), "overflow when adding duration to instant");
}

TEST(TerminatorDeathTest, RegistersOncePerProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Terminator::create();
        Terminator::create();
      },
      "Error setting Ctrl-C handler");
}

// With the "ctrl-c" thread held inside its log call, further signals queue up to 255 events and
// the rest are dropped; releasing the thread then logs each queued event once.
TEST(TerminatorDeathTest, AtMost255EventsWaitForTheThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::mutex gate;
        gate.lock();
        std::atomic<bool> entered{false};
        std::atomic<int> lines{0};
        beltra::log::set_sink([&](beltra::log::Level, std::string_view, std::string_view) {
          entered = true;
          std::lock_guard hold(gate);
          ++lines;
        });
        Terminator t = Terminator::create();
        std::raise(SIGINT);
        while (!entered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (int i = 0; i < 300; ++i) std::raise(SIGINT);
        gate.unlock();
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (lines < 256 && std::chrono::steady_clock::now() < give_up) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // no line beyond the limit
        std::fprintf(stderr, "lines: %d flag: %d\n", lines.load(), t.should_stop() ? 1 : 0);
        std::fflush(stderr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "lines: 256 flag: 1");
}

// Real signals: each one wakes the "ctrl-c" thread, which logs and sets the flag.
TEST(Terminator, CtrlCWakesTheThreadOncePerSignal) {
  testing::LogCapture log;
  Terminator t = Terminator::create();
  t.new_timeout({3600, 0});
  ASSERT_FALSE(t.should_stop());

  std::raise(SIGINT);
  std::raise(SIGINT);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (log.lines().size() < 2 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const std::vector<std::string> expected(2, "WARN orvik::cli::ctrlc_terminator:  terminating...");
  EXPECT_EQ(log.lines(), expected);
  EXPECT_TRUE(t.should_stop());

  // The next phase starts with the flag cleared.
  t.new_timeout({3600, 0});
  EXPECT_FALSE(t.should_stop());
}

}  // namespace
}  // namespace orvik
