/*
 * Runs the writers for the final document, for a single drawing and for both together against real
 * files in a scratch directory per test. Each outcome is judged by file contents, captured log
 * lines or error chain, and often by the full directory listing, which exposes leftover
 * temporaries. Failures come from the system itself: a file-size limit, a missing directory, or a
 * directory or plain file standing in the way. The size limit and the signal handling are
 * process-wide, so they are restored right after the export.
 */
#include "orvik/util/io.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "beltra/io/json_document.hpp"
#include "tests/orvik/cli/log_capture.hpp"
#include "tests/orvik/util/output_fixtures.hpp"

using namespace orvik;
using orvik::testing::LogCapture;
using outtest::ScratchDir;
using outtest::dir_entries;

namespace fs = std::filesystem;

namespace {

// The rendered size matters to the failed-write test below: it must exceed 10 bytes and stay
// within 200, so that each limit stops a different file.
beltra::SvgNode tiny_svg() {
  beltra::SvgNode svg = beltra::SvgNode::element("svg");
  svg.add(beltra::SvgNode::element("g"));
  return svg;
}

}  // namespace

TEST(ExportFinalJson, WritesTheSolutionDocumentAndLogsItsCanonicalPath) {
  ScratchDir dir;
  beltra::ExtSPInstance instance = outtest::demo_ext_instance();
  // The name decides the file name, final_shirts.json, and has to come back in the parsed
  // instance.
  instance.name = "shirts";
  const beltra::Solution solution = outtest::demo_problem(12).save();

  LogCapture log;
  // A relative directory with a detour, so that the logged path must be the canonical one.
  fs::create_directory(dir / "sub");
  // The system resolves sub before stepping back out of it, so sub must exist for this path to
  // open.
  const std::string out = (dir / "sub" / ".." / "out").string();
  fs::create_directory(dir / "out");
  outtest::write_file(dir / "out" / "final_shirts.json", "old");
  ASSERT_TRUE(export_final_json(solution, instance, out).ok());

  // fs::canonical needs an existing file, so the expected path can be computed only after the
  // export.
  const std::string canonical = fs::canonical(dir / "out" / "final_shirts.json").string();
  EXPECT_EQ(log.lines(), std::vector<std::string>{"INFO orvik::util::io: [IO] json exported to file://" + canonical});
  EXPECT_EQ(dir_entries(dir / "out"), std::vector<std::string>{"final_shirts.json"});  // no temporary left

  const std::string text = outtest::read_file(dir / "out" / "final_shirts.json");
  auto parsed = beltra::parse_input_json(text);
  ASSERT_TRUE(parsed.ok()) << parsed.error().report();
  EXPECT_EQ(parsed->instance, instance);
  ASSERT_TRUE(parsed->solution.has_value());
  EXPECT_EQ(parsed->solution->strip_width, 12.0f);
  EXPECT_EQ(parsed->solution->layout.placed_items.size(), 2u);
  // An exact comparison without tolerance: the density must survive the trip through JSON text
  // unchanged.
  EXPECT_EQ(parsed->solution->density, solution.density());
}

TEST(ExportFinalJson, AFailedWriteKeepsTheEarlierResultAndLeavesNoTemporary) {
  ScratchDir dir;
  const beltra::ExtSPInstance instance = outtest::demo_ext_instance();
  const beltra::Solution solution = outtest::demo_problem(12).save();
  ASSERT_TRUE(export_final_json(solution, instance, dir.path().string()).ok());
  const std::string good = outtest::read_file(dir / "final_demo.json");
  // Guards the premise of the next step: a document that fitted in 200 bytes would be written
  // without an error.
  ASSERT_GT(good.size(), 300u);

  // Files may grow to 200 bytes only: the next export fails in the middle of its write.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Growing a file past the limit raises SIGXFSZ, which ends the process by default. With the
  // signal ignored, the write fails with EFBIG instead and the exporter can report it.
  auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered. An unprivileged process may raise it again up to the unchanged
  // hard limit, which the restore below depends on.
  small.rlim_cur = 200;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The status is kept and checked only after the restore: a failing ASSERT returns at once and
  // would leave the limit in force for later tests.
  const beltra::Status status = export_final_json(solution, instance, dir.path().string());
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().report(), "File too large");  // the system's message, no context
  EXPECT_EQ(outtest::read_file(dir / "final_demo.json"), good);
  EXPECT_EQ(dir_entries(dir.path()), std::vector<std::string>{"final_demo.json"});
}

TEST(ExportFinalJson, AMissingOutputDirectoryIsTheSystemsError) {
  ScratchDir dir;
  // Unlike the SVG writer, which creates parent directories, the JSON export expects its directory
  // to be there.
  const beltra::Status status =
      export_final_json(outtest::demo_problem(12).save(), outtest::demo_ext_instance(), (dir / "missing").string());
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().report(), "No such file or directory");
}

TEST(WriteSvgFile, CreatesParentDirectoriesAndLogsOnlyAtEnabledLevels) {
  ScratchDir dir;
  LogCapture log;
  const fs::path traced = dir / "a" / "b" / "x.svg";
  // The level governs the message alone: at Trace the file is written in full while the captured
  // log stays empty.
  ASSERT_TRUE(write_svg_file(tiny_svg(), traced, beltra::log::Level::Trace).ok());
  EXPECT_EQ(outtest::read_file(traced), beltra::render_svg(tiny_svg()));
  EXPECT_TRUE(log.lines().empty());

  const fs::path logged = dir / "a" / "y.svg";
  // The old content is longer than the new drawing, so a write that did not truncate would leave a
  // tail and fail the comparison.
  outtest::write_file(logged, std::string(5000, 'x'));  // replaced, not appended to
  ASSERT_TRUE(write_svg_file(tiny_svg(), logged, beltra::log::Level::Info).ok());
  EXPECT_EQ(outtest::read_file(logged), beltra::render_svg(tiny_svg()));
  EXPECT_EQ(log.lines(), std::vector<std::string>{"INFO orvik::util::io: [IO] svg exported to file://" +
                                                  fs::canonical(logged).string()});
}

TEST(ExportFinalFiles, WritesTheDrawingAndTheDocumentAndLogsThemInThatOrder) {
  ScratchDir dir;
  const fs::path out = dir / "out";
  fs::create_directory(out);
  outtest::write_file(out / "final_demo.svg", std::string(5000, 'x'));
  outtest::write_file(out / "final_demo.json", "old");
  // Files that other writers could be preparing: never touched.
  for (const std::string& name : std::vector<std::string>{".svg_" + std::to_string(::getpid()) + ".tmp", ".final_json_1.tmp"})
    outtest::write_file(out / name, "another writer's");
  const beltra::Solution solution = outtest::demo_problem(12).save();
  const beltra::ExtSPInstance instance = outtest::demo_ext_instance();

  LogCapture log;
  ASSERT_TRUE(export_final_files(FinalDrawing{tiny_svg(), out / "final_demo.svg"}, solution, instance, out.string())
                  .ok());
  EXPECT_EQ(outtest::read_file(out / "final_demo.svg"), beltra::render_svg(tiny_svg()));
  auto parsed = beltra::parse_input_json(outtest::read_file(out / "final_demo.json"));
  ASSERT_TRUE(parsed.ok()) << parsed.error().report();
  EXPECT_TRUE(parsed->solution.has_value());
  // The vector comparison fixes the order as well as the text: drawing first, then document.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "INFO orvik::util::io: [IO] svg exported to file://" + fs::canonical(out / "final_demo.svg").string(),
                             "INFO orvik::util::io: [IO] json exported to file://" + fs::canonical(out / "final_demo.json").string()}));
  // Names come back sorted, so those with a leading dot are first. The exact list shows that the
  // planted temporaries survive and that the export adds none of its own.
  EXPECT_EQ(dir_entries(out), (std::vector<std::string>{".final_json_1.tmp", ".svg_" + std::to_string(::getpid()) + ".tmp",
                                                        "final_demo.json", "final_demo.svg"}));
  EXPECT_EQ(outtest::read_file(out / ".final_json_1.tmp"), "another writer's");
}

// A write that fails (here at a file-size limit) before the renames leaves both earlier files as
// they were, whichever of the two fails, and no temporary behind.
TEST(ExportFinalFiles, AFailedWriteLeavesBothEarlierFilesAndNoTemporary) {
  struct Case {
    rlim_t size_limit;
    std::vector<std::string> report;
  };
  // The drawing takes a few dozen bytes, the document several hundred.
  const std::vector<Case> cases = {{200, {"File too large"}}, {10, {"failed to write final svg", "File too large"}}};
  // At 200 bytes the drawing fits and the document fails with the bare system message. At 10 the
  // drawing fails already, and its error carries a context line in front.
  for (const Case& c : cases) {
    ScratchDir dir;
    // These files are written before the limit drops: at 15 and 16 bytes they would not fit under
    // the 10-byte one.
    outtest::write_file(dir / "final_demo.svg", "earlier drawing");
    outtest::write_file(dir / "final_demo.json", "earlier document");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = c.size_limit;
    const beltra::Solution solution = outtest::demo_problem(12).save();
    const beltra::ExtSPInstance instance = outtest::demo_ext_instance();
    LogCapture log;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const beltra::Status status =
        export_final_files(FinalDrawing{tiny_svg(), dir / "final_demo.svg"}, solution, instance, dir.path().string());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);

    ASSERT_FALSE(status.ok()) << c.size_limit;
    EXPECT_EQ(status.error().chain(), c.report);
    EXPECT_EQ(outtest::read_file(dir / "final_demo.svg"), "earlier drawing");
    EXPECT_EQ(outtest::read_file(dir / "final_demo.json"), "earlier document");
    EXPECT_EQ(dir_entries(dir.path()), (std::vector<std::string>{"final_demo.json", "final_demo.svg"}));
    // This holds at 200 bytes too, where the drawing fits: it is not announced as exported when
    // the document then fails.
    EXPECT_TRUE(log.lines().empty());
  }
}

// A final name that cannot be replaced (a directory in its place): the error, and the other
// file's temporary removed too. The drawing is renamed first, so it is the document's failure
// that comes after a new drawing is in place.
TEST(ExportFinalFiles, ARenameThatFailsLeavesNoTemporary) {
  for (const std::string blocked : {"final_demo.svg", "final_demo.json"}) {
    ScratchDir dir;
    // Renaming a file onto a directory fails with EISDIR, so the writes succeed and only the last
    // step breaks.
    fs::create_directories(dir / blocked / "inside");
    const std::string other = blocked == "final_demo.svg" ? "final_demo.json" : "final_demo.svg";
    outtest::write_file(dir / other, "earlier");
    const beltra::Status status =
        export_final_files(FinalDrawing{tiny_svg(), dir / "final_demo.svg"}, outtest::demo_problem(12).save(),
                           outtest::demo_ext_instance(), dir.path().string());
    ASSERT_FALSE(status.ok()) << blocked;
    // Only the innermost cause is compared, because the drawing's failure has a context message
    // ahead of it.
    EXPECT_EQ(status.error().chain().back(), "Is a directory") << status.error().report();
    EXPECT_EQ(dir_entries(dir.path()), (std::vector<std::string>{"final_demo.json", "final_demo.svg"})) << blocked;
    // The other file is known to be untouched only in this case. When the document is blocked, the
    // new drawing has already replaced the earlier one.
    if (blocked == "final_demo.svg") {
      EXPECT_EQ(status.error().message(), "failed to write final svg");
      EXPECT_EQ(outtest::read_file(dir / other), "earlier");
    }
  }
}

TEST(WriteSvgFile, AParentThatIsAFileCannotBeCreated) {
  ScratchDir dir;
  outtest::write_file(dir / "plain", "");
  const beltra::Status status = write_svg_file(tiny_svg(), dir / "plain" / "sub" / "x.svg", beltra::log::Level::Info);
  ASSERT_FALSE(status.ok());
  // The size is asserted first because the checks below index the second entry: context, then the
  // system's cause.
  ASSERT_EQ(status.error().chain().size(), 2u);
  EXPECT_EQ(status.error().message(), "could not create parent directory for svg file");
  EXPECT_EQ(status.error().chain()[1], "Not a directory");
}
