/*
 * Feeds command lines to parse_main_cli and checks the three outcomes: a filled MainCli, a refusal
 * with status 2 and the usage text on the error stream, and a help request with status 0. The
 * parse helper builds argc and argv and captures both streams in strings, so the tests need no
 * separate process. The tables cover number syntax, the rules on combining time limits and the
 * order of options in the help text.
 */
#include "orvik/cli/args.hpp"

#include <gtest/gtest.h>

// Test cases name only the fields they set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <sstream>
#include <string>
#include <vector>

namespace orvik {
namespace {

// Holds either the parsed options or the exit request, together with the text written to the two
// streams.
struct Parsed {
  std::variant<MainCli, CliExit> result;
  std::string out;
  std::string err;
};

Parsed parse(std::vector<std::string> args) {
  // The program name has to be inserted before the pointers are collected below, since inserting
  // into the vector could move the strings and leave the pointers dangling.
  args.insert(args.begin(), "orvik-cli");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out;
  std::ostringstream err;
  auto result = parse_main_cli(static_cast<int>(argv.size()), argv.data(), out, err);
  return {std::move(result), out.str(), err.str()};
}

TEST(ParseMainCli, AcceptedLines) {
  // Fields that a case leaves out keep the defaults of MainCli, so the comparison also shows that
  // the options given do not touch other fields. 18446744073709551615 is the largest 64-bit
  // unsigned value and must be accepted; the table of refusals holds the next number up.
  const struct {
    std::vector<std::string> args;
    MainCli expected;
  } cases[] = {
      {{"-i", "in.json"}, {.input = "in.json"}},
      {{"--input=in.json", "--global-time", "100"}, {.input = "in.json", .global_time = 100}},
      {{"-i", "a", "-e", "60", "-c", "+30"}, {.input = "a", .exploration = 60, .compression = 30}},
      {{"-i", "a", "-t", "0"}, {.input = "a", .global_time = 0}},
      {{"-i", "a", "-t", "18446744073709551615"}, {.input = "a", .global_time = 18446744073709551615ULL}},
      {{"-i", "a", "-t", "010"}, {.input = "a", .global_time = 10}},  // decimal, not octal
      {{"-i", "a", "-x", "-s", "42", "--workers", "8"},
       {.input = "a", .early_termination = true, .rng_seed = 42, .workers = 8}},
      {{"-i", "a", "--workers", "+4"}, {.input = "a", .workers = 4}},
  };
  for (const auto& c : cases) {
    const Parsed p = parse(c.args);
    ASSERT_TRUE(std::holds_alternative<MainCli>(p.result)) << c.args[1] << " " << p.err;
    EXPECT_EQ(std::get<MainCli>(p.result), c.expected);
    EXPECT_EQ(p.err, "");
  }
}

TEST(ParseMainCli, RejectedLinesExitWithStatus2AndUsage) {
  // A global limit excludes the phase limits, and -e and -c are valid only as a pair. Numbers must
  // be whole, decimal and in range: 1.5, -3 and 0x10 are refused, as is a worker count of 0.
  const std::vector<std::vector<std::string>> cases = {
      {},                                            // --input missing
      {"-t", "100"},                                 // --input missing
      {"-i", "x.json", "-t", "100", "-e", "5", "-c", "5"},
      {"-i", "x", "-t", "100", "-e", "5"},
      {"-i", "x", "-e", "5"},
      {"-i", "x", "-c", "5"},
      {"-i", "x", "--workers", "0"},
      {"-i", "x", "--workers", "-1"},
      {"-i", "x", "--workers", "three"},
      {"-i", "x", "-t", "1.5"},
      {"-i", "x", "-t", "-3"},
      {"-i", "x", "-t", "18446744073709551616"},
      {"-i", "x", "-t", "0x10"},
      {"-i", "x", "-s", ""},
      {"-i", "x", "-x=1"},                           // the flag takes no value
      {"-i", "x", "--unknown"},
      {"-i", "x", "extra"},
      {"-i"},
  };
  for (const auto& args : cases) {
    const Parsed p = parse(args);
    ASSERT_TRUE(std::holds_alternative<CliExit>(p.result)) << ::testing::PrintToString(args);
    EXPECT_EQ(std::get<CliExit>(p.result).status, 2);
    // The usage goes to the error stream and the output stream stays empty, so a caller reading
    // the output does not mistake it for a result.
    EXPECT_NE(p.err.find("Usage: orvik-cli"), std::string::npos) << p.err;
    EXPECT_EQ(p.out, "");
  }
}

TEST(ParseMainCli, HelpListsEveryOptionWithItsText) {
  // Both spellings must give the same listing on the output stream and nothing on the error
  // stream.
  for (const char* flag : {"-h", "--help"}) {
    const Parsed p = parse({flag});
    ASSERT_TRUE(std::holds_alternative<CliExit>(p.result));
    EXPECT_EQ(std::get<CliExit>(p.result).status, 0);
    EXPECT_EQ(p.err, "");
    for (const char* text : {"-i,--input INPUT", "Path to the input JSON file, or a solution JSON file for warm starting",
                             "-t,--global-time GLOBAL_TIME", "Set a global time limit (in seconds)",
                             "-e,--exploration EXPLORATION", "Set the exploration phase time limit (in seconds)",
                             "-c,--compression COMPRESSION", "Set the compression phase time limit (in seconds)",
                             "-x,--early-termination", "Enable early termination of the optimization process",
                             "-s,--rng-seed RNG_SEED", "Fixed seed for the random number generator",
                             "--workers WORKERS", "Number of worker threads used by the separator", "-h,--help",
                             "Print help"}) {
      EXPECT_NE(p.out.find(text), std::string::npos) << text;
    }
    // The options in their table order, the help last.
    std::size_t at = 0;
    for (const char* name : {"--input", "--global-time", "--exploration", "--compression", "--early-termination",
                             "--rng-seed", "--workers", "--help"}) {
      // Each search starts at the previous hit, so a name that appears only before its predecessor
      // is not found and fails the test.
      const std::size_t found = p.out.find(name, at);
      ASSERT_NE(found, std::string::npos) << name << " out of order in\n" << p.out;
      at = found;
    }
  }
}

}  // namespace
}  // namespace orvik
