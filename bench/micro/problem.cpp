// save and restore of a strip-packing problem with 100 placed items: the calls every separator
// iteration makes. Restore is measured on its three paths: nothing to replay, a few moved items
// to replay (same container), and a rebuild after a strip-width change.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "beltra/io/import.hpp"
#include "beltra/log/log.hpp"
#include "beltra/probs/spp/entities/problem.hpp"

namespace {

using namespace beltra;

Problem problem_100() {
  log::set_max_level(log::Level::Info);
  log::set_sink({});
  ExtSPInstance inst;
  inst.name = "bench100";
  inst.min_item_separation = 0.5f;
  inst.strip_height = 100.0f;
  for (std::uint64_t id = 0; id < 20; ++id) {
    ExtItem item;
    item.base.id = id;
    const float w = 4.0f + static_cast<float>(id % 5);
    item.base.shape.value = ExtSimplePolygon{{{0, 0}, {w, 0}, {w, 3}, {w / 2, 6}, {0, 3}}};
    item.base.orientation.rotation.value = ExtSteppedRotation{90.0f};
    item.demand = 5;
    inst.items.push_back(std::move(item));
  }
  Problem p = std::move(Problem::create(std::move(import_instance(inst)).value())).value();
  (void)p.change_strip_width(200.0f);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> x(5, 195), y(5, 95);
  for (std::size_t i = 0; i < 20; ++i)
    for (int k = 0; k < 5; ++k) p.place_item({i, {0.0f, {x(rng), y(rng)}, false}});
  return p;
}

// Moves the first n placed items a little.
void move_items(Problem& p, int n) {
  std::vector<PlacedItemKey> keys;
  for (const auto& e : p.layout().placed_items())
    if (static_cast<int>(keys.size()) < n) keys.push_back(e.key);
  for (PlacedItemKey k : keys) {
    SPPlacement s = p.remove_item(k);
    s.d_transf.translation.first += 0.5f;
    p.place_item(s);
  }
}

void BM_Save(benchmark::State& state) {
  Problem p = problem_100();
  for (auto _ : state) benchmark::DoNotOptimize(p.save());
  state.SetItemsProcessed(state.iterations());
}

void BM_RestoreUnchanged(benchmark::State& state) {
  Problem p = problem_100();
  const Solution s = p.save();
  for (auto _ : state) p.restore(s);
  state.SetItemsProcessed(state.iterations());
}

// Alternates between two solutions that differ in `range(0)` moved items.
void BM_RestoreMoved(benchmark::State& state) {
  Problem p = problem_100();
  const Solution a = p.save();
  move_items(p, static_cast<int>(state.range(0)));
  const Solution b = p.save();
  for (auto _ : state) {
    p.restore(a);
    p.restore(b);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}

// Alternates between solutions of two strip containers: every restore rebuilds the layout.
void BM_RestoreRebuild(benchmark::State& state) {
  Problem p = problem_100();
  const Solution a = p.save();
  (void)p.change_strip_width(199.0f);
  const Solution b = p.save();
  for (auto _ : state) {
    p.restore(a);
    p.restore(b);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}

}  // namespace

BENCHMARK(BM_Save)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RestoreUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RestoreMoved)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RestoreRebuild)->Unit(benchmark::kMicrosecond);
