// Import of a 300-item instance (star-shaped outlines of 12 to 40 vertices, separation 1) with the
// item import limited to one thread and with every thread of the default pool. The ratio of the
// two times is the speed-up of the parallel item import.
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <tbb/info.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "beltra/io/import.hpp"
#include "beltra/log/log.hpp"

namespace {

using namespace beltra;

ExtSPInstance instance_300() {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> fraction(0.55f, 1.0f);
  ExtSPInstance inst;
  inst.name = "bench300";
  inst.min_item_separation = 1.0f;
  inst.strip_height = 400.0f;
  for (std::uint64_t id = 0; id < 300; ++id) {
    const int n = 12 + static_cast<int>(id % 29);
    const float radius = 10.0f + static_cast<float>(id % 17) * 3.0f;
    ExtSimplePolygon shape;
    for (int i = 0; i < n; ++i) {
      const float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(n);
      const float r = radius * fraction(rng);
      shape.points.push_back({r * std::cos(a), r * std::sin(a)});
    }
    ExtItem item;
    item.base.id = id;
    item.base.shape.value = shape;
    if (id % 3 == 0)
      item.base.orientation.rotation.value = ExtSteppedRotation{90.0f};
    else
      item.base.orientation.rotation.value = ExtDiscreteRotation{{0.0f, 180.0f}};
    item.demand = 1 + id % 2;
    inst.items.push_back(std::move(item));
  }
  return inst;
}

void BM_ImportInstance(benchmark::State& state) {
  log::set_max_level(log::Level::Info);
  log::set_sink({});
  const ExtSPInstance ext = instance_300();
  const auto threads = static_cast<std::size_t>(state.range(0));
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
  for (auto _ : state) {
    Result<Instance> inst = import_instance(ext);
    if (!inst.ok()) {
      state.SkipWithError(inst.error().report().c_str());
      break;
    }
    benchmark::DoNotOptimize(inst);
  }
  state.counters["threads"] = static_cast<double>(threads);
  state.SetItemsProcessed(state.iterations() * 300);
}

}  // namespace

BENCHMARK(BM_ImportInstance)->Arg(1)->Arg(tbb::info::default_concurrency())->Unit(benchmark::kMillisecond)->UseRealTime();
