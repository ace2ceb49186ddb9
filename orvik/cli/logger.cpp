/*
 * Builds each log line from level, elapsed time and thread name, and sends it first to standard
 * output and then to the log file. setup_logger opens the file and installs a sink that does both
 * for every message it receives. Elapsed times count from one instant, fixed when start_instant
 * first runs. The sink shares ownership of the open file, so the descriptor lives as long as the
 * sink does.
 */
#include "orvik/cli/logger.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

namespace orvik {

namespace {

constexpr std::size_t kPrefixWidth = 25;

// Writes all of `data`; errors are ignored (a log line has nowhere else to go).
void write_all(int fd, std::string_view data) {
  // write may accept only part of the data, so the rest is offered again until nothing is left.
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Owns the descriptor and closes it once; a copy would close it a second time, hence the deleted
// copy operations.
class LogFile {
 public:
  explicit LogFile(int fd) : fd_(fd) {}
  ~LogFile() { ::close(fd_); }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::chrono::steady_clock::time_point start_instant() {
  static const auto start = std::chrono::steady_clock::now();
  return start;
}

std::uint64_t elapsed_whole_secs() {
  // Read before `now`, so the very first call, which fixes the start, yields 0 seconds.
  const auto start = start_instant();
  const auto now = std::chrono::steady_clock::now();
  if (now < start) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now - start).count());
}

std::string format_log_line(beltra::log::Level level, std::string_view message, std::string_view thread,
                            std::uint64_t elapsed_secs) {
  // For example 90061 s is shown as 25:01:01.
  const std::string prefix = fmt::format("[{}] [{:0>2}:{:0>2}:{:0>2}] <{}>", beltra::log::level_name(level),
                                         elapsed_secs / 3600, elapsed_secs / 60 % 60, elapsed_secs % 60, thread);
  // A four-letter level with thread "ctrl-c" makes 6 + 1 + 10 + 1 + 8 = 26 characters, so the
  // message follows without a gap.
  return fmt::format("{:<{}}{}", prefix, kPrefixWidth, message);
}

std::string format_log_line(beltra::log::Level level, std::string_view message, std::string_view thread) {
  return format_log_line(level, message, thread, elapsed_whole_secs());
}

std::string rfc3339_now() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  ::gmtime_r(&ts.tv_sec, &tm);
  // tm counts years from 1900 and months from 0. Nanoseconds are cut, not rounded, to
  // microseconds.
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour, tm.tm_min, tm.tm_sec, ts.tv_nsec / 1000);
}

beltra::Status setup_logger(const std::filesystem::path& log_path) {
  const int fd = ::open(log_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return beltra::Error(std::strerror(errno));
  // Held by shared_ptr because LogFile cannot be copied, while the sink capturing it can then be.
  auto file = std::make_shared<LogFile>(fd);
  beltra::log::set_max_level(beltra::log::Level::Info);
  beltra::log::set_sink([file](beltra::log::Level level, std::string_view, std::string_view message) {
    std::string line = format_log_line(level, message, beltra::log::current_thread_name());
    line += '\n';
    // Standard output goes through stdio so that lines and other console output stay in order.
    std::fwrite(line.data(), 1, line.size(), stdout);
    // Flushed per line, so output appears at once even when stdout is a pipe.
    std::fflush(stdout);
    write_all(file->fd(), line);
  });
  return beltra::ok_status();
}

}  // namespace orvik
