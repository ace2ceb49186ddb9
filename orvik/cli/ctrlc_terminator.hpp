#pragma once
// Stop tests of the optimisation phases: Ctrl-C, the phase deadline and step budgets.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "orvik/util/duration.hpp"

namespace orvik {

// Separator iterations done in this process; the clock of step budgets. Only the separator
// advances it.
extern std::atomic<std::uint64_t> step_counter;

// The step budget for a phase of length `time_limit` when ORVIK_KROKY_NA_S holds a positive
// number of steps per second: ceil(seconds x value), saturated to the 64-bit range. None when the
// variable is unset, not valid Unicode or not a positive number.
std::optional<std::uint64_t> step_budget_from_env(Duration time_limit);
// The same for a given value of the variable.
std::optional<std::uint64_t> step_budget_from_text(std::string_view value, Duration time_limit);

class Terminator {
 public:
  using Clock = std::chrono::steady_clock;

  // Installs the Ctrl-C handling: SIGINT and SIGHUP each wake the thread "ctrl-c", which logs
  // and sets the flag. Possible once per process; otherwise, or when the handler or the thread
  // cannot be set up, the program stops with "Error setting Ctrl-C handler".
  static Terminator create();
  // A terminator with its own flag and no signal handling (tools and tests).
  static Terminator unregistered();

  // Starts a phase: clears the flag, sets the deadline now + `time_limit` and, when the
  // environment gives a step budget, the step limit step_counter + budget.
  void new_timeout(Duration time_limit);

  // True when the step limit is reached (the clock is then not read), or without a step limit
  // when the deadline has passed, or when the Ctrl-C flag is set.
  bool should_stop() const;

  std::optional<std::uint64_t> step_limit() const { return step_limit_; }
  std::optional<Clock::time_point> deadline() const { return deadline_; }
  const std::shared_ptr<std::atomic<bool>>& ctrlc_flag() const { return ctrlc_flag_; }

 private:
  explicit Terminator(std::shared_ptr<std::atomic<bool>> flag) : ctrlc_flag_(std::move(flag)) {}

  std::optional<std::uint64_t> step_limit_;
  std::optional<Clock::time_point> deadline_;
  std::shared_ptr<std::atomic<bool>> ctrlc_flag_;
};

// The signal handler: counts one pending event (at most 255) and wakes the "ctrl-c" thread.
// Async-signal-safe.
void console_ctrl_handler(int signal_number);

// Body of the "ctrl-c" thread: for every pending event, logs " terminating..." and sets `flag`.
[[noreturn]] void ctrlc_wait_loop(std::shared_ptr<std::atomic<bool>> flag);

}  // namespace orvik
