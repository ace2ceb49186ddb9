// Full preparation of a typical item shape: 30 vertices, item settings (simplification 0.1 %,
// concavity closing 1 % / 1 %), with and without an offset of half a separation of 1.
#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>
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

// Long outlines as exported from CAD with finely divided arcs: an ellipse with 24 bumps and a
// circle, 2,000 to 200,000 vertices, and a gear; full item preparation (no offset).
namespace {

std::vector<beltra::Point> long_outline(std::size_t n, bool bumps) {
  std::vector<beltra::Point> pts;
  for (std::size_t i = 0; i < n; ++i) {
    const double a = 2 * M_PI * static_cast<double>(i) / static_cast<double>(n);
    const double r = bumps ? 1 + 0.05 * std::sin(24 * a) : 1.0;
    pts.push_back({static_cast<float>(100 * r * std::cos(a)), static_cast<float>(60 * r * std::sin(a))});
  }
  return pts;
}

// A gear of n / 4 teeth whose gaps the simplification cannot fill within its bound, so that the
// concavity closing works on all of its vertices.
std::vector<beltra::Point> gear(std::size_t n) {
  std::vector<beltra::Point> pts;
  const std::size_t teeth = n / 4;
  for (std::size_t i = 0; i < teeth; ++i) {
    for (int k = 0; k < 4; ++k) {
      const double a = 2 * M_PI * (static_cast<double>(i) + k / 4.0) / static_cast<double>(teeth);
      const double r = k == 1 || k == 2 ? 1.0 : 0.9;
      pts.push_back({static_cast<float>(100 * r * std::cos(a)), static_cast<float>(100 * r * std::sin(a))});
    }
  }
  return pts;
}

enum class Outline { BumpyEllipse, Circle, Gear };

void prepare_long(benchmark::State& state, Outline outline, std::optional<float> offset = std::nullopt) {
  beltra::log::set_max_level(beltra::log::Level::Info);
  beltra::log::set_sink({});
  const auto n = static_cast<std::size_t>(state.range(0));
  auto shape = beltra::SPolygon::try_new(outline == Outline::Gear ? gear(n)
                                         : long_outline(n, outline == Outline::BumpyEllipse));
  const beltra::ShapeModifyConfig config{0.001f, offset, std::pair{0.01f, 0.01f}};
  std::size_t vertices = 0;
  for (auto _ : state) {
    auto prepared = beltra::prepare_shape(*shape, {}, config, beltra::ShapeModifyMode::Inflate);
    vertices = prepared->vertices.size();
    benchmark::DoNotOptimize(prepared);
  }
  state.counters["vertices_out"] = static_cast<double>(vertices);
}

void BM_PrepareBumpyEllipse(benchmark::State& state) { prepare_long(state, Outline::BumpyEllipse); }
void BM_PrepareCircle(benchmark::State& state) { prepare_long(state, Outline::Circle); }
void BM_PrepareGear(benchmark::State& state) { prepare_long(state, Outline::Gear); }
// With a separation of 1: the offset's union with strictly simple output dominates.
void BM_PrepareBumpyEllipseOffset(benchmark::State& state) {
  prepare_long(state, Outline::BumpyEllipse, 0.5f);
}

BENCHMARK(BM_PrepareBumpyEllipse)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PrepareCircle)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PrepareGear)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PrepareBumpyEllipseOffset)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
