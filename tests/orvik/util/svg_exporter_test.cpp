/*
 * Checks how an SvgExporter clears its solutions directory, names and counts the drawings it
 * writes, and fails. Creation removes old drawings, then each report may write one numbered file.
 * The final drawing is only handed back with its path, and the caller writes it. A failed write in
 * report surfaces as a thrown SvgExportFailure, not as a returned status.
 */
#include "orvik/util/svg_exporter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/orvik/util/output_fixtures.hpp"

using namespace orvik;
using outtest::ScratchDir;
using outtest::dir_entries;

namespace fs = std::filesystem;

namespace {

}  // namespace

TEST(SvgExporter, CreationDeletesOnlyTheOldDrawings) {
  ScratchDir dir;
  const fs::path sols = dir / "sols_demo";
  fs::create_directories(sols / "keep.svg");  // a directory, not a drawing
  // Only old.svg should go. To std::filesystem the name .svg has no extension, a.svg.bak has .bak,
  // and notes.SVG differs in case.
  for (const char* name : {"old.svg", "old.txt", "notes.SVG", ".svg", "a.svg.bak"}) outtest::write_file(sols / name, "x");
  auto exporter = SvgExporter::create((dir / "final_demo.svg").string(), sols.string());
  ASSERT_TRUE(exporter.ok()) << exporter.error().report();
  EXPECT_EQ(dir_entries(sols), (std::vector<std::string>{".svg", "a.svg.bak", "keep.svg", "notes.SVG", "old.txt"}));

  // A solutions directory that does not exist yet is fine and stays uncreated.
  EXPECT_TRUE(SvgExporter::create(std::nullopt, (dir / "sols_new").string()).ok());
  EXPECT_FALSE(fs::exists(dir / "sols_new"));
}

TEST(SvgExporter, NamesDrawingsByCounterWidthAndKind) {
  ScratchDir dir;
  const fs::path sols = dir / "output" / "sols_demo";
  const fs::path final_svg = dir / "output" / "final_demo.svg";
  auto exporter = SvgExporter::create(final_svg.string(), sols.string());
  ASSERT_TRUE(exporter.ok());

  exporter->report(ReportKind::ExplFeasible, outtest::demo_problem(12.5f).save());
  // An improving solution is not drawn: the counter stays at 1, and no file with width 12.450
  // appears in the listing below.
  exporter->report(ReportKind::ExplImproving, outtest::demo_problem(12.45f).save());
  EXPECT_EQ(exporter->svg_counter(), 1u);
  exporter->report(ReportKind::ExplInfeasible, outtest::demo_problem(12.4f).save());
  exporter->report(ReportKind::CmprFeasible, outtest::demo_problem(12.0f).save());
  EXPECT_FALSE(fs::exists(final_svg));
  // Even the final report goes to the numbered series, as 3_12.000_final.svg. The number is the
  // counter before the write, so four files leave it at 4.
  exporter->report(ReportKind::Final, outtest::demo_problem(12.0f).save());
  EXPECT_EQ(exporter->svg_counter(), 4u);
  EXPECT_FALSE(fs::exists(final_svg));  // drawn only once the run has a result to write

  EXPECT_EQ(dir_entries(sols), (std::vector<std::string>{"0_12.500_expl_f.svg", "1_12.400_expl_nf.svg",
                                                         "2_12.000_cmpr.svg", "3_12.000_final.svg"}));
  const std::optional<FinalDrawing> drawing = exporter->final_drawing(outtest::demo_problem(12.0f).save());
  ASSERT_TRUE(drawing.has_value());
  EXPECT_EQ(drawing->path, final_svg);
  EXPECT_EQ(exporter->svg_counter(), 4u);
  EXPECT_FALSE(fs::exists(final_svg));  // the run writes it, beside the final document
  const std::string final_text = beltra::render_svg(drawing->document);
  // The drawing's label ends with the file name without its extension, here and in the numbered
  // files.
  EXPECT_NE(final_text.find("| final_demo</text>"), std::string::npos) << final_text;
  // Without a final path there is nothing to hand back, so the optional is empty.
  EXPECT_FALSE(SvgExporter::create(std::nullopt, std::nullopt)->final_drawing(outtest::demo_problem(12.0f).save()));
  EXPECT_NE(outtest::read_file(sols / "1_12.400_expl_nf.svg").find("| 1_12.400_expl_nf</text>"), std::string::npos);
}

TEST(SvgExporter, AnUnwritableDrawingEndsWithTheWritersError) {
  ScratchDir dir;
  outtest::write_file(dir / "plain", "");
  auto exporter = SvgExporter::create(std::nullopt, (dir / "plain" / "sols").string());
  // Creation succeeds although this directory can never be made, since its parent is a plain file.
  // The error appears with the first drawing.
  ASSERT_TRUE(exporter.ok());
  try {
    exporter->report(ReportKind::ExplFeasible, outtest::demo_problem(12).save());
    FAIL() << "no failure";
  } catch (const SvgExportFailure& failure) {
    EXPECT_EQ(failure.error().chain(), (std::vector<std::string>{"failed to write intermediate svg",
                                                                 "could not create parent directory for svg file",
                                                                 "Not a directory"}));
  }
  // The counter moves only after a successful write, so a failed drawing uses up no number.
  EXPECT_EQ(exporter->svg_counter(), 0u);
}
