// Hot paths of the geometry core on a 50-vertex item shape.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "beltra/geometry/d_transformation.hpp"
#include "beltra/geometry/fail_fast/sp_surrogate.hpp"
#include "beltra/geometry/primitives/simple_polygon.hpp"

namespace {

using namespace beltra;

// A 25-armed star: 50 vertices, concave, roughly 2 units across.
SPolygon star50() {
  // Vertex k sits at angle k·π/25, so 50 vertices make one full turn. Even k lie at radius 1.0 and
  // odd k at 0.6, which gives 25 tips with a notch between each pair.
  std::vector<Point> pts;
  for (int k = 0; k < 50; ++k) {
    const double a = k * std::numbers::pi / 25;
    const double r = k % 2 == 0 ? 1.0 : 0.6;
    pts.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
  }
  SPolygon p = std::move(SPolygon::try_new(std::move(pts))).value();
  p.surrogate = generate_surrogate(p, {{{{64, 0.0f}, {16, 0.8f}, {8, 0.9f}}}, 0.5f});
  return p;
}

void BM_TransformFrom(benchmark::State& state) {
  const SPolygon ref = star50();
  SPolygon buffer = ref;
  const bool mirrored = state.range(0) != 0;
  std::vector<Transformation> ts;
  // Mirroring applies to even i alone, so Arg(1) mixes 32 mirrored transformations with 32 rigid
  // ones.
  for (int i = 0; i < 64; ++i)
    ts.push_back(transformation_from_dt(
        {0.1f * static_cast<float>(i), {static_cast<float>(i), 2.0f * static_cast<float>(i)},
         mirrored && i % 2 == 0}));
  std::size_t i = 0;
  for (auto _ : state) {
    // The set holds 64 entries, a power of two, so masking with 63 wraps the index from 63 back to
    // 0. Each pass starts from the unchanged ref, so rounding errors do not build up in buffer.
    transform_from(buffer, ref, ts[i++ & 63]);
    benchmark::DoNotOptimize(buffer.bbox);
  }
  state.SetLabel(mirrored ? "half mirrored" : "rigid");
}
BENCHMARK(BM_TransformFrom)->Arg(0)->Arg(1);

void BM_PointInPolygon(benchmark::State& state) {
  const SPolygon p = star50();
  std::vector<Point> probes;
  for (int i = 0; i < 256; ++i) {
    const double a = i * 0.7;
    // The radius reaches the notches (0.6) at i = 100 and the tips (1.0) at i = 200, so the probes
    // cover sure hits, angle-dependent cases and sure misses, up to 1.22.
    const double r = 0.2 + 0.004 * i;  // from deep inside to just outside the tips
    probes.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
  }
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(collides_with_point(p, probes[i++ & 255]));
}
BENCHMARK(BM_PointInPolygon);

// Once per item at import: all poles of the 50-vertex star.
void BM_GenerateSurrogate(benchmark::State& state) {
  const SPolygon p = star50();
  for (auto _ : state)
    benchmark::DoNotOptimize(generate_surrogate(p, {{{{64, 0.0f}, {16, 0.8f}, {8, 0.9f}}}, 0.5f}));
  // star50 attached a surrogate built with the same settings as the loop, so its pole count
  // describes the measured work.
  state.SetLabel(std::to_string(p.surrogate->poles.size()) + " poles");
}
BENCHMARK(BM_GenerateSurrogate)->Unit(benchmark::kMillisecond);

}  // namespace
