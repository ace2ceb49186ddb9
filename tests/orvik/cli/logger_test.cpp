/*
 * Checks the text of a log line first with a given elapsed time, then with the time counted from
 * the start instant, and last as written to a real file by setup_logger. The file tests share a
 * fixture that gives each one its own directory. Since the sink outlives a test body, the fixture
 * resets it during teardown.
 */
#include "orvik/cli/logger.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace orvik {
namespace {

using beltra::log::Level;

// The prefix is level, time and thread, filled with blanks up to 25 characters. With 3725 seconds,
// 1 h 2 min 5 s, `[WARN] [01:02:05] <->` has 21 characters, so four blanks follow.
TEST(FormatLogLine, PadsThePrefixTo25Characters) {
  const struct {
    Level level;
    std::string_view thread;
    std::uint64_t elapsed;
    std::string_view message;
    std::string_view line;
  } cases[] = {
      // 24-character prefix: one blank follows.
      {Level::Info, "main", 0, "[EPOCH]: t", "[INFO] [00:00:00] <main> [EPOCH]: t"},
      // 25 characters: the message follows directly.
      {Level::Error, "main", 0, "boom", "[ERROR] [00:00:00] <main>boom"},
      // 26 characters: neither cut nor padded; the message brings its own blank.
      {Level::Warn, "ctrl-c", 7, " terminating...", "[WARN] [00:00:07] <ctrl-c> terminating..."},
      {Level::Warn, "-", 3725, "x", "[WARN] [01:02:05] <->    x"},
      // Hours are not wrapped at 24 and grow past two digits.
      {Level::Info, "main", 100 * 3600, "m", "[INFO] [100:00:00] <main>m"},
      {Level::Info, "main", 86399, "", "[INFO] [23:59:59] <main> "},
  };
  for (const auto& c : cases) EXPECT_EQ(format_log_line(c.level, c.message, c.thread, c.elapsed), c.line);
}

TEST(FormatLogLine, CountsFromTheStartInstant) {
  // Passing no elapsed time makes the line count from this instant; the expected 00:00:00 holds
  // while less than a second has passed.
  const auto start = start_instant();
  EXPECT_EQ(start_instant(), start);  // fixed once
  EXPECT_EQ(format_log_line(Level::Info, "m", "main"), "[INFO] [00:00:00] <main> m");
}

TEST(Rfc3339, IsAUtcTimeStamp) {
  EXPECT_TRUE(std::regex_match(rfc3339_now(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z)")));
}

class SetupLogger : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests running in parallel processes out of each other's
    // directories.
    dir_ = std::filesystem::temp_directory_path() /
           ("orvik_logger_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // The sink goes first, so that no later line is sent to a log file whose directory has been
    // removed.
    beltra::log::set_sink({});
    std::filesystem::remove_all(dir_);
  }
  static std::string read(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path dir_;
};

TEST_F(SetupLogger, AppendsFormattedLinesWithThreadNames) {
  beltra::log::mark_main_thread();
  // The file exists beforehand with one line, which must survive because the logger appends.
  const auto path = dir_ / "log.txt";
  { std::ofstream(path) << "earlier line\n"; }
  ASSERT_TRUE(setup_logger(path).ok());
  EXPECT_EQ(beltra::log::max_level(), Level::Info);

  LOG_INFO("orvik::cli", "[MAIN] hello {}", 1);
  LOG_DEBUG("orvik::cli", "dropped");
  // Each thread is joined before the next line is logged, which fixes the order compared below.
  std::thread([] { LOG_WARN("orvik::test", "from a pool thread"); }).join();
  std::thread([] {
    beltra::log::set_thread_name("ctrl-c");
    LOG_WARN("orvik::cli::ctrlc_terminator", " terminating...");
  }).join();

  // Read while the sink is still installed, so the lines must reach the file without the logger
  // being shut down.
  EXPECT_EQ(read(path),
            "earlier line\n"
            "[INFO] [00:00:00] <main> [MAIN] hello 1\n"
            "[WARN] [00:00:00] <->    from a pool thread\n"
            "[WARN] [00:00:00] <ctrl-c> terminating...\n");
}

TEST_F(SetupLogger, ReportsTheSystemMessageWhenTheFileCannotBeOpened) {
  const auto status = setup_logger(dir_ / "missing_dir" / "log.txt");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().report(), "No such file or directory");
}

}  // namespace
}  // namespace orvik
