/*
 * Turns the command line into either a filled MainCli or a CliExit carrying the process exit code.
 * Numeric options are first bound as strings and checked by validators built on parse_u64_decimal,
 * and after a successful parse the same function converts them. Because check and conversion share
 * one parser, an accepted value cannot fail later.
 */
#include "orvik/cli/args.hpp"

#include <CLI/CLI.hpp>

#include <charconv>
#include <ostream>

namespace orvik {

namespace {

constexpr const char* kProgram = "orvik-cli";

// CLI11 takes an empty string from a validator as acceptance and any other text as the error
// message.
CLI::Validator u64_validator() {
  return CLI::Validator(
      [](std::string& value) -> std::string {
        if (parse_u64_decimal(value)) return {};
        return "'" + value + "' is not an unsigned 64-bit decimal number";
      },
      "", "u64");
}

CLI::Validator count_validator() {
  return CLI::Validator(
      [](std::string& value) -> std::string {
        const auto n = parse_u64_decimal(value);
        // Zero is refused, and the upper limit keeps the later cast to size_t lossless where
        // size_t is narrower than 64 bits.
        if (n && *n > 0 && *n <= std::numeric_limits<std::size_t>::max()) return {};
        return "'" + value + "' is not a positive count";
      },
      "", "count");
}

}  // namespace

std::optional<std::uint64_t> parse_u64_decimal(std::string_view text) {
  // One plus sign is dropped: "+5" gives 5, while "+" ends up empty and "++5" fails the digit
  // check.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  // With only digits left, overflow is what can still fail: 18446744073709551615 passes and one
  // more is refused.
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::variant<MainCli, CliExit> parse_main_cli(int argc, const char* const* argv, std::ostream& out,
                                              std::ostream& err) {
  CLI::App app{"", kProgram};

  // The options hold references to these variables, so they must outlive the parse call.
  std::string input;
  std::string global_time;
  std::string exploration;
  std::string compression;
  bool early_termination = false;
  std::string rng_seed;
  std::string workers;

  const auto option = [&app](const char* names, std::string& value, const char* help, const char* value_name,
                             const CLI::Validator& validator) {
    return app.add_option(names, value, help)->type_name(value_name)->check(validator);
  };
  app.add_option("-i,--input", input, "Path to the input JSON file, or a solution JSON file for warm starting")
      ->type_name("INPUT")
      ->required();
  auto* t = option("-t,--global-time", global_time, "Set a global time limit (in seconds)", "GLOBAL_TIME",
                   u64_validator());
  auto* e = option("-e,--exploration", exploration, "Set the exploration phase time limit (in seconds)",
                   "EXPLORATION", u64_validator());
  auto* c = option("-c,--compression", compression, "Set the compression phase time limit (in seconds)",
                   "COMPRESSION", u64_validator());
  // Disabling the override refuses forms such as --early-termination=false.
  app.add_flag("-x,--early-termination", early_termination, "Enable early termination of the optimization process")
      ->disable_flag_override();
  auto* s = option("-s,--rng-seed", rng_seed, "Fixed seed for the random number generator", "RNG_SEED",
                   u64_validator());
  auto* w = option("--workers", workers, "Number of worker threads used by the separator", "WORKERS",
                   count_validator());
  // Set after the options so that the help lists it last.
  app.set_help_flag("-h,--help", "Print help");
  t->excludes(e)->excludes(c);
  // The two phase limits come together or not at all: "-e 60" alone is an error, "-e 60 -c 20" is
  // accepted, and adding -t to that is refused.
  e->needs(c);
  c->needs(e);

  try {
    // CallForHelp derives from ParseError, so its handler must come first, or a help request would
    // end as an error with code 2.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return CliExit{0};
  } catch (const CLI::ParseError& error) {
    err << "error: " << error.what() << "\n\n"
        << CLI::Formatter().make_usage(&app, kProgram) << "\nFor more information, try '--help'.\n";
    return CliExit{2};
  }

  MainCli cli;
  cli.input = input;
  // Validated above, so every present value converts.
  if (*t) cli.global_time = parse_u64_decimal(global_time);
  // An option tests true only if it was given, so an absent one stays empty and differs from an
  // explicit 0.
  if (*e) cli.exploration = parse_u64_decimal(exploration);
  if (*c) cli.compression = parse_u64_decimal(compression);
  cli.early_termination = early_termination;
  if (*s) cli.rng_seed = parse_u64_decimal(rng_seed);
  if (*w) cli.workers = static_cast<std::size_t>(*parse_u64_decimal(workers));
  return cli;
}

}  // namespace orvik
