#pragma once
// Turns the parsed command line into the run configuration: time limits, early termination,
// worker count and seed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "beltra/util/error.hpp"
#include "orvik/cli/args.hpp"
#include "orvik/util/duration.hpp"

namespace orvik {

struct RunConfig {
  Duration exploration_time;
  Duration compression_time;
  bool early_termination = false;
  std::optional<std::size_t> max_consecutive_failed_attempts;  // 10 with early termination
  float shrink_decay = 0.0f;                                    // 0.9 with early termination
  std::size_t n_workers = 3;
  std::uint64_t seed = 0;

  friend bool operator==(const RunConfig&, const RunConfig&) = default;
};

struct TimeLimits {
  Duration exploration;
  Duration compression;
  friend bool operator==(const TimeLimits&, const TimeLimits&) = default;
};

// A global limit of `secs` split 0.8 / 0.2 (the single-precision constants, widened).
TimeLimits split_global_time(std::uint64_t secs);

// -t splits the global limit, -e with -c are taken exactly, none splits 600 s (with a warning);
// any other combination is an internal error (the parser refuses it).
beltra::Result<TimeLimits> resolve_time_limits(const MainCli& cli);

// The whole resolution with its log lines, ending with the seed line. `fresh_seed` is called
// only when no seed was given.
beltra::Result<RunConfig> resolve_run_config(const MainCli& cli, const std::function<std::uint64_t()>& fresh_seed);

// A 64-bit seed from the operating system's random source.
std::uint64_t os_random_seed();

}  // namespace orvik
