// How long a bad long outline takes to be refused, next to the time a good one of the same size
// takes to be imported: a one-item instance whose outline is a finely divided ellipse of 200,000
// vertices (the "circle" of bench_shape_prep), as given, with two vertices ten apart swapped
// near its end (edges cross), with a vertex near its end repeating one a quarter of the way
// round, and as a circle of radius 1e30 (its area overflows). Each refusal reports `x_valid`, its
// time divided by the good outline's, measured in the same process.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "beltra/io/import.hpp"
#include "beltra/log/log.hpp"

namespace {

using namespace beltra;

constexpr std::size_t kVertices = 200000;

enum Outline { Valid, Crossing, Duplicate, Huge };

std::vector<ExtPoint> outline(Outline kind) {
  std::vector<ExtPoint> pts;
  for (std::size_t i = 0; i < kVertices; ++i) {
    const double a = 2 * M_PI * static_cast<double>(i) / static_cast<double>(kVertices);
    if (kind == Huge) {
      pts.push_back({1e30 * std::cos(a), 1e30 * std::sin(a)});
    } else {
      pts.push_back({static_cast<double>(static_cast<float>(100 * std::cos(a))),
                     static_cast<double>(static_cast<float>(60 * std::sin(a)))});
    }
  }
  if (kind == Crossing) std::swap(pts[kVertices - 20], pts[kVertices - 10]);
  if (kind == Duplicate) pts[kVertices - 10] = pts[kVertices / 4];
  return pts;
}

ExtSPInstance instance(Outline kind) {
  ExtSPInstance inst;
  inst.name = "long";
  inst.strip_height = 500.0f;
  ExtItem item;
  item.demand = 1;
  item.base.shape.value = ExtSimplePolygon{outline(kind)};
  item.base.orientation.rotation.value = ExtDiscreteRotation{{0.0f}};
  inst.items.push_back(std::move(item));
  return inst;
}

// Seconds of one import, and its error report (empty when it succeeded).
std::pair<double, std::string> timed_import(const ExtSPInstance& ext) {
  const auto start = std::chrono::steady_clock::now();
  Result<Instance> inst = import_instance(ext);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {seconds, inst.ok() ? std::string() : inst.error().report()};
}

// The good outline's import time: the one measured by its own benchmark, or, when that one was
// filtered out, a measurement of its own.
std::optional<double> measured_valid;
double valid_seconds() {
  if (!measured_valid) measured_valid = timed_import(instance(Valid)).first;
  return *measured_valid;
}

void BM_ImportLongOutline(benchmark::State& state) {
  log::set_max_level(log::Level::Info);
  log::set_sink({});
  const auto kind = static_cast<Outline>(state.range(0));
  const ExtSPInstance ext = instance(kind);
  std::string error;
  double seconds = 0.0;
  for (auto _ : state) {
    auto [s, e] = timed_import(ext);
    state.SetIterationTime(s);
    seconds = s;
    error = std::move(e);
  }
  if (kind == Valid ? !error.empty() : error.empty()) {
    state.SkipWithError(kind == Valid ? error.c_str() : "the outline was not refused");
    return;
  }
  if (kind == Valid) {
    measured_valid = seconds;
  } else {
    state.counters["x_valid"] = seconds / valid_seconds();
    state.SetLabel(error.substr(0, 60));
  }
}

}  // namespace

BENCHMARK(BM_ImportLongOutline)
    ->ArgName("outline")
    ->Arg(Valid)
    ->Arg(Crossing)
    ->Arg(Duplicate)
    ->Arg(Huge)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
