#pragma once
// The command line of orvik-cli: options, their relations and help texts.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace orvik {

// The parsed command line; defaults are applied later, by the run configuration.
struct MainCli {
  std::string input;
  std::optional<std::uint64_t> global_time;
  std::optional<std::uint64_t> exploration;
  std::optional<std::uint64_t> compression;
  bool early_termination = false;
  std::optional<std::uint64_t> rng_seed;
  std::optional<std::size_t> workers;  // never 0

  friend bool operator==(const MainCli&, const MainCli&) = default;
};

// The process is to end with this status: 0 after printing the help, 2 for a rejected line.
struct CliExit {
  int status;
};

// Parses the command line. Help goes to `out`; a rejected line prints the parser's message and
// the usage to `err`.
std::variant<MainCli, CliExit> parse_main_cli(int argc, const char* const* argv, std::ostream& out,
                                              std::ostream& err);

// An unsigned 64-bit decimal: optional "+", then digits only.
std::optional<std::uint64_t> parse_u64_decimal(std::string_view text);

}  // namespace orvik
