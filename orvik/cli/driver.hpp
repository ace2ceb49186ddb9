#pragma once
// The entry point of orvik-cli: start-up, command line, input file and the final report.
#include <filesystem>
#include <string>

#include "beltra/util/error.hpp"

namespace orvik {

// Runs the whole program in the working directory and returns the process exit status: 0 after a
// complete run or the help, 1 after an error report ("Error: " and the report on standard
// error), 2 for a rejected command line.
int cli_main(int argc, const char* const* argv);

// The whole file as UTF-8 text; errors carry "could not read input file" with the cause.
beltra::Result<std::string> read_input_file(const std::filesystem::path& path);

}  // namespace orvik
