#pragma once
// The program's log lines: the prefix format, the start instant and the two outputs (standard
// output and the log file).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "beltra/log/log.hpp"
#include "beltra/util/error.hpp"

namespace orvik {

// The process-wide start instant: fixed by the first call (the first formatted log line) and
// never changed. Log lines and exported run times count from it.
std::chrono::steady_clock::time_point start_instant();

// Whole seconds elapsed since the start instant (0 if the clock reads earlier).
std::uint64_t elapsed_whole_secs();

// "[LEVEL] [hh:mm:ss] <thread>" padded with blanks to 25 characters, then the message. Hours
// are not wrapped at 24; a prefix of 25 characters or more is neither cut nor padded.
std::string format_log_line(beltra::log::Level level, std::string_view message, std::string_view thread,
                            std::uint64_t elapsed_secs);
// The same with the time elapsed since the start instant.
std::string format_log_line(beltra::log::Level level, std::string_view message, std::string_view thread);

// The current system time as an RFC 3339 UTC time stamp, e.g. "2024-05-01T12:34:56.123456Z".
std::string rfc3339_now();

// Maximum level INFO; every line, followed by "\n", to standard output and then to the file at
// `log_path` (opened for appending, created when missing). Fails with the system's message when
// the file cannot be opened.
beltra::Status setup_logger(const std::filesystem::path& log_path);

}  // namespace orvik
