/*
 * Decides when an optimisation phase must stop and brings Ctrl-C safely into that decision. A
 * signal handler may not log, so it only counts the event and posts a semaphore; a detached thread
 * wakes, logs and sets a flag shared with the Terminator. new_timeout opens a phase by clearing
 * the flag and fixing the limits, and should_stop is then polled against them. A step limit takes
 * the place of the deadline, while the flag counts in both cases.
 */
#include "orvik/cli/ctrlc_terminator.hpp"

#include <pthread.h>
#include <semaphore.h>
#include <signal.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>

#include "beltra/log/log.hpp"
#include "beltra/util/invariant.hpp"
#include "orvik/util/utf8.hpp"

namespace orvik {

// new_timeout does not reset this; it adds the count reached so far to the budget, so step limits
// are absolute values.
std::atomic<std::uint64_t> step_counter{0};

namespace {

constexpr int kMaxPending = 255;

// Signalling state, shared with the signal handler.
sem_t g_ctrlc_sem;
// Posts the thread has not yet taken. The handler raises it before posting and the thread lowers
// it after waking, so it does not drop below zero.
std::atomic<int> g_pending{0};
// Set by the first create() and not cleared again.
std::atomic<bool> g_registered{false};

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free counter");

[[noreturn]] void fail_setup() { beltra::invariant_failure("Error setting Ctrl-C handler"); }

// Parses a decimal float as the standard syntax does: optional sign, digits with an optional
// point and exponent, or "inf", "infinity", "nan" in any case. The whole text must be used.
std::optional<double> parse_f64(std::string_view text) {
  // from_chars refuses a leading "+", so it is removed here. The second test refuses "+-5", which
  // would otherwise pass as -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  if (res.ptr != text.data() + text.size()) return std::nullopt;
  if (res.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value unset on overflow or underflow; strtod saturates instead.
    const std::string copy(text);
    // For example "1e400" becomes infinity, which step_budget_from_text later saturates.
    return std::strtod(copy.c_str(), nullptr);
  }
  if (res.ec != std::errc()) return std::nullopt;
  // from_chars also takes "nan(chars)", which the standard syntax does not.
  if (std::isnan(value) && text.find('(') != std::string_view::npos) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::uint64_t> step_budget_from_text(std::string_view value, Duration time_limit) {
  if (find_invalid_utf8(value)) return std::nullopt;
  const auto steps_per_sec = parse_f64(trim_unicode_white_space(value));
  // Written as a negated comparison so that NaN is refused along with zero and negative values.
  if (!steps_per_sec || !(*steps_per_sec > 0.0)) return std::nullopt;
  // Rounded up: 1.5 s at 3 steps per second is 4.5, giving a budget of 5.
  const double budget = std::ceil(time_limit.as_secs_f64() * *steps_per_sec);
  // A zero time limit with an infinite rate gives NaN. It counts as budget 0, which makes
  // should_stop true at once.
  if (std::isnan(budget) || budget <= 0.0) return 0;
  // The bound is 2^64; converting a double this large to the integer type would be undefined.
  if (budget >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(budget);
}

std::optional<std::uint64_t> step_budget_from_env(Duration time_limit) {
  const char* value = std::getenv("ORVIK_KROKY_NA_S");
  if (value == nullptr) return std::nullopt;
  return step_budget_from_text(value, time_limit);
}

void console_ctrl_handler(int) {
  // The interrupted code may be about to read errno, and sem_post can change it.
  const int saved_errno = errno;
  int pending = g_pending.load();
  while (pending < kMaxPending) {
    // A failed exchange reloads `pending`, so the bound is tested again before the next try. At
    // 255 the signal is dropped, as the events already counted will set the flag.
    if (g_pending.compare_exchange_weak(pending, pending + 1)) {
      sem_post(&g_ctrlc_sem);
      break;
    }
  }
  errno = saved_errno;
}

void ctrlc_wait_loop(std::shared_ptr<std::atomic<bool>> flag) {
  for (;;) {
    while (sem_wait(&g_ctrlc_sem) != 0) {
      if (errno != EINTR) beltra::invariant_failure("critical system error while waiting for Ctrl-C");
    }
    g_pending.fetch_sub(1);
    LOG_WARN("orvik::cli::ctrlc_terminator", " terminating...");
    flag->exchange(true, std::memory_order_seq_cst);
  }
}

Terminator Terminator::create() {
  // The exchange lets just one caller through, even if two threads call at once.
  if (g_registered.exchange(true)) fail_setup();
  if (sem_init(&g_ctrlc_sem, 0, 0) != 0) fail_setup();
  auto flag = std::make_shared<std::atomic<bool>>(false);
  try {
    // The thread holds its own reference to the flag, which therefore stays valid after the
    // Terminator is gone.
    std::thread thread([flag] {
      beltra::log::set_thread_name("ctrl-c");
      ctrlc_wait_loop(flag);
    });
    pthread_setname_np(thread.native_handle(), "ctrl-c");
    // Never joined: the thread ends with the process.
    thread.detach();
  } catch (const std::system_error&) {
    fail_setup();
  }
  struct sigaction action {};
  // Handlers are installed last, because a signal arriving earlier would post to a semaphore that
  // is not yet initialised.
  action.sa_handler = console_ctrl_handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // Ctrl-C and the loss of the terminal (the console being closed).
  for (int signal_number : {SIGINT, SIGHUP}) {
    if (sigaction(signal_number, &action, nullptr) != 0) fail_setup();
  }
  return Terminator(std::move(flag));
}

Terminator Terminator::unregistered() { return Terminator(std::make_shared<std::atomic<bool>>(false)); }

void Terminator::new_timeout(Duration time_limit) {
  ctrlc_flag_->exchange(false, std::memory_order_seq_cst);

  const Clock::time_point now = Clock::now();
  using Rep = Clock::rep;
  constexpr Rep kMax = std::numeric_limits<Rep>::max();
  const Rep now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  const Rep room = kMax - now_ns;
  // Seconds are compared first so that the multiplication by 10^9 below cannot overflow; the
  // nanoseconds are checked after it.
  if (time_limit.secs > static_cast<std::uint64_t>(room / 1'000'000'000)) {
    beltra::invariant_failure("overflow when adding duration to instant");
  }
  const Rep limit_ns = static_cast<Rep>(time_limit.secs) * 1'000'000'000 + static_cast<Rep>(time_limit.nanos);
  if (limit_ns > room) beltra::invariant_failure("overflow when adding duration to instant");
  deadline_ = now + std::chrono::nanoseconds(limit_ns);

  if (const auto budget = step_budget_from_env(time_limit)) {
    const std::uint64_t count = step_counter.load();
    // A budget beyond the counter's range saturates: the phase then runs on Ctrl-C or its own end.
    step_limit_ = count > std::numeric_limits<std::uint64_t>::max() - *budget
                      ? std::numeric_limits<std::uint64_t>::max()
                      : count + *budget;
  } else {
    step_limit_.reset();
  }
}

bool Terminator::should_stop() const {
  // With the counter at 100 and a budget of 50, this turns true once the counter reads 150.
  if (step_limit_) {
    if (step_counter.load() >= *step_limit_) return true;
  } else if (deadline_ && Clock::now() > *deadline_) {
    return true;
  }
  return ctrlc_flag_->load();
}

}  // namespace orvik
