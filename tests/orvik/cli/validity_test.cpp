// Whole runs of orvik-cli on instances of more than 64 items (so that the hazard index holds
// more than one block of entries), with a fixed seed and a step budget, and every final layout
// checked by the independent layout check: inside the strip, no overlap, the separation kept,
// every demanded copy placed with an allowed orientation. A fault in the collision detection that
// lets overlapping layouts through fails here even where every unit test passes.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/orvik/cli/cli_process.hpp"
#include "tests/orvik/cli/layout_check.hpp"

namespace fs = std::filesystem;
using orvik::testing::check_layout;
using orvik::testing::CliRun;
using orvik::testing::describe;
using orvik::testing::read_file;
using orvik::testing::run_cli;
using orvik::testing::ScratchDir;

namespace {

const fs::path kDataDir = fs::path(ORVIK_TEST_DATA_DIR) / "validity";

struct ValidityRun {
  const char* instance;  // tests/data/validity/<instance>.json, also the instance's name
  const char* input;     // the file given to -i: the instance, or a solution document to start from
  int workers;
  const char* seed;
  const char* steps_per_second;
  const char* exploration;  // time limits in seconds, turned into step budgets
  const char* compression;
};

void PrintTo(const ValidityRun& run, std::ostream* os) {
  *os << run.input << " with " << run.workers << " workers, seed " << run.seed << ", " << run.steps_per_second
      << " steps/s, -e " << run.exploration << " -c " << run.compression;
}

class Validity : public ::testing::TestWithParam<ValidityRun> {};

TEST_P(Validity, FinalLayoutPassesTheIndependentCheck) {
  const ValidityRun& p = GetParam();
  const std::string input = std::string(p.input) + ".json";
  ScratchDir dir("orvik-validity");
  fs::copy_file(kDataDir / input, dir.path() / input);
  const CliRun run = run_cli(dir.path(),
                             {"-i", input, "-e", p.exploration, "-c", p.compression, "-s", p.seed, "--workers",
                              std::to_string(p.workers)},
                             {std::string("ORVIK_KROKY_NA_S=") + p.steps_per_second});
  ASSERT_EQ(run.exit_status, 0) << run.stderr_text;

  const std::string instance = read_file(kDataDir / (std::string(p.instance) + ".json"));
  const std::string solution = read_file(dir.path() / "output" / ("final_" + std::string(p.instance) + ".json"));
  ASSERT_FALSE(solution.empty()) << "no final solution document";
  const auto problems = check_layout(instance, solution);
  EXPECT_TRUE(problems.empty()) << "the final layout has " << problems.size()
                                << (problems.size() == 1 ? " problem" : " problems") << ":\n"
                                << describe(problems);
}

// shirts: 99 copies with rotations 0 and 180; separated: 90 copies, separation 0.5; mirrored:
// 90 copies with continuous rotation and reflection axes, started from a solution document whose
// copies are all mirrored (the search itself places unmirrored copies only), so that mirrored
// copies are checked too. Compression is left out: it repairs what exploration leaves behind.
// The seeds and budgets end each run right after a point where a collision missed by the
// broad phase (a stale block maximum of the hazard index) would leave an overlap in the final
// layout or, for the warm starts, whose result is checked on a fresh engine, end the run with an
// error. Any layout of any run must pass, but a change to the search moves those points.
INSTANTIATE_TEST_SUITE_P(Runs, Validity,
                         ::testing::Values(ValidityRun{"shirts", "shirts", 1, "21", "2500", "1", "0"},
                                           ValidityRun{"shirts", "shirts", 3, "55", "2500", "1", "0"},
                                           ValidityRun{"separated", "separated", 1, "3", "2000", "1", "0"},
                                           ValidityRun{"separated", "separated", 3, "13", "2500", "1", "0"},
                                           ValidityRun{"mirrored", "mirrored_start", 1, "9", "400", "1", "0"},
                                           ValidityRun{"mirrored", "mirrored_start", 3, "397", "450", "1", "0"}),
                         [](const ::testing::TestParamInfo<ValidityRun>& info) {
                           return std::string(info.param.instance) + "_w" + std::to_string(info.param.workers);
                         });

}  // namespace
