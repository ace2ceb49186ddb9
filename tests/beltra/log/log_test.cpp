/*
 * Checks that log macros reach an installed sink, that levels beyond the maximum leave their
 * arguments unevaluated, and that a thread's name belongs to that thread.
 */
#include "beltra/log/log.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

struct Captured {
  beltra::log::Level level;
  std::string target;
  std::string message;
};

TEST(LogFrontEnd, DispatchesUpToMaxLevelAndSkipsFormattingBeyond) {
  std::vector<Captured> lines;
  beltra::log::set_sink([&](beltra::log::Level l, std::string_view t, std::string_view m) {
    lines.push_back({l, std::string(t), std::string(m)});
  });
  int evaluated = 0;
  // Counts how often a macro evaluates its arguments: the info line brings the count to 1, and the
  // debug and trace lines must leave it there.
  auto costly = [&] { ++evaluated; return 42; };
  LOG_INFO("beltra::test", "value {}", costly());
  LOG_DEBUG("beltra::test", "value {}", costly());
  LOG_TRACE("beltra::test", "value {}", costly());
  // The sink holds a reference to lines, so it is cleared before the test's locals go out of
  // scope.
  beltra::log::set_sink({});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].target, "beltra::test");
  EXPECT_EQ(lines[0].message, "value 42");
  EXPECT_EQ(evaluated, 1);
}

TEST(LogFrontEnd, ThreadNames) {
  beltra::log::mark_main_thread();
  EXPECT_EQ(beltra::log::current_thread_name(), "main");
  std::string unnamed, named;
  std::thread([&] { unnamed = beltra::log::current_thread_name(); }).join();
  std::thread([&] {
    beltra::log::set_thread_name("ctrl-c");
    named = beltra::log::current_thread_name();
  }).join();
  EXPECT_EQ(unnamed, "-");
  EXPECT_EQ(named, "ctrl-c");
}

}  // namespace
