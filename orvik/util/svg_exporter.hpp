#pragma once
// The solution listener of the run: draws reported solutions as SVG files, one per intermediate
// solution in the run's solutions directory; and, when the run asks for it, the final drawing
// next to the final JSON file.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "beltra/io/svg/layout_to_svg.hpp"
#include "beltra/probs/spp/entities/solution.hpp"
#include "beltra/util/error.hpp"
#include "orvik/optimizer/solution_listener.hpp"
#include "orvik/util/io.hpp"

namespace orvik {

// A drawing that could not be written ("failed to write intermediate svg" or "failed to write
// final svg", caused by the writer's error). Thrown out of `report`, which has no result, and
// turned back into the error that ends the run by the run sequence.
class SvgExportFailure : public std::runtime_error {
 public:
  explicit SvgExportFailure(beltra::Error error) : std::runtime_error(error.message()), error_(std::move(error)) {}
  const beltra::Error& error() const { return error_; }

 private:
  beltra::Error error_;
};

// The word naming a report kind in file names; none for kind ExplImproving, which is not drawn.
std::optional<std::string_view> report_kind_word(ReportKind kind);

class SvgExporter final : public SolutionListener {
 public:
  // Deletes the old drawings (regular files named *.svg) of `intermediate_dir`; a directory
  // that does not exist yet holds none. A drawing that cannot be deleted is an error.
  static beltra::Result<SvgExporter> create(std::optional<std::string> final_path,
                                            std::optional<std::string> intermediate_dir);

  // Kind ExplImproving writes nothing. Every other kind, Final included, writes
  // "{counter}_{width:.3}_{word}.svg" into the intermediate directory. Throws SvgExportFailure
  // when a file cannot be written.
  void report(ReportKind kind, const beltra::Solution& solution) override;

  // The final drawing, captioned with the final file's stem, for the run to write beside the
  // final document (export_final_files) once it has a result; none without a final path.
  std::optional<FinalDrawing> final_drawing(const beltra::Solution& solution) const;

  std::uint64_t svg_counter() const { return svg_counter_; }
  const std::optional<std::string>& final_path() const { return final_path_; }
  const std::optional<std::string>& intermediate_dir() const { return intermediate_dir_; }

 private:
  SvgExporter(std::optional<std::string> final_path, std::optional<std::string> intermediate_dir)
      : final_path_(std::move(final_path)), intermediate_dir_(std::move(intermediate_dir)) {}

  std::optional<std::string> final_path_;
  std::optional<std::string> intermediate_dir_;
  std::uint64_t svg_counter_ = 0;
  beltra::SvgDrawOptions options_;  // the exporter always draws with the default options
};

}  // namespace orvik
