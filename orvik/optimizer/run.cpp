/*
 * Takes one input from text to its final files. `run` only turns a drawing exception into an error
 * status; `run_sequence` does the work: import, initial layout, exploration, compression, export.
 * The problem changes owner from stage to stage, while the thread pool, the exporter and the
 * terminator serve both optimisation phases. Each stage that fails returns its error at once, and
 * the child generators are drawn from `master_rng` in a fixed order, so adding or moving a draw
 * changes the later stages' results.
 */
#include "orvik/optimizer/run.hpp"

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <utility>

#include "beltra/geometry/float_form.hpp"
#include "beltra/io/import.hpp"
#include "beltra/io/import_solution.hpp"
#include "beltra/io/json_document.hpp"
#include "beltra/log/log.hpp"
#include "beltra/probs/spp/entities/problem.hpp"
#include "orvik/cli/ctrlc_terminator.hpp"
#include "orvik/optimizer/compress.hpp"
#include "orvik/optimizer/explore.hpp"
#include "orvik/optimizer/lbf.hpp"
#include "orvik/optimizer/separator.hpp"
#include "orvik/optimizer/thread_pool.hpp"
#include "orvik/quantify/tracker.hpp"
#include "orvik/util/io.hpp"
#include "orvik/util/svg_exporter.hpp"

namespace orvik {

namespace {

constexpr const char* kOutputDir = "output";
// The longest name for which "final_{name}.json" still fits the usual 255-byte file-name limit.
constexpr std::size_t kMaxNameBytes = 255 - 11;

std::uint64_t total_missing(const beltra::Problem& problem) {
  std::uint64_t n = 0;
  for (const std::uint64_t q : problem.missing_item_qtys()) n += q;
  return n;
}

bool is_overlap_free(const beltra::Instance& instance, const beltra::Solution& solution) {
  // The loss is measured with a new problem and a new tracker, independent of any state the phases
  // left behind. If the problem cannot be built, the answer is false, which makes the caller
  // refuse to write the result.
  auto problem = beltra::Problem::create(instance);
  if (!problem) return false;
  problem->restore(solution);
  return CollisionTracker(problem->layout()).get_total_loss() == 0.0f;
}

beltra::Status run_sequence(std::string_view input_text, const RunConfig& config, Xoshiro256pp& master_rng) {
  // Input.
  auto parsed = beltra::parse_input_json(input_text);
  if (!parsed) return std::move(parsed).error();
  const beltra::ExtSPInstance& ext_instance = parsed->instance;

  auto imported = beltra::import_instance(ext_instance);
  if (!imported) return std::move(imported).error();
  beltra::Instance instance = std::move(imported).value();

  std::optional<beltra::Solution> warm_start;
  if (parsed->solution) {
    // This problem serves only to import the solution. It is built from a copy, since `instance`
    // is still needed for the one that gets optimised.
    auto problem = beltra::Problem::create(instance);
    if (!problem) return std::move(problem).error();
    auto solution = beltra::import_solution(*parsed->solution, *problem);
    if (!solution) return std::move(solution).error();
    warm_start = std::move(solution).value();
  }

  LOG_INFO("orvik::cli", "[MAIN] loaded instance {} with #{} items", ext_instance.name, instance.total_item_qty());

  // The one pool of separator threads of both phases, started before anything under output/ is
  // touched or any work is done: a worker count that the system cannot serve ends the run at once.
  auto started_pool = ThreadPool::create(config.n_workers);
  if (!started_pool) return std::move(started_pool).error();
  const std::shared_ptr<ThreadPool> separator_pool = std::move(started_pool).value();

  // Set-up: nothing under output/ that carries the name is touched before the name is checked.
  if (auto name_ok = check_instance_name(ext_instance.name); !name_ok) return name_ok;
  const std::string svg_path = fmt::format("{}/final_{}.svg", kOutputDir, ext_instance.name);
  const std::string solutions_dir = fmt::format("{}/sols_{}", kOutputDir, ext_instance.name);

  auto exporter = SvgExporter::create(svg_path, solutions_dir);
  if (!exporter) return std::move(exporter).error();
  Terminator terminator = Terminator::create();

  // Initial solution.
  std::optional<beltra::Problem> problem;
  if (warm_start) {
    LOG_INFO("orvik::optimizer", "[OPT] warm starting from provided initial solution");
    // Both branches move `instance` away, so from here on it must be reached through the problem.
    auto fresh = beltra::Problem::create(std::move(instance));
    if (!fresh) return std::move(fresh).error();
    fresh->restore(*warm_start);
    // Counted while `fresh` is still whole, as the completing branch moves it away. With a demand
    // of 10 and 3 copies missing, the warning reads "places 7 of 10 copies, placing the other 3".
    const std::uint64_t missing = total_missing(*fresh);
    if (missing == 0) {
      problem.emplace(std::move(fresh).value());
    } else {
      // The optimisation never adds items: copies the solution leaves out are placed first.
      LOG_WARN("orvik::optimizer", "[OPT] warm-start solution places {} of {} copies, placing the other {}",
               fresh->instance().total_item_qty() - missing, fresh->instance().total_item_qty(), missing);
      // This child generator is drawn only when copies are missing, so a complete warm start gives
      // the later phases different generators than a completed one.
      auto completed = LBFBuilder::completing(std::move(fresh).value(), master_rng.child()).construct();
      if (!completed) return std::move(completed).error();
      LBFBuilder builder = std::move(completed).value();
      problem.emplace(std::move(builder.problem()));
    }
  } else {
    auto builder = LBFBuilder::create(std::move(instance), master_rng.child());
    if (!builder) return std::move(builder).error();
    auto built = std::move(builder).value().construct();
    if (!built) return std::move(built).error();
    LBFBuilder constructed = std::move(built).value();
    problem.emplace(std::move(constructed.problem()));
  }

  const std::uint64_t n_workers = config.n_workers;
  std::optional<std::uint64_t> max_failed;
  // Left empty when not configured, in which case failed attempts do not end the exploration.
  if (config.max_consecutive_failed_attempts) max_failed = *config.max_consecutive_failed_attempts;

  // Exploration.
  terminator.new_timeout(config.exploration_time);
  std::optional<Separator> explorer;
  // The separator insists on a pool with exactly one thread per worker, which holds because both
  // numbers come from `config.n_workers`.
  explorer.emplace(std::move(*problem), SeparatorConfig::exploration(n_workers), master_rng.child(), separator_pool);
  problem.reset();
  std::vector<beltra::Solution> feasible = explore(*explorer, *exporter, terminator, max_failed);
  // Valid without a check, because `explore` returns at least one solution and puts the narrowest
  // last.
  beltra::Solution narrowest = std::move(feasible.back());
  // Releases the wider solutions before the compression begins.
  feasible.clear();

  // Compression, on the problem handed over from the exploration's separator.
  terminator.new_timeout(config.compression_time);
  Xoshiro256pp compression_rng = master_rng.child();
  beltra::Problem handed_over = std::move(*explorer).into_problem();
  // Frees the first separator with its workers and trackers before the second one allocates its
  // own; the local `separator_pool` keeps the threads alive in between.
  explorer.reset();
  Separator compressor(std::move(handed_over), SeparatorConfig::compression(n_workers), compression_rng,
                       separator_pool);
  const beltra::Solution final_solution =
      compress(compressor, narrowest, *exporter, terminator, config.early_termination, config.compression_time);

  // Only a warm start can begin with overlapping items; when the phases never got rid of them
  // the result is no packing and is not written.
  if (warm_start && !is_overlap_free(compressor.problem().instance(), final_solution))
    return beltra::Error(fmt::format(
        "the warm-start layout could not be made overlap-free at strip width {} before the run ended; no "
        "solution written",
        beltra::display_float(final_solution.strip_width(), 3)));

  // Export: both final files, or neither.
  return export_final_files(exporter->final_drawing(final_solution), final_solution, ext_instance, kOutputDir);
}

}  // namespace

// The tests run in order and the first that fails supplies the message. Names with inner dots such
// as "a.b" pass.
beltra::Status check_instance_name(std::string_view name) {
  auto refused = [&](std::string_view why) {
    return beltra::Error(fmt::format("instance name \"{}\" cannot be used as a file name: {}", name, why));
  };
  if (name.empty()) return refused("it is empty");
  if (name == "." || name == "..") return refused("it names a directory");
  // Both kinds of slash are refused on every platform, so a name is accepted or refused alike
  // everywhere.
  if (name.find_first_of("/\\") != std::string_view::npos) return refused("it contains a path separator");
  const auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  // Catches names such as "C:part", which Windows reads as relative to a drive; "ab:c" passes this
  // test.
  if (name.size() >= 2 && is_letter(name[0]) && name[1] == ':') return refused("it starts with a drive prefix");
  for (const char c : name) {
    // Where `char` is signed, bytes from 0x80 up are negative and would pass for control
    // characters; the cast keeps UTF-8 names usable.
    const auto u = static_cast<unsigned char>(c);
    // Does not go through `refused`, which would put the control character into the message.
    if (u < 0x20 || u == 0x7F) return beltra::Error("instance name cannot be used as a file name: it contains a control character");
  }
  // Counts bytes, not characters: 244 pass and 245 fail, and an "é" in UTF-8 uses two.
  if (name.size() > kMaxNameBytes) return refused(fmt::format("it is longer than {} bytes", kMaxNameBytes));
  return beltra::ok_status();
}

beltra::Status run(std::string_view input_text, const RunConfig& config, Xoshiro256pp& master_rng) {
  try {
    // Only `SvgExportFailure` is translated here; other exceptions pass through to the caller.
    return run_sequence(input_text, config, master_rng);
  } catch (const SvgExportFailure& failure) {
    // A drawing that cannot be written ends the run like any other error.
    return failure.error();
  }
}

}  // namespace orvik
