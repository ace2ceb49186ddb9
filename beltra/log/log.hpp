#pragma once
// Logging front end shared by beltra and orvik.
//
// A call carries a level, a target (the module path, e.g. "orvik::optimizer::separator") and a
// message. Calls more detailed than the maximum level cost only the level test: the LOG_* macros
// do not evaluate their format arguments then. Lines go to the installed sink; without a sink
// (library use, most tests) they are dropped after the level test.
#include <fmt/format.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

namespace beltra::log {

enum class Level : int { Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE".
std::string_view level_name(Level level);

// The most detailed level that is dispatched. INFO for the whole run.
Level max_level();
void set_max_level(Level level);

inline bool enabled(Level level) {
  extern std::atomic<int> g_max_level;
  return static_cast<int>(level) <= g_max_level.load(std::memory_order_relaxed);
}

// Receives every dispatched call; called on the logging thread, serialised by the front end.
using Sink = std::function<void(Level level, std::string_view target, std::string_view message)>;

// Installs the sink (replacing any earlier one). An empty function removes it.
void set_sink(Sink sink);

// Hands one call to the sink. Thread-safe: calls are serialised, so lines never mix.
void dispatch(Level level, std::string_view target, std::string_view message);

// Thread names as the log lines show them: the name a thread gave itself, "main" for the
// thread that called mark_main_thread, "-" for any other thread.
void mark_main_thread();
void set_thread_name(std::string name);
std::string current_thread_name();

}  // namespace beltra::log

#define BELTRA_LOG(level, target, ...)                                                   \
  do {                                                                                   \
    if (::beltra::log::enabled(level))                                                   \
      ::beltra::log::dispatch(level, target, ::fmt::format(__VA_ARGS__));                \
  } while (0)

#define LOG_ERROR(target, ...) BELTRA_LOG(::beltra::log::Level::Error, target, __VA_ARGS__)
#define LOG_WARN(target, ...) BELTRA_LOG(::beltra::log::Level::Warn, target, __VA_ARGS__)
#define LOG_INFO(target, ...) BELTRA_LOG(::beltra::log::Level::Info, target, __VA_ARGS__)
#define LOG_DEBUG(target, ...) BELTRA_LOG(::beltra::log::Level::Debug, target, __VA_ARGS__)
#define LOG_TRACE(target, ...) BELTRA_LOG(::beltra::log::Level::Trace, target, __VA_ARGS__)
