// Whole runs of orvik-cli with a fixed seed and a step budget, compared with the runs stored in
// tests/data/regression/expected: the final solution document (without its run time) and the
// search's log lines that do not depend on the clock. Changes to what the search does show up
// here, also where every other test stays green. A change that is meant to alter the results
// regenerates the stored runs with scripts/regen_regression.sh (ORVIK_REGEN_REGRESSION=1).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/orvik/cli/cli_process.hpp"

namespace fs = std::filesystem;
using orvik::testing::CliRun;
using orvik::testing::read_file;
using orvik::testing::run_cli;
using orvik::testing::ScratchDir;

namespace {

const fs::path kDataDir = fs::path(ORVIK_TEST_DATA_DIR) / "regression";

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// The final document without its "run_time_sec" member (the comma before it goes too when it
// was the last member), so that the rest stays byte for byte what the program wrote.
std::string without_run_time(const std::string& document) {
  std::vector<std::string> lines = split_lines(document);
  const auto it = std::find_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.find("\"run_time_sec\":") != std::string::npos; });
  EXPECT_NE(it, lines.end()) << "no run_time_sec in the final document";
  if (it == lines.end()) return document;
  if (it->back() != ',' && it != lines.begin() && std::prev(it)->back() == ',') std::prev(it)->pop_back();
  lines.erase(it);
  return join_lines(lines);
}

// Components of the search whose lines come from the main thread in a fixed order.
constexpr std::array<std::string_view, 6> kSearchTags = {"[EXPL]", "[CMPR]", "[DSRP]", "[SEP]", "[OPT]", "[CONSTR]"};

// Fields of the closing lines that measure the clock.
constexpr std::array<std::string_view, 5> kClockFields = {"evals/s:", "moves/s:", "iter/s:", "elapsed:", "total "};

// One log line as "[LEVEL] message" when it belongs to the search, without the elapsed time, the
// thread and every ", "-separated field that measures the clock; empty otherwise.
std::string search_line(const std::string& line) {
  const auto level_end = line.find(']');
  const auto thread_end = line.find('>');
  if (level_end == std::string::npos || thread_end == std::string::npos) return {};
  const auto message_start = line.find('[', thread_end);
  if (message_start == std::string::npos) return {};
  const std::string_view message = std::string_view(line).substr(message_start);
  if (std::none_of(kSearchTags.begin(), kSearchTags.end(), [&](std::string_view tag) { return message.starts_with(tag); }))
    return {};

  std::string out = line.substr(0, level_end + 1);
  std::size_t at = 0;
  bool first = true;
  while (at <= message.size()) {
    const auto next = std::min(message.find(", ", at), message.size());
    const std::string_view field = message.substr(at, next - at);
    const bool clock = std::any_of(kClockFields.begin(), kClockFields.end(),
                                   [&](std::string_view f) { return field.starts_with(f); });
    if (!clock) {
      out += first ? " " : ", ";
      out += field;
      first = false;
    }
    at = next + 2;
  }
  // Trailing blanks would not survive every editor in the stored files.
  while (out.back() == ' ') out.pop_back();
  return out;
}

std::string search_log(const std::string& log) {
  std::vector<std::string> kept;
  for (const auto& line : split_lines(log))
    if (std::string l = search_line(line); !l.empty()) kept.push_back(std::move(l));
  return join_lines(kept);
}

bool regenerating() {
  const char* v = std::getenv("ORVIK_REGEN_REGRESSION");
  return v != nullptr && std::string_view(v) == "1";
}

void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Compares `actual` with the stored file `name`, or stores it when regenerating. On a mismatch
// the actual text is kept under regression-actual/ in the build directory.
void check_against_stored(const std::string& name, const std::string& what, const std::string& actual) {
  const fs::path stored = kDataDir / "expected" / name;
  if (regenerating()) {
    fs::create_directories(stored.parent_path());
    write_text(stored, actual);
    return;
  }
  ASSERT_TRUE(fs::is_regular_file(stored)) << stored << " is missing; scripts/regen_regression.sh writes it";
  const std::string expected = read_file(stored);
  const fs::path kept = fs::path(ORVIK_CLI_PATH).parent_path() / "regression-actual" / name;
  std::error_code ec;
  if (expected == actual) {
    fs::remove(kept, ec);  // from an earlier failing run
    return;
  }

  fs::create_directories(kept.parent_path(), ec);
  write_text(kept, actual);
  const std::vector<std::string> e = split_lines(expected);
  const std::vector<std::string> a = split_lines(actual);
  std::size_t k = 0;
  while (k < e.size() && k < a.size() && e[k] == a[k]) ++k;
  ADD_FAILURE() << what << " differs from " << stored.string() << " at line " << k + 1 << " (" << e.size()
                << " lines stored, " << a.size() << " now)\n"
                << "  stored: " << (k < e.size() ? e[k] : "<end of file>") << "\n"
                << "  now:    " << (k < a.size() ? a[k] : "<end of file>") << "\n"
                << "the whole difference: diff -u " << stored.string() << " " << kept.string() << "\n"
                << "If the change is meant to alter results, run scripts/regen_regression.sh and say so in the "
                   "commit message.";
}

// The instances are small and tight, so that most runs end with a failed separation and the
// disruption after it: rotated's three largest items hold 72.6 % of the hull area (which items
// count as large depends on the share), separated's and mirrored's two largest items are a shape
// and a copy scaled by 2.5 % and 1.4 % (whether they count as alike depends on the tolerance).
struct RegressionRun {
  const char* instance;  // tests/data/regression/<instance>.json, also the instance's name
  int workers;
  const char* exploration;  // time limits in seconds, turned into step budgets
};

// Each limit second is this many separator iterations; compression gets one second.
const std::string kStepsPerSecond = "ORVIK_KROKY_NA_S=200";
const std::string kCompression = "1";
const std::string kSeed = "6";

// The test names in ctest show this instead of the bytes of the record.
void PrintTo(const RegressionRun& run, std::ostream* os) {
  *os << run.instance << " with " << run.workers << " workers, exploring " << run.exploration << " s";
}

class Regression : public ::testing::TestWithParam<RegressionRun> {};

TEST_P(Regression, FinalSolutionAndSearchLogMatchTheStoredRun) {
  const RegressionRun& p = GetParam();
  const std::string input = std::string(p.instance) + ".json";
  ScratchDir dir("orvik-regression");
  fs::copy_file(kDataDir / input, dir.path() / input);
  const CliRun run = run_cli(dir.path(),
                             {"-i", input, "-e", p.exploration, "-c", kCompression, "-s", kSeed, "--workers",
                              std::to_string(p.workers)},
                             {kStepsPerSecond});
  ASSERT_EQ(run.exit_status, 0) << run.stderr_text;

  const fs::path output = dir.path() / "output";
  const std::string stem = std::string(p.instance) + "_w" + std::to_string(p.workers);
  check_against_stored(stem + ".json", "output/final_" + std::string(p.instance) + ".json",
                       without_run_time(read_file(output / ("final_" + std::string(p.instance) + ".json"))));
  check_against_stored(stem + ".log", "the search lines of output/log.txt", search_log(read_file(output / "log.txt")));
}

INSTANTIATE_TEST_SUITE_P(Runs, Regression,
                         ::testing::Values(RegressionRun{"separated", 1, "2"}, RegressionRun{"separated", 3, "2"},
                                           RegressionRun{"mirrored", 1, "2"}, RegressionRun{"mirrored", 3, "2"},
                                           RegressionRun{"rotated", 1, "4"}, RegressionRun{"rotated", 3, "4"}),
                         [](const ::testing::TestParamInfo<RegressionRun>& info) {
                           return std::string(info.param.instance) + "_w" + std::to_string(info.param.workers);
                         });

}  // namespace
