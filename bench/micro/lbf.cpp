// Constructive initial placement of a 100-item instance: ten kinds of polygon (8 to 30
// vertices), ten copies each, four rotations, in a strip of height 40.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include <fmt/format.h>

#include "orvik/optimizer/lbf.hpp"
#include "orvik/util/xoshiro.hpp"
#include "tests/orvik/search_fixtures.hpp"

namespace {

std::string instance_json() {
  // The fixed seed gives the same ten shapes on every run, provided the draws keep their order:
  // one size per shape, then one factor per vertex.
  orvik::Xoshiro256pp rng = orvik::Xoshiro256pp::seed_from_u64(12);
  std::string items;
  for (int i = 0; i < 10; ++i) {
    // Integer division after the multiplication spreads the counts from 8 to 30: i = 1 gives 8 +
    // 22/9 = 10, and i = 4 gives 8 + 88/9 = 17.
    const int n = 8 + 22 * i / 9;
    const float size = rng.uniform_f32(2.0f, 6.0f);
    std::string pts;
    for (int k = 0; k < n; ++k) {
      const float a = 2.0f * static_cast<float>(M_PI) * static_cast<float>(k) / static_cast<float>(n);
      // The angle grows steadily and the radius stays positive, so the outline goes once round the
      // origin without crossing itself.
      const float r = size * rng.uniform_f32(0.6f, 1.0f);
      pts += fmt::format("{}[{}, {}]", k ? ", " : "", r * std::cos(a), r * std::sin(a));
    }
    items += fmt::format(R"({}{{"id": {}, "demand": 10, "orientation": {{"rotation": {{"mode": "stepped", "step": 90}}}},
      "shape": {{"type": "simple_polygon", "data": [{}]}}}})",
                         i ? ",\n" : "", i, pts);
  }
  return R"({"name": "bench", "min_item_separation": 0, "strip_height": 40, "items": [)" + items + "]}";
}

void BM_LBFConstruct100(benchmark::State& state) {
  const beltra::Instance instance = orvik::test::instance_from_json(instance_json());
  float width = 0.0f;
  for (auto _ : state) {
    // construct is called on an rvalue builder, so each pass creates a new one, and that creation
    // is timed too. The constant seed repeats the same search.
    auto builder = orvik::LBFBuilder::create(instance, orvik::Xoshiro256pp::seed_from_u64(1));
    auto built = std::move(builder).value().construct();
    if (!built.ok()) {
      state.SkipWithError(built.error().message().c_str());
      return;
    }
    width = built->problem().strip_width();
  }
  state.counters["strip_width"] = width;
  // Ten shapes with a demand of 10 each make 100 items per pass.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 100);
}

BENCHMARK(BM_LBFConstruct100)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
