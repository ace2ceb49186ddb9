/*
 * Takes the program from start-up to its exit status, stopping at the first step that fails. The
 * output directory must exist before the log file inside it can be opened, and the logger must be
 * running before the options are resolved, since that step logs its choices. The input is read
 * only once the configuration stands, and the optimiser then gets text, configuration and a seeded
 * generator. Exceptions derived from std::exception end in the same report as ordinary errors.
 */
#include "orvik/cli/driver.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>
#include <system_error>

#include "beltra/log/log.hpp"
#include "orvik/cli/args.hpp"
#include "orvik/cli/cli.hpp"
#include "orvik/cli/logger.hpp"
#include "orvik/optimizer/run.hpp"
#include "orvik/util/utf8.hpp"
#include "orvik/util/xoshiro.hpp"

namespace orvik {

namespace {

constexpr const char* kOutputDir = "output";

// Returns the exit status 1, so a caller can report and leave in one statement.
int report_error(const beltra::Error& error) {
  std::cerr << "Error: " << error.report() << std::endl;
  return 1;
}

beltra::Error read_error(std::string cause) { return beltra::Error(std::move(cause)).context("could not read input file"); }

int run_driver(int argc, const char* const* argv) {
  beltra::log::mark_main_thread();

  std::error_code ec;
  std::filesystem::create_directories(kOutputDir, ec);
  // A directory that already exists is not an error here.
  if (ec) return report_error(beltra::Error(ec.message()));

  const std::filesystem::path log_path = fmt::format("{}/log.txt", kOutputDir);
  // setup_logger opens the file for appending, so without this removal the lines would follow
  // those of an earlier run.
  std::filesystem::remove(log_path, ec);  // a stale or missing log is no concern

  if (auto status = setup_logger(log_path); !status) return report_error(status.error());
  LOG_INFO("orvik::cli::logger", "[EPOCH]: {}", rfc3339_now());

  auto parsed = parse_main_cli(argc, argv, std::cout, std::cerr);
  // Help and rejected lines leave here, when the output directory and a new log already exist.
  if (const auto* exit = std::get_if<CliExit>(&parsed)) return exit->status;
  const MainCli& cli = std::get<MainCli>(parsed);

  auto config = resolve_run_config(cli, os_random_seed);
  if (!config) return report_error(config.error());
  Xoshiro256pp master_rng = Xoshiro256pp::seed_from_u64(config->seed);

  LOG_INFO("orvik::cli", "[MAIN] system time: {}", rfc3339_now());

  auto input = read_input_file(cli.input);
  if (!input) return report_error(input.error());

  if (auto status = run(*input, *config, master_rng); !status) return report_error(status.error());
  return 0;
}

}  // namespace

beltra::Result<std::string> read_input_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return read_error(std::strerror(errno));
  std::string text;
  struct stat st {};
  // The size is only a hint to avoid regrowth. Pipes and files reporting size 0 skip it and are
  // still read to the end.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved because close may overwrite errno before the message is built.
      const int err = errno;
      ::close(fd);
      return read_error(std::strerror(err));
    }
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  // Checked on the complete text, since a multi-byte character may be split between two 65536-byte
  // reads.
  if (const auto offset = find_invalid_utf8(text)) {
    return read_error(fmt::format("stream did not contain valid UTF-8 (invalid byte at offset {})", *offset));
  }
  return text;
}

int cli_main(int argc, const char* const* argv) {
  try {
    return run_driver(argc, argv);
  } catch (const std::exception& e) {
    // Out of memory or a failed system call deep down: still a report, not a crash.
    return report_error(beltra::Error(e.what()));
  }
}

}  // namespace orvik
