#pragma once
// The program's two file writers: the final solution document (JSON) and SVG drawings. Both
// write a complete file, log its canonical location and hand failures back as errors.
#include <filesystem>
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

// Writes the parsed instance and the final solution (run time counted from the start instant)
// to final_json_path(output_dir, instance.name) and logs "[IO] json exported to file://{}".
// The document goes to a temporary file in the output directory that replaces the final name
// only once it is complete, so a failed export never leaves a truncated file or destroys an
// earlier result. System errors are returned as they are, without context.
beltra::Status export_final_json(const beltra::Solution& final_solution, const beltra::ExtSPInstance& instance,
                                 std::string_view output_dir = "output");

// Writes the document's text to `path`, creating missing parent directories ("could not create
// parent directory for svg file"), and logs "[IO] svg exported to file://{}" at `level` when
// that level is enabled (the path is looked up only then).
beltra::Status write_svg_file(const beltra::SvgNode& document, const std::filesystem::path& path,
                              beltra::log::Level level);

// The same for a drawing that replaces an earlier one (the final drawing): the text goes to a
// temporary file beside `path` that replaces it only once complete, like the final JSON, so a
// failed write leaves the earlier drawing in place.
beltra::Status replace_svg_file(const beltra::SvgNode& document, const std::filesystem::path& path,
                                beltra::log::Level level);

}  // namespace orvik
