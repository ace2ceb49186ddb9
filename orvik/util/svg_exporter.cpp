/*
 * Turns solution reports into SVG files and prepares the drawing that accompanies the final
 * result. create clears the intermediate directory once, before the exporter exists; from then on
 * report writes one numbered file per drawn kind, while final_drawing only builds a document and
 * leaves the writing to its caller. Both draw with the same options_, and the counter advances in
 * report alone.
 */
#include "orvik/util/svg_exporter.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "beltra/geometry/float_form.hpp"
#include "beltra/log/log.hpp"
#include "beltra/util/invariant.hpp"
#include "orvik/util/io.hpp"
#include "orvik/util/utf8.hpp"

namespace orvik {

std::optional<std::string_view> report_kind_word(ReportKind kind) {
  switch (kind) {
    case ReportKind::ExplFeasible: return "expl_f";
    case ReportKind::ExplInfeasible: return "expl_nf";
    case ReportKind::ExplImproving: return std::nullopt;
    case ReportKind::CmprFeasible: return "cmpr";
    case ReportKind::Final: return "final";
  }
  return std::nullopt;
}

beltra::Result<SvgExporter> SvgExporter::create(std::optional<std::string> final_path,
                                                std::optional<std::string> intermediate_dir) {
  if (intermediate_dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Paths are gathered first and deleted after the listing ends, because it is unspecified
    // whether a directory iterator still sees entries removed during the walk.
    std::vector<fs::path> old_drawings;
    fs::directory_iterator it(*intermediate_dir, ec);
    // A directory that cannot be listed (normally: not created yet) holds no old drawings.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      // path::extension is the part from the last dot on, empty for ".svg", "." and "..".
      if (it->path().filename().extension() != ".svg") continue;
      std::error_code type_ec;
      if (it->is_directory(type_ec)) continue;
      old_drawings.push_back(it->path());
    }
    for (const fs::path& old : old_drawings) {
      // remove returns false with ec clear when the file is already gone, so only a real failure
      // to delete ends create with an error.
      if (!fs::remove(old, ec) && ec) {
        return beltra::Error(ec.message()).context(fmt::format("could not delete old drawing {}", old.string()));
      }
    }
  }
  return SvgExporter(std::move(final_path), std::move(intermediate_dir));
}

void SvgExporter::report(ReportKind kind, const beltra::Solution& solution) {
  const std::optional<std::string_view> word = report_kind_word(kind);
  if (!word) return;  // frequent and never drawn: costs nothing

  if (intermediate_dir_) {
    const std::string label =
        fmt::format("{}_{}_{}", svg_counter_, beltra::display_float(solution.strip_width(), 3), *word);
    const beltra::SvgNode document = beltra::snapshot_to_svg_document(solution.layout_snapshot, options_, label);
    const std::string path = fmt::format("{}/{}.svg", *intermediate_dir_, label);
    if (auto written = write_svg_file(document, path, beltra::log::Level::Trace); !written) {
      throw SvgExportFailure(std::move(written).error().context("failed to write intermediate svg"));
    }
    // Advanced only after a successful write, so the numbers have no gaps; it also keeps two
    // drawings of equal width and kind from sharing a name.
    ++svg_counter_;
  }
}

std::optional<FinalDrawing> SvgExporter::final_drawing(const beltra::Solution& solution) const {
  if (!final_path_) return std::nullopt;
  const std::filesystem::path path(*final_path_);
  // A path ending in a separator, such as "out/", is stopped here.
  BELTRA_INVARIANT(path.has_filename(), "final svg path {} has no file name", *final_path_);
  const std::string stem = path.stem().string();
  BELTRA_INVARIANT(!find_invalid_utf8(stem), "final svg file name is not valid UTF-8");
  return FinalDrawing{beltra::snapshot_to_svg_document(solution.layout_snapshot, options_, stem), path};
}

}  // namespace orvik
