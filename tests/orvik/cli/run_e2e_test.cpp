// Whole runs of orvik-cli as a separate process, each in its own scratch working directory.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "beltra/collision_detection/hazards/collector.hpp"
#include "beltra/io/import.hpp"
#include "beltra/io/import_solution.hpp"
#include "beltra/io/json_document.hpp"
#include "beltra/probs/spp/entities/problem.hpp"
#include "tests/orvik/cli/cli_process.hpp"

namespace fs = std::filesystem;
using orvik::testing::CliRun;
using orvik::testing::read_file;
using orvik::testing::run_cli;
using orvik::testing::ScratchDir;

namespace {

std::string example_instance() { return read_file(fs::path(ORVIK_SOURCE_DIR) / "examples" / "example.json"); }

// The example with another name.
std::string renamed_example(const std::string& name) {
  std::string text = example_instance();
  const std::string key = "\"name\": \"example\"";
  const auto at = text.find(key);
  EXPECT_NE(at, std::string::npos);
  std::string quoted;
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) {
      quoted += fmt::format("\\u{:04x}", static_cast<int>(c));
      continue;
    }
    if (c == '"' || c == '\\') quoted.push_back('\\');
    quoted.push_back(c);
  }
  text.replace(at, key.size(), "\"name\": \"" + quoted + "\"");
  return text;
}

void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Every file below `dir`, relative to it.
std::set<std::string> tree(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) out.insert(fs::relative(e.path(), dir).string());
  return out;
}

const std::vector<std::string> kBudgetEnv = {"ORVIK_KROKY_NA_S=300"};

// Whether a running process has `uid` as its real, effective, saved or file-system user id.
bool owns_a_process(uid_t uid) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string pid = e.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::istringstream status(read_file(e.path() / "status"));  // empty when the process is gone
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("Uid:", 0) != 0) continue;
      std::istringstream ids(line.substr(4));
      for (unsigned long id = 0; ids >> id;)
        if (id == uid) return true;
    }
  }
  return false;
}

// A user id that only this test process uses: its process id placed in a range that accounts,
// dynamic service users and container mappings leave alone (from 0x70000000 on), so runs of the
// suite at the same time pick different ones; and checked free: no account, no group, no process.
std::optional<uid_t> user_id_of_this_process() {
  constexpr uid_t kBase = 0x70000000;
  constexpr uid_t kPidSpan = uid_t{1} << 22;  // above every process id Linux hands out
  const uid_t pid = static_cast<uid_t>(::getpid()) % kPidSpan;
  for (uid_t k = 0; k < 8; ++k) {
    const uid_t uid = kBase + k * kPidSpan + pid;
    if (::getpwuid(uid) == nullptr && ::getgrgid(uid) == nullptr && !owns_a_process(uid)) return uid;
  }
  return std::nullopt;
}

// Area of an input outline, in 64 bits.
double outline_area(const beltra::ExtShape& shape) {
  if (const auto* r = std::get_if<beltra::ExtRectangle>(&shape.value)) return double(r->width) * r->height;
  const auto& pts = std::get<beltra::ExtSimplePolygon>(shape.value).points;
  double twice = 0;
  for (std::size_t k = 0; k < pts.size(); ++k) {
    const auto& a = pts[k];
    const auto& b = pts[(k + 1) % pts.size()];
    twice += double(a.x) * b.y - double(b.x) * a.y;
  }
  return std::abs(twice) / 2;
}

// The final document of a run, checked: it reads back as a solution document, places every
// item exactly its demand times, without any collision in orvik's own engine, and states the
// density of what it places. Returns the strip width.
float check_final_document(const fs::path& json_path) {
  auto parsed = beltra::parse_input_json(read_file(json_path));
  EXPECT_TRUE(parsed.ok()) << parsed.error().report();
  if (!parsed.ok()) return NAN;
  EXPECT_TRUE(parsed->solution.has_value());
  if (!parsed->solution) return NAN;
  const beltra::ExtSPInstance& inst = parsed->instance;
  const beltra::ExtSPSolution& sol = *parsed->solution;

  std::map<std::uint64_t, std::uint64_t> placed;
  for (const auto& pi : sol.layout.placed_items) ++placed[pi.item_id];
  double item_area = 0;
  for (const auto& item : inst.items) {
    EXPECT_EQ(placed[item.base.id], item.demand) << "item " << item.base.id;
    item_area += double(item.demand) * outline_area(item.base.shape);
  }
  const double density = item_area / (double(sol.strip_width) * inst.strip_height);
  EXPECT_NEAR(sol.density, density, 1e-5 * density);
  EXPECT_EQ(sol.layout.density, sol.density);

  auto instance = beltra::import_instance(inst);
  EXPECT_TRUE(instance.ok());
  auto problem = beltra::Problem::create(std::move(instance).value());
  EXPECT_TRUE(problem.ok());
  auto solution = beltra::import_solution(sol, *problem);
  EXPECT_TRUE(solution.ok()) << solution.error().report();
  EXPECT_EQ(problem->density(), sol.density);
  const beltra::Layout& layout = problem->layout();
  for (const auto& entry : layout.placed_items()) {
    beltra::HazardCollector collector;
    layout.cde().collect_poly_collisions(*entry.value.shape, collector);
    for (const auto& hit : collector) {
      const auto* other = hit.value.placed_item();
      if (other != nullptr && other->pk == entry.key) continue;
      ADD_FAILURE() << "item " << entry.value.item->external_id << " collides with "
                    << (other ? "item " + std::to_string(layout.placed_item(other->pk).item->external_id) : "the strip's exterior");
    }
  }
  return sol.strip_width;
}

std::string solution_layout_text(const fs::path& json_path) {
  const std::string text = read_file(json_path);
  const auto begin = text.find("\"layout\": ");
  const auto end = text.find("\n    \"density\": ", begin);
  EXPECT_NE(begin, std::string::npos);
  EXPECT_NE(end, std::string::npos);
  return text.substr(begin, end - begin);
}

}  // namespace

TEST(RunE2E, PacksTheExampleAndWarmStartsFromItsResult) {
  ScratchDir dir("orvik-e2e");
  write_text(dir.path() / "example.json", example_instance());
  const CliRun run = run_cli(dir.path(), {"-i", "example.json", "-t", "2", "-s", "7", "--workers", "2"}, kBudgetEnv);
  ASSERT_EQ(run.exit_status, 0) << run.stderr_text;

  const fs::path output = dir.path() / "output";
  EXPECT_TRUE(fs::is_regular_file(output / "log.txt"));
  EXPECT_TRUE(fs::is_regular_file(output / "final_example.svg"));
  EXPECT_EQ(read_file(output / "final_example.svg").rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
  std::vector<std::string> drawings;
  for (const auto& e : fs::directory_iterator(output / "sols_example")) drawings.push_back(e.path().filename().string());
  EXPECT_FALSE(drawings.empty());
  EXPECT_TRUE(std::any_of(drawings.begin(), drawings.end(), [](const std::string& n) { return n.ends_with("_final.svg"); }));
  EXPECT_TRUE(std::any_of(drawings.begin(), drawings.end(), [](const std::string& n) { return n.rfind("0_", 0) == 0; }));
  EXPECT_NE(run.stdout_text.find("[IO] json exported to file://" + fs::canonical(output / "final_example.json").string()),
            std::string::npos);

  const float width = check_final_document(output / "final_example.json");
  ASSERT_TRUE(std::isfinite(width));

  // Warm start from the result: the drawings of the first run are replaced, the width holds.
  fs::copy_file(output / "final_example.json", dir.path() / "warm.json");
  const CliRun warm = run_cli(dir.path(), {"-i", "warm.json", "-t", "2", "-s", "7", "--workers", "2"}, kBudgetEnv);
  ASSERT_EQ(warm.exit_status, 0) << warm.stderr_text;
  EXPECT_NE(warm.stdout_text.find("[OPT] warm starting from provided initial solution"), std::string::npos);
  // Exploration starts from the file's layout, not from a new construction.
  EXPECT_NE(warm.stdout_text.find(fmt::format("[EXPL] starting optimization with initial width: {:.3f}", width)),
            std::string::npos);
  const float warm_width = check_final_document(output / "final_example.json");
  EXPECT_LE(warm_width, width);
}

// A hand-written warm start: the example's instance with a solution of the given width that
// places copies[id] copies of each item on top of each other.
std::string warm_example(float width, const std::vector<int>& copies) {
  std::string text = example_instance();
  const auto end = text.rfind('}');
  EXPECT_NE(end, std::string::npos);
  std::string placed;
  for (std::size_t id = 0; id < copies.size(); ++id)
    for (int k = 0; k < copies[id]; ++k)
      placed += fmt::format("{}{{\"item_id\": {}, \"transformation\": {{\"rotation\": 0, \"translation\": [1, 1]}}}}",
                            placed.empty() ? "" : ", ", id);
  text.replace(end, 1,
               fmt::format(", \"solution\": {{\"strip_width\": {}, \"layout\": {{\"container_id\": 0, \"placed_items\": [{}], "
                           "\"density\": 0}}, \"density\": 0, \"run_time_sec\": 0}}}}",
                           width, placed));
  return text;
}

TEST(RunE2E, AWarmStartIsCompletedAndAnUnresolvedOverlapIsNoResult) {
  {
    // Copies the solution leaves out are placed before the optimisation starts.
    ScratchDir dir("orvik-e2e");
    write_text(dir.path() / "warm.json", warm_example(30, {1}));
    const CliRun run = run_cli(dir.path(), {"-i", "warm.json", "-t", "2", "-s", "7", "--workers", "2"}, kBudgetEnv);
    ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
    EXPECT_NE(run.stdout_text.find("[OPT] warm-start solution places 1 of 13 copies, placing the other 12"),
              std::string::npos);
    check_final_document(dir.path() / "output" / "final_example.json");
  }
  {
    // Every copy on one spot in a strip far too narrow to part them: no feasible layout is ever
    // found, and none is written.
    ScratchDir dir("orvik-e2e");
    write_text(dir.path() / "warm.json", warm_example(3, {3, 4, 2, 2, 2}));
    fs::create_directories(dir.path() / "output");
    write_text(dir.path() / "output" / "final_example.json", "earlier result");
    write_text(dir.path() / "output" / "final_example.svg", "earlier drawing");
    const CliRun run = run_cli(dir.path(), {"-i", "warm.json", "-t", "2", "-s", "7", "--workers", "2"}, kBudgetEnv);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.stderr_text.rfind("Error: the warm-start layout could not be made overlap-free at strip width 3.000", 0),
              0u)
        << run.stderr_text;
    EXPECT_EQ(read_file(dir.path() / "output" / "final_example.json"), "earlier result");
    EXPECT_EQ(read_file(dir.path() / "output" / "final_example.svg"), "earlier drawing");
  }
}

// A real result, then a warm start from it with every copy moved onto one spot and no time to
// part them: the run ends without a result, both final files of the first run stay byte for
// byte, and only the intermediate drawings show the attempt.
TEST(RunE2E, AFailedWarmStartLeavesBothFinalFilesAsTheyWere) {
  ScratchDir dir("orvik-e2e");
  const fs::path output = dir.path() / "output";
  write_text(dir.path() / "example.json", example_instance());
  const CliRun first = run_cli(dir.path(), {"-i", "example.json", "-t", "2", "-s", "7", "--workers", "2"}, kBudgetEnv);
  ASSERT_EQ(first.exit_status, 0) << first.stderr_text;
  const std::string json_before = read_file(output / "final_example.json");
  const std::string svg_before = read_file(output / "final_example.svg");
  ASSERT_FALSE(svg_before.empty());

  auto document = beltra::parse_solution_document(json_before);
  ASSERT_TRUE(document.ok()) << document.error().report();
  const beltra::ExtTranslation spot = document->solution.layout.placed_items.front().transformation.translation;
  for (auto& placed : document->solution.layout.placed_items) placed.transformation.translation = spot;
  write_text(dir.path() / "warm.json", beltra::write_output_document(*document));

  const CliRun warm = run_cli(dir.path(), {"-i", "warm.json", "-e", "0", "-c", "0", "-s", "7"}, kBudgetEnv);
  EXPECT_EQ(warm.exit_status, 1);
  EXPECT_EQ(warm.stderr_text.rfind("Error: the warm-start layout could not be made overlap-free", 0), 0u)
      << warm.stderr_text;
  EXPECT_EQ(warm.stdout_text.find("[IO]"), std::string::npos) << warm.stdout_text;
  EXPECT_EQ(read_file(output / "final_example.json"), json_before);
  EXPECT_EQ(read_file(output / "final_example.svg"), svg_before);

  std::set<std::string> top;
  for (const auto& e : fs::directory_iterator(output)) top.insert(e.path().filename().string());
  EXPECT_EQ(top, (std::set<std::string>{"final_example.json", "final_example.svg", "log.txt", "sols_example"}));
  bool attempt_drawn = false;
  for (const auto& e : fs::directory_iterator(output / "sols_example"))
    attempt_drawn |= e.path().filename().string().ends_with("_final.svg");
  EXPECT_TRUE(attempt_drawn);
}

// The final document is written last, after the drawing: when it cannot be written (here a
// file-size limit that the drawing fits under and the document does not; an item of demand 0 with a
// long outline is listed in the document but never drawn), the run reports the error and neither
// final file is replaced.
TEST(RunE2E, AFinalDocumentThatCannotBeWrittenLeavesBothFinalFilesAsTheyWere) {
  std::string items = R"({"id": 0, "demand": 4, "orientation": {"rotation": {"mode": "discrete", "angles": [0]}},
      "shape": {"type": "rectangle", "data": {"x_min": 0, "y_min": 0, "width": 2, "height": 3}}},
    {"id": 1, "demand": 0, "orientation": {"rotation": {"mode": "discrete", "angles": [0]}},
      "shape": {"type": "simple_polygon", "data": [)";
  constexpr int kVertices = 200;
  for (int k = 0; k < kVertices; ++k) {
    const double a = 2 * M_PI * k / kVertices;
    items += fmt::format("{}[{:.6f}, {:.6f}]", k == 0 ? "" : ", ", 10 + 5 * std::cos(a), 10 + 5 * std::sin(a));
  }
  const std::string instance = R"({"name": "spare", "strip_height": 10, "items": [)" + items + "]}}]}";
  constexpr rlim_t kSizeLimit = 8000;

  ScratchDir dir("orvik-e2e");
  const fs::path output = dir.path() / "output";
  write_text(dir.path() / "spare.json", instance);
  const std::vector<std::string> args = {"-i", "spare.json", "-e", "0", "-c", "0", "-s", "1"};
  const CliRun sizes = run_cli(dir.path(), args, kBudgetEnv);
  ASSERT_EQ(sizes.exit_status, 0) << sizes.stderr_text;
  ASSERT_LT(fs::file_size(output / "final_spare.svg"), kSizeLimit);
  ASSERT_GT(fs::file_size(output / "final_spare.json"), kSizeLimit);

  write_text(output / "final_spare.json", "earlier result");
  write_text(output / "final_spare.svg", "earlier drawing");
  const CliRun run = run_cli(dir.path(), args, kBudgetEnv, {}, [&] {
    const rlimit fsize{kSizeLimit, kSizeLimit};
    return ::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && ::setrlimit(RLIMIT_FSIZE, &fsize) == 0;
  });
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.stderr_text, "Error: File too large\n");
  EXPECT_EQ(run.stdout_text.find("[IO]"), std::string::npos) << run.stdout_text;
  EXPECT_EQ(read_file(output / "final_spare.json"), "earlier result");
  EXPECT_EQ(read_file(output / "final_spare.svg"), "earlier drawing");
  std::set<std::string> top;
  for (const auto& e : fs::directory_iterator(output)) top.insert(e.path().filename().string());
  EXPECT_EQ(top, (std::set<std::string>{"final_spare.json", "final_spare.svg", "log.txt", "sols_spare"}));
}

TEST(RunE2E, TheSameSeedAndStepBudgetGiveTheSameLayout) {
  std::vector<std::string> layouts;
  for (int k = 0; k < 2; ++k) {
    ScratchDir dir("orvik-e2e");
    write_text(dir.path() / "example.json", example_instance());
    const CliRun run = run_cli(dir.path(), {"-i", "example.json", "-t", "2", "-s", "42", "--workers", "3"}, kBudgetEnv);
    ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
    layouts.push_back(solution_layout_text(dir.path() / "output" / "final_example.json"));
  }
  EXPECT_GT(layouts[0].size(), 100u);
  EXPECT_EQ(layouts[0], layouts[1]);
}

TEST(RunE2E, CtrlCEndsExplorationButCompressionAndTheFilesStillFollow) {
  ScratchDir dir("orvik-e2e");
  write_text(dir.path() / "example.json", example_instance());
  const fs::path log = dir.path() / "output" / "log.txt";
  const auto started = std::chrono::steady_clock::now();
  const CliRun run = run_cli(dir.path(), {"-i", "example.json", "-e", "120", "-c", "1", "-s", "3"}, {}, [&](pid_t pid) {
    // Interrupt once exploration is under way (the handler is installed before it starts).
    for (int k = 0; k < 600 && read_file(log).find("[EXPL] starting optimization") == std::string::npos; ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(pid, SIGINT);
  });
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
  EXPECT_LT(secs, 60.0);  // nowhere near the 120 s exploration limit

  const std::string text = read_file(log);
  const auto interrupted = text.find(" terminating...");
  const auto explored = text.find("[EXPL] finished");
  const auto compressed = text.find("[CMPR] finished");
  const auto exported = text.find("[IO] json exported to file://");
  ASSERT_NE(interrupted, std::string::npos);
  ASSERT_NE(explored, std::string::npos);
  ASSERT_NE(compressed, std::string::npos);
  ASSERT_NE(exported, std::string::npos);
  EXPECT_LT(interrupted, explored);
  EXPECT_LT(explored, compressed);
  EXPECT_LT(compressed, exported);
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "output" / "final_example.svg"));
  check_final_document(dir.path() / "output" / "final_example.json");
}

TEST(RunE2E, AnInstanceNameThatIsNoFileNameEndsTheRunBeforeAnyOutputIsTouched) {
  for (const std::string name : {"a/b", "..", ".", "", "back\\slash", "C:drive", "tab\there"}) {
    ScratchDir dir("orvik-e2e");
    write_text(dir.path() / "in.json", renamed_example(name));
    // Leftovers that a run with such a name could reach.
    fs::create_directories(dir.path() / "output" / "sols_a");
    write_text(dir.path() / "output" / "sols_a" / "old.svg", "x");
    fs::create_directories(dir.path() / "output" / "sols_..");
    write_text(dir.path() / "output" / "sols_.." / "old.svg", "x");
    const std::set<std::string> before = tree(dir.path() / "output");

    const CliRun run = run_cli(dir.path(), {"-i", "in.json", "-t", "1"}, kBudgetEnv);
    EXPECT_EQ(run.exit_status, 1) << name;
    EXPECT_EQ(run.stderr_text.rfind("Error: instance name", 0), 0u) << run.stderr_text;
    std::set<std::string> after = tree(dir.path() / "output");
    after.erase("log.txt");
    EXPECT_EQ(after, before) << name;
  }
}

// A worker count beyond the threads that the system lets the program start: the separator's pool
// cannot be built, the run ends with the error report and no result file is touched. The limit is
// RLIMIT_NPROC, which counts the processes of one user and binds every user but root; so, run
// as root, the program runs as a user id of this test process alone, whose count no other
// process shares, not even this test running at the same time from another build. That user
// may not reach the build directory (a checkout under a private directory), so it runs a copy
// in the scratch directory.
TEST(RunE2E, AWorkerCountTheSystemCannotStartIsAnErrorReport) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the program under a user id of its own";
  const std::optional<uid_t> user = user_id_of_this_process();
  if (!user) GTEST_SKIP() << "no free user id for this process";
  const uid_t id = *user;
  ScratchDir dir("orvik-e2e");
  const fs::path output = dir.path() / "output";
  fs::create_directories(output);
  write_text(dir.path() / "example.json", example_instance());
  write_text(output / "final_example.json", "earlier result");
  write_text(output / "final_example.svg", "earlier drawing");
  fs::create_directories(output / "sols_example");
  write_text(output / "sols_example" / "0_30.000_expl_f.svg", "earlier intermediate drawing");
  const fs::path program = dir.path() / "orvik-cli";
  fs::copy_file(ORVIK_CLI_PATH, program);
  fs::permissions(dir.path(), fs::perms::all);
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) fs::permissions(e.path(), fs::perms::all);

  // Room for the main thread, the import's pool (one thread per logical processor) and the
  // Ctrl-C thread, but not for the separator's. The program runs on one processor: its import
  // pool, sized by the processors it may run on, then starts no threads. With more, the pool
  // starts its threads lazily, one from another, and one still starting when the separator's
  // pool has taken every thread left fails inside the pool and aborts the program.
  const rlim_t limit = std::thread::hardware_concurrency() + 8;
  const std::string workers = std::to_string(4 * limit);
  cpu_set_t one_cpu;
  CPU_ZERO(&one_cpu);
  ASSERT_EQ(::sched_getaffinity(0, sizeof one_cpu, &one_cpu), 0);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &one_cpu)) continue;
    CPU_ZERO(&one_cpu);
    CPU_SET(cpu, &one_cpu);
    break;
  }
  const CliRun run = run_cli(dir.path(), {"-i", "example.json", "-t", "1", "-s", "1", "--workers", workers}, {}, {}, [&] {
    const rlimit nproc{limit, limit};
    return ::sched_setaffinity(0, sizeof one_cpu, &one_cpu) == 0 && ::setrlimit(RLIMIT_NPROC, &nproc) == 0 &&
           ::setgroups(0, nullptr) == 0 && ::setgid(id) == 0 && ::setuid(id) == 0;
  }, program.string());
  if (run.exit_status == 127) GTEST_SKIP() << "the temporary directory is not reachable for another user here";

  EXPECT_EQ(run.exit_status, 1) << run.stderr_text;
  EXPECT_EQ(run.stderr_text, "Error: could not create thread pool\n\nCaused by:\n    Resource temporarily unavailable\n");
  // The pool is the first thing started once the instance is loaded: nothing follows that line,
  // and the earlier run's drawings are all still there.
  const auto loaded = run.stdout_text.find("[MAIN] loaded instance example");
  ASSERT_NE(loaded, std::string::npos) << run.stdout_text;
  EXPECT_EQ(run.stdout_text.find('\n', loaded), run.stdout_text.size() - 1) << run.stdout_text;
  EXPECT_EQ(tree(output), (std::set<std::string>{"final_example.json", "final_example.svg", "log.txt", "sols_example",
                                                 "sols_example/0_30.000_expl_f.svg"}));
  EXPECT_EQ(read_file(output / "sols_example" / "0_30.000_expl_f.svg"), "earlier intermediate drawing");
  EXPECT_EQ(read_file(output / "final_example.json"), "earlier result");
  EXPECT_EQ(read_file(output / "final_example.svg"), "earlier drawing");
}
