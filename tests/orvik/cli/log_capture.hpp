/*
 * The constructor installs a log sink that holds `this`, so copying is deleted; the destructor
 * clears the sink before the lines and their mutex go away.
 */
#pragma once
// Collects the log lines of a test as "LEVEL target: message".
#include <mutex>
#include <string>
#include <vector>

#include "beltra/log/log.hpp"

namespace orvik::testing {

class LogCapture {
 public:
  LogCapture() {
    beltra::log::set_sink([this](beltra::log::Level level, std::string_view target, std::string_view message) {
      std::lock_guard lock(mutex_);
      lines_.push_back(std::string(beltra::log::level_name(level)) + " " + std::string(target) + ": " +
                       std::string(message));
    });
  }
  ~LogCapture() { beltra::log::set_sink({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Copies under the lock, so other threads may still be logging meanwhile.
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace orvik::testing
