// Separation of a 50-item layout squeezed 3 % below its constructive width, with 1, 2, 4 and 8
// workers: separator iterations and sample evaluations per second of wall time.
#include <benchmark/benchmark.h>

#include <string>

#include "beltra/io/import.hpp"
#include "beltra/io/json_document.hpp"
#include "orvik/cli/ctrlc_terminator.hpp"
#include "orvik/optimizer/lbf.hpp"
#include "orvik/optimizer/separator.hpp"
#include "orvik/optimizer/solution_listener.hpp"
#include "orvik/optimizer/thread_pool.hpp"

namespace {

using namespace orvik;

// Ten shapes, five copies each, on a strip of height 30.
std::string instance_json() {
  const char* shapes[] = {
      R"({"type": "rectangle", "data": {"x_min": 0, "y_min": 0, "width": 6, "height": 3}})",
      R"({"type": "rectangle", "data": {"x_min": 0, "y_min": 0, "width": 4, "height": 4}})",
      R"({"type": "simple_polygon", "data": [[0, 0], [6, 0], [0, 4]]})",
      R"({"type": "simple_polygon", "data": [[0, 0], [5, 0], [5, 1], [1, 1], [1, 4], [0, 4]]})",
      R"({"type": "simple_polygon", "data": [[0, 0], [6, 0], [6, 1.5], [3.75, 1.5], [3.75, 4], [2.25, 4], [2.25, 1.5], [0, 1.5]]})",
      R"({"type": "simple_polygon", "data": [[0, 0], [5, 0], [5, 4], [3.5, 4], [3.5, 1.5], [1.5, 1.5], [1.5, 4], [0, 4]]})",
      R"({"type": "simple_polygon", "data": [[1, 0], [3, 0], [4, 1.5], [3, 3], [1, 3], [0, 1.5]]})",
      R"({"type": "simple_polygon", "data": [[0, 0], [7, 0], [6, 2], [1, 2]]})",
      R"({"type": "simple_polygon", "data": [[0, 0], [3, 0], [3, 3], [2, 5], [0, 3]]})",
      R"({"type": "simple_polygon", "data": [[0, 0], [4, 1], [5, 4], [2, 5], [-1, 3]]})",
  };
  std::string items;
  for (int i = 0; i < 10; ++i) {
    if (i > 0) items += ",";
    // Each entry of shapes is already a complete JSON object and is pasted in unchanged. The
    // demand of 5 turns ten shapes into 50 items.
    items += R"({"id": )" + std::to_string(i) +
             R"(, "orientation": {"rotation": {"mode": "discrete", "angles": [0, 90, 180, 270]}}, "shape": )" +
             shapes[i] + R"(, "demand": 5})";
  }
  return R"({"name": "bench50", "min_item_separation": 0.0, "strip_height": 30, "items": [)" + items + "]}";
}

// The constructive layout, squeezed: items right of the middle overlap their neighbours.
struct Start {
  beltra::Problem problem;
};

Start make_start() {
  // Text becomes an instance in two steps, parsing and then importing. Both results are unwrapped
  // without a check, so the literals above must stay valid input.
  beltra::Instance instance =
      std::move(beltra::import_instance(std::move(beltra::parse_instance(instance_json())).value())).value();
  auto built = std::move(std::move(LBFBuilder::create(std::move(instance), Xoshiro256pp::seed_from_u64(1))).value())
                   .construct();
  beltra::Problem problem = std::move(built).value().problem();
  return {std::move(problem)};
}

void BM_Separate(benchmark::State& state) {
  // The static runs the construction once, on the first call. The runs with 1, 2, 4 and 8 workers
  // then start from the same layout, which makes their figures comparable.
  static const Start start = make_start();
  SeparatorConfig config = SeparatorConfig::exploration(static_cast<std::uint64_t>(state.range(0)));
  config.iter_no_imprv_limit = 50;
  config.strike_limit = 1;
  Separator sep(start.problem, config, Xoshiro256pp::seed_from_u64(7));
  // A constructive width of 100 would become 97 here. This happens once, before the timed loop.
  if (!sep.change_strip_width(0.97f * start.problem.strip_width(), std::nullopt).ok()) {
    state.SkipWithError("resize failed");
    return;
  }
  // The snapshot is taken after the squeeze, so it holds the overlapping layout that each pass has
  // to separate.
  const beltra::Solution squeezed = sep.problem().save();
  const Terminator terminator = Terminator::unregistered();
  NullListener listener;

  std::uint64_t iterations = 0;
  std::uint64_t evals = 0;
  for (auto _ : state) {
    // Without this rollback the second pass would start from the layout the first one left behind,
    // with little or nothing to separate. Its cost is part of the measured time.
    sep.rollback(squeezed, nullptr);
    // Both counters keep running across passes, so the values before the call are subtracted
    // afterwards: 100 before and 180 after adds 80.
    const std::uint64_t steps0 = step_counter.load();
    const std::uint64_t evals0 = sep.total_evals();
    benchmark::DoNotOptimize(sep.separate(terminator, listener));
    iterations += step_counter.load() - steps0;
    evals += sep.total_evals() - evals0;
  }
  // kIsRate divides the total by the elapsed time, which is wall time because the benchmark is
  // registered with UseRealTime.
  state.counters["iter/s"] = benchmark::Counter(static_cast<double>(iterations), benchmark::Counter::kIsRate);
  state.counters["evals/s"] = benchmark::Counter(static_cast<double>(evals), benchmark::Counter::kIsRate);
  // This is a plain ratio without time in it, so it shows whether the work per iteration shifts
  // with the number of workers, apart from speed.
  state.counters["evals/iter"] = static_cast<double>(evals) / static_cast<double>(iterations);
}
// Wall time is needed because the default CPU time counts the calling thread and would miss work
// done on other threads.
BENCHMARK(BM_Separate)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

// The pool's own cost per run: start every thread on an empty task and wait for all of them.
void BM_PoolRoundTrip(benchmark::State& state) {
  // The pool is created outside the loop, so creating its threads is not part of the round trip.
  ThreadPool pool(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) pool.run_each([](std::size_t k) { benchmark::DoNotOptimize(k); });
}
BENCHMARK(BM_PoolRoundTrip)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
