/*
 * Settles the time limits first, the one step here that can return an error, then early
 * termination, worker count and seed. The seed comes last, so a refused combination of limits
 * never calls `fresh_seed`. Overrides and fallbacks are logged as warnings. os_random_seed fits
 * the `fresh_seed` parameter and supplies the value when the command line has none.
 */
#include "orvik/cli/cli.hpp"

#include <sys/random.h>

#include <cerrno>
#include <random>

#include "beltra/log/log.hpp"

namespace orvik {

namespace {

constexpr std::uint64_t kDefaultTimeSecs = 600;
constexpr float kExplorationShare = 0.8f;
constexpr float kCompressionShare = 0.2f;
constexpr std::size_t kDefaultWorkers = 3;
constexpr std::size_t kMaxConsecutiveFailedAttempts = 10;
constexpr float kShrinkDecay = 0.9f;

}  // namespace

TimeLimits split_global_time(std::uint64_t secs) {
  const auto total = static_cast<double>(secs);
  // The constants keep their single-precision error when widened: 600 s gives about 480.000007 s
  // and 120.000002 s, not exactly 480 and 120.
  return {Duration::from_secs_f64(total * static_cast<double>(kExplorationShare)),
          Duration::from_secs_f64(total * static_cast<double>(kCompressionShare))};
}

beltra::Result<TimeLimits> resolve_time_limits(const MainCli& cli) {
  const bool g = cli.global_time.has_value();
  const bool e = cli.exploration.has_value();
  const bool c = cli.compression.has_value();
  if (g && !e && !c) return split_global_time(*cli.global_time);
  if (!g && e && c) return TimeLimits{Duration::from_secs(*cli.exploration), Duration::from_secs(*cli.compression)};
  if (!g && !e && !c) {
    LOG_WARN("orvik::cli", "[MAIN] no time limit specified");
    return split_global_time(kDefaultTimeSecs);
  }
  // Five of the eight presence patterns end here, for example exploration without compression, or
  // a global limit together with either of them.
  return beltra::Error(
      "invalid command-line pattern for the time limits: the command-line parser should have refused it");
}

beltra::Result<RunConfig> resolve_run_config(const MainCli& cli, const std::function<std::uint64_t()>& fresh_seed) {
  auto limits = resolve_time_limits(cli);
  if (!limits) return std::move(limits).error();

  RunConfig config;
  config.exploration_time = limits->exploration;
  config.compression_time = limits->compression;

  config.early_termination = cli.early_termination;
  // Without the flag the attempt limit stays empty and the decay stays 0.
  if (cli.early_termination) {
    LOG_WARN("orvik::cli", "[MAIN] early termination enabled!");
    config.max_consecutive_failed_attempts = kMaxConsecutiveFailedAttempts;
    config.shrink_decay = kShrinkDecay;
  }
  if (cli.rng_seed) LOG_WARN("orvik::args", "[MAIN] overriding RNG seed: {}", *cli.rng_seed);
  config.n_workers = kDefaultWorkers;
  if (cli.workers) {
    LOG_WARN("orvik::args", "[MAIN] overriding separator worker count: {}", *cli.workers);
    config.n_workers = *cli.workers;
  }
  LOG_INFO("orvik::cli", "[MAIN] configured to explore for {}s and compress for {}s", config.exploration_time.secs,
           config.compression_time.secs);

  // Both branches log the seed, so the log holds the value to pass in for the same random start.
  if (cli.rng_seed) {
    config.seed = *cli.rng_seed;
    LOG_INFO("orvik::cli", "[MAIN] using seed: {}", config.seed);
  } else {
    config.seed = fresh_seed();
    LOG_WARN("orvik::cli", "[MAIN] no seed provided, using: {}", config.seed);
  }
  return config;
}

std::uint64_t os_random_seed() {
  std::uint64_t seed = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&seed);
  std::size_t filled = 0;
  while (filled < sizeof seed) {
    // getrandom may deliver fewer bytes than asked, so the loop continues behind those already
    // filled. An interrupted call is simply repeated.
    const ssize_t n = ::getrandom(bytes + filled, sizeof seed - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // No getrandom: the kernel's random device through the standard library.
      std::random_device device("/dev/urandom");
      // random_device yields 32 bits per call, so two calls make up the 64. Bytes already in
      // `seed` are dropped.
      return (static_cast<std::uint64_t>(device()) << 32) | device();
    }
    filled += static_cast<std::size_t>(n);
  }
  return seed;
}

}  // namespace orvik
