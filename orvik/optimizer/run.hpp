#pragma once
// The run sequence: from the input text to the final solution files.
#include <string_view>

#include "beltra/util/error.hpp"
#include "orvik/cli/cli.hpp"
#include "orvik/util/xoshiro.hpp"

namespace orvik {

// Parses and imports the input, optimises within the configured limits and writes the result
// files. Draws its child generators from `master_rng`. Called once, on the main thread.
beltra::Status run(std::string_view input_text, const RunConfig& config, Xoshiro256pp& master_rng);

// Whether the instance name can be used as one file-name component of the output files: not
// empty, "." or "..", without path separators, drive prefix or control characters, and short
// enough for "final_{name}.json".
beltra::Status check_instance_name(std::string_view name);

}  // namespace orvik
