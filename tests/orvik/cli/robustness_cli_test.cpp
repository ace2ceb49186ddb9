// Broken and hostile input files handed to the orvik-cli process: each ends with an error report
// and exit status 1, never a crash, a hang or a half-written result.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each case writes a broken instance into a directory of its own and runs the real program there
// through the shell, with its output redirected to files. The exit status, the start of the error
// report and the absence of a solution file are then compared. Running a separate process lets a
// crash or hang show up as a failed case.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The pieces are pasted in as raw text, so a shape may hold invalid JSON such as NaN. `extra`
// lands right after strip_height and must bring its own leading comma; repeating strip_height
// there gives the duplicate key.
std::string instance(const std::string& shape, const std::string& extra = "", const std::string& demand = "1") {
  return R"({"name":"r","strip_height":10)" + extra + R"(,"items":[{"id":0,"demand":)" + demand +
         R"(,"orientation":{"rotation":{"mode":"continuous"}},"shape":)" + shape + "}]}";
}
const std::string k_square = R"({"type":"simple_polygon","data":[[0,0],[1,0],[1,1],[0,1]]})";

struct Case {
  const char* name;
  std::string text;
  const char* error;  // the start of the report after "Error: "
};

TEST(CliRobustness, BadInputEndsWithErrorReportAndStatusOne) {
  const std::string good = instance(k_square);
  // Offset 9 is the `r` of the name; 0xC3 opens a two-byte UTF-8 sequence that 0x28 cannot
  // continue. 1e39 exceeds the largest float, about 3.4e38. The crossing edges meet at (1, 1). A
  // 20 x 20 square is at least 20 high at every angle, so it cannot fit a strip of height 10.
  const Case cases[] = {
      {"truncated", good.substr(0, good.size() / 2), "could not parse instance from input file"},
      {"nested a million levels", std::string(1000000, '[') + std::string(1000000, ']'),
       "could not parse instance from input file"},
      {"NaN literal", instance(R"({"type":"simple_polygon","data":[[0,0],[NaN,0],[1,1]]})"),
       "could not parse instance from input file"},
      {"duplicate key", instance(k_square, R"(,"strip_height":10)"), "could not parse instance from input file"},
      {"invalid UTF-8", instance(k_square).replace(9, 1, "\xC3\x28"), "could not read input file"},
      {"coordinate beyond the float range", instance(R"({"type":"simple_polygon","data":[[0,0],[1e39,0],[1,1]]})"),
       "simple polygon has a non-finite point"},
      {"self-crossing", instance(R"({"type":"simple_polygon","data":[[0,0],[2,2],[2,0],[0,2]]})"),
       "simple polygon contains intersecting edges"},
      {"negative separation", instance(k_square, R"(,"min_item_separation":-1)"),
       "min_item_separation must be finite and nonnegative"},
      {"item taller than the strip", instance(R"({"type":"rectangle","data":{"x_min":0,"y_min":0,"width":20,"height":20}})"),
       "could not construct an initial placement for item 0"},
  };
  const fs::path root = fs::temp_directory_path() / ("orvik_cli_robust_" + std::to_string(::getpid()));
  for (const Case& c : cases) {
    const fs::path dir = root / std::to_string(&c - cases);
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "in.json", std::ios::binary) << c.text;
    // The outer timeout only turns a hang into a failure instead of a stalled suite.
    const std::string cmd = "cd '" + dir.string() + "' && env -u ORVIK_KROKY_NA_S timeout 120 '" ORVIK_CLI_PATH
                            "' -i in.json -t 1 -s 3 >stdout.txt 2>stderr.txt";
    // When the limit strikes, timeout exits with 124, which fails the comparison with 1 below.
    const int status = std::system(cmd.c_str());
    // A failure here leaves the test at once, skipping the remaining cases and the final cleanup.
    ASSERT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), 1) << c.name << "\n" << read_file(dir / "stderr.txt");
    const std::string err = read_file(dir / "stderr.txt");
    // Searching backwards from position 0 can match only at the very start, so 0 means the report
    // begins with this text.
    EXPECT_EQ(err.rfind(std::string("Error: ") + c.error, 0), 0u) << c.name << ": " << err;
    EXPECT_FALSE(fs::exists(dir / "output" / "final_r.json")) << c.name;
  }
  fs::remove_all(root);
}

}  // namespace
