// Full preparation of a typical item shape: 30 vertices, item settings (simplification 0.1 %,
// concavity closing 1 % / 1 %), with and without an offset of half a separation of 1.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "beltra/geometry/d_transformation.hpp"
#include "beltra/geometry/shape_modification/prepare_shape.hpp"
#include "beltra/log/log.hpp"

namespace {

using namespace beltra;

// A star-shaped outline of 30 vertices and radius about 50, with pockets of varied depth.
SPolygon item_shape() {
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> fraction(0.55f, 1.0f);
  for (;;) {
    std::vector<Point> pts;
    for (int i = 0; i < 30; ++i) {
      const float a = 2 * static_cast<float>(M_PI) * static_cast<float>(i) / 30.0f;
      const float r = 50.0f * fraction(rng);
      pts.push_back({r * std::cos(a), r * std::sin(a)});
    }
    auto p = SPolygon::try_new(std::move(pts));
    if (p.ok()) return std::move(p).value();
  }
}

void prepare(benchmark::State& state, std::optional<float> offset) {
  log::set_max_level(log::Level::Info);
  log::set_sink({});
  const SPolygon shape = item_shape();
  const ShapeModifyConfig config{0.001f, offset, std::pair{0.01f, 0.01f}};
  const DTransformation pre{0.3f, {5.0f, -2.0f}, false};
  std::size_t vertices = 0;
  for (auto _ : state) {
    auto prepared = prepare_shape(shape, pre, config, ShapeModifyMode::Inflate);
    vertices = prepared->vertices.size();
    benchmark::DoNotOptimize(prepared);
  }
  state.counters["vertices_out"] = static_cast<double>(vertices);
}

void BM_PrepareItem30(benchmark::State& state) { prepare(state, std::nullopt); }
void BM_PrepareItem30Offset(benchmark::State& state) { prepare(state, 0.5f); }

BENCHMARK(BM_PrepareItem30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrepareItem30Offset)->Unit(benchmark::kMicrosecond);

}  // namespace
