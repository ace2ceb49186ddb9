/*
 * Keeps the process-wide logging state: the level limit, the sink and the thread names. The level
 * is tested by the macros before they format a message, not by dispatch. One mutex guards the
 * sink, both while it is replaced and while it runs.
 */
#include "beltra/log/log.hpp"

#include <mutex>
#include <optional>
#include <thread>

namespace beltra::log {

std::atomic<int> g_max_level{static_cast<int>(Level::Info)};

namespace {

std::mutex& sink_mutex() {
  static std::mutex m;
  return m;
}

Sink& sink() {
  static Sink s;
  return s;
}

std::atomic<bool> g_main_known{false};
std::thread::id g_main_id;
thread_local std::optional<std::string> t_name;

}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
  }
  return "?";
}

Level max_level() { return static_cast<Level>(g_max_level.load(std::memory_order_relaxed)); }

void set_max_level(Level level) { g_max_level.store(static_cast<int>(level), std::memory_order_relaxed); }

void set_sink(Sink s) {
  std::lock_guard lock(sink_mutex());
  sink() = std::move(s);
}

void dispatch(Level level, std::string_view target, std::string_view message) {
  std::lock_guard lock(sink_mutex());
  // The sink runs with the non-recursive mutex held, so it must not log or call set_sink itself.
  if (sink()) sink()(level, target, message);
}

void mark_main_thread() {
  // The id is written before the release store, so a thread that sees the flag as true also sees
  // the id.
  g_main_id = std::this_thread::get_id();
  g_main_known.store(true, std::memory_order_release);
}

void set_thread_name(std::string name) { t_name = std::move(name); }

std::string current_thread_name() {
  if (t_name) return *t_name;
  if (g_main_known.load(std::memory_order_acquire) && std::this_thread::get_id() == g_main_id) return "main";
  return "-";
}

}  // namespace beltra::log
