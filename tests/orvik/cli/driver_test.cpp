// Runs the built orvik-cli in a fresh working directory and checks exit status, console output
// and output/log.txt.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli_process.hpp"

namespace {

namespace fs = std::filesystem;
using orvik::testing::read_file;

// Default status of -1 differs from the exit codes the tests expect (0, 1, 2). Driver::run fills
// the fields by position, so their order matters.
struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
  std::vector<std::string> log;  // lines of output/log.txt
};

// std::getline drops the newline and yields no extra line after a final one: "a\nb\n" gives two
// lines, and empty text gives none. The exact line counts in the tests rely on this.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The message of a main-thread line: everything after the padded 25-character prefix.
std::string message_of(const std::string& line) { return line.size() > 25 ? line.substr(25) : ""; }

// Process id and test name together form the directory name, so tests running in parallel do not
// share an output directory.
class Driver : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("orvik_cli_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A directory left behind by an aborted run with the same process id would otherwise bring in
    // its old files.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Drops ORVIK_KROKY_NA_S from the child's environment, so a value set in the caller's shell
  // cannot affect the run.
  CliRun run(const std::vector<std::string>& args) const {
    const auto r = orvik::testing::run_cli(dir_, args, orvik::testing::environment_without("ORVIK_KROKY_NA_S"));
    return {r.exit_status, r.stdout_text, r.stderr_text, lines_of(read_file(dir_ / "output" / "log.txt"))};
  }

  fs::path dir_;
};

// The elapsed time must be below ten seconds, and the timestamp needs a fractional part and a
// closing Z.
const std::regex kEpochLine(R"(\[INFO\] \[00:00:0\d\] <main> \[EPOCH\]: \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d+Z)");

TEST_F(Driver, HelpLeavesOnlyTheEpochLineInAFreshLog) {
  // std::ofstream does not create directories. The inner block closes the stream, so the old line
  // is on disk before the child starts.
  fs::create_directories(dir_ / "output");
  { std::ofstream(dir_ / "output" / "log.txt") << "a line of an earlier run\n"; }
  const CliRun r = run({"-h"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  for (const char* text : {"Path to the input JSON file, or a solution JSON file for warm starting",
                           "Set a global time limit (in seconds)", "Set the exploration phase time limit (in seconds)",
                           "Set the compression phase time limit (in seconds)",
                           "Enable early termination of the optimization process",
                           "Fixed seed for the random number generator",
                           "Number of worker threads used by the separator", "Print help"}) {
    EXPECT_NE(r.out.find(text), std::string::npos) << text;
  }
  // Stops here on a wrong count, as r.log[0] below would otherwise read out of range.
  ASSERT_EQ(r.log.size(), 1u);
  EXPECT_TRUE(std::regex_match(r.log[0], kEpochLine)) << r.log[0];
  // The console shows the same line before the help.
  EXPECT_EQ(r.out.rfind(r.log[0] + "\n", 0), 0u);
}

// The cases combine -t with -e and -c, leave out -i, and ask for zero workers. Even a refused
// command line leaves the epoch line in the log.
TEST_F(Driver, RejectedCommandLinesExitWith2) {
  const std::vector<std::vector<std::string>> cases = {
      {"-t", "100", "-e", "5", "-c", "5", "-i", "x.json"},
      {"-e", "5"},
      {"-i", "x.json", "--workers", "0"},
  };
  for (const auto& args : cases) {
    const CliRun r = run(args);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
    EXPECT_NE(r.err.find("Usage: orvik-cli"), std::string::npos) << r.err;
    ASSERT_EQ(r.log.size(), 1u);
    EXPECT_TRUE(std::regex_match(r.log[0], kEpochLine));
  }
}

TEST_F(Driver, MissingInputFileIsReported) {
  const CliRun r = run({"-i", "missing.json"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: could not read input file\n\nCaused by:\n    No such file or directory\n");
  ASSERT_EQ(r.log.size(), 5u);
  EXPECT_TRUE(std::regex_match(r.log[0], kEpochLine));
  EXPECT_TRUE(std::regex_match(r.log[1], std::regex(R"(\[WARN\] \[00:00:\d\d\] <main> \[MAIN\] no time limit specified)")))
      << r.log[1];
  // The prefix "[INFO] [00:00:00] <main> " takes 6+1+10+1+6+1 = 25 characters. The default phases
  // add up to 600 s, split 80 to 20.
  EXPECT_EQ(message_of(r.log[2]), "[MAIN] configured to explore for 480s and compress for 120s");
  EXPECT_TRUE(std::regex_match(r.log[3], std::regex(R"(\[WARN\] .* \[MAIN\] no seed provided, using: \d+)")));
  EXPECT_TRUE(std::regex_match(r.log[4], std::regex(R"(\[INFO\] .* \[MAIN\] system time: \d{4}-.*Z)")));
}

// In UTF-8 the byte 0xE9 opens a three-byte sequence, but a plain quote follows it, so decoding
// must fail.
TEST_F(Driver, InvalidUtf8InputIsReported) {
  { std::ofstream(dir_ / "bad.json", std::ios::binary) << "{\"name\": \"caf\xe9\"}"; }
  const CliRun r = run({"-i", "bad.json", "-s", "42", "-e", "1", "-c", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("Error: could not read input file\n\nCaused by:\n    ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("valid UTF-8"), std::string::npos) << r.err;
  ASSERT_GE(r.log.size(), 4u);
  EXPECT_EQ(message_of(r.log[1]), "[MAIN] overriding RNG seed: 42");
  EXPECT_EQ(message_of(r.log[3]), "[MAIN] using seed: 42");
}

// A regular file holding the name "output" keeps the directory from being created, which makes
// even -h fail, with nothing on standard output.
TEST_F(Driver, UnusableOutputDirectoryIsReported) {
  { std::ofstream(dir_ / "output") << "a file where the directory belongs"; }
  const CliRun r = run({"-h"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("Error: ", 0), 0u) << r.err;
  EXPECT_EQ(r.out, "");
}

}  // namespace
