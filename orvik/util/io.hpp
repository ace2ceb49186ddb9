#pragma once
// The program's two file writers: the final solution document (JSON) and SVG drawings. Both
// write a complete file, log its canonical location and hand failures back as errors.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "beltra/io/ext_records.hpp"
#include "beltra/io/svg/svg_document.hpp"
#include "beltra/log/log.hpp"
#include "beltra/probs/spp/entities/solution.hpp"
#include "beltra/util/error.hpp"

namespace orvik {

// "{output_dir}/final_{name}.json".
std::string final_json_path(std::string_view output_dir, std::string_view instance_name);

// The final drawing and where it goes.
struct FinalDrawing {
  beltra::SvgNode document;
  std::filesystem::path path;
};

// The run's result: writes the final drawing (when given) and the parsed instance with the final
// solution (run time counted from the start instant) to final_json_path(output_dir,
// instance.name), then logs "[IO] svg exported to file://{}" and "[IO] json exported to
// file://{}". Both files are first written in full to temporary files of their own beside them,
// then renamed over the earlier files, the drawing first, and the directory is synced; a failure
// before the renames leaves both earlier files as they were and no temporary behind. Errors of the
// drawing carry the context "failed to write final svg"; those of the document are the system's,
// without context.
beltra::Status export_final_files(const std::optional<FinalDrawing>& drawing, const beltra::Solution& final_solution,
                                  const beltra::ExtSPInstance& instance, std::string_view output_dir = "output");

// The document alone: export_final_files without a drawing.
beltra::Status export_final_json(const beltra::Solution& final_solution, const beltra::ExtSPInstance& instance,
                                 std::string_view output_dir = "output");

// Writes the document's text to `path`, creating missing parent directories ("could not create
// parent directory for svg file"), and logs "[IO] svg exported to file://{}" at `level` when
// that level is enabled (the path is looked up only then).
beltra::Status write_svg_file(const beltra::SvgNode& document, const std::filesystem::path& path,
                              beltra::log::Level level);

}  // namespace orvik
