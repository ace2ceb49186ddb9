// Reading and writing the JSON documents of a generated 1,000-item instance.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cmath>
#include <string>

#include "beltra/io/json_document.hpp"

namespace {

// An instance in the layout of the bundled files: one item per few lines, polygons of 6 to 20
// vertices with decimal coordinates, discrete rotations.
std::string generated_instance(int n_items) {
  std::string s = "{\n  \"name\": \"generated\",\n  \"min_item_separation\": 0.0,\n  \"items\": [\n";
  // A fixed start value makes the text the same on every run. It must not be zero, because shifts
  // and xors would then return zero for ever.
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int i = 0; i < n_items; ++i) {
    // The remainder is 0 to 14, giving 6 to 20 vertices. Each item draws vertex count, radius and
    // demand in that order, so an added draw changes all later items.
    const int n = 6 + static_cast<int>(next() % 15);
    // The radius runs from 5.0 to 5 + 999/37 = 32.0.
    const double r = 5.0 + static_cast<double>(next() % 1000) / 37.0;
    s += fmt::format("    {{\n      \"id\": {},\n", i);
    // This piece is appended without fmt, so its braces are single, while the fmt format strings
    // double theirs.
    s += "      \"orientation\": {\"rotation\": {\"mode\": \"discrete\", \"angles\": [0, 90, 180, 270]}},\n";
    s += "      \"shape\": {\"type\": \"simple_polygon\", \"data\": [";
    for (int k = 0; k < n; ++k) {
      const double a = 6.283185307179586 * k / n;
      // Adding r to both coordinates moves the polygon into the range 0 to 2r, so no coordinate is
      // negative.
      s += fmt::format("{}[{:.3f}, {:.3f}]", k ? ", " : "", r * std::cos(a) + r, r * std::sin(a) + r);
    }
    // The comma is left out after the last item, since JSON allows no trailing one.
    s += fmt::format("]}},\n      \"demand\": {}\n    }}{}\n", 1 + next() % 4, i + 1 < n_items ? "," : "");
  }
  s += "  ],\n  \"strip_height\": 400\n}";
  return s;
}

const std::string& instance_text() {
  // Built on the first call and then shared, so all benchmarks here work on identical text.
  static const std::string text = generated_instance(1000);
  return text;
}

beltra::ExtSPOutput solution_document() {
  auto parsed = beltra::parse_input_json(instance_text());
  beltra::ExtSPOutput doc{std::move(parsed.value().instance), {}};
  // One placement is written per unit of demand. An item with demand 4 gets rotations 0, 90, 180
  // and 270, with the second and fourth copies flipped. Positions repeat from item to item, so
  // this is data for reading and writing and not a feasible layout.
  for (const auto& item : doc.instance.items)
    for (std::uint64_t c = 0; c < item.demand; ++c)
      doc.solution.layout.placed_items.push_back(
          {item.base.id, {c % 2 == 1, 90.0f * static_cast<float>(c), {12.345f * static_cast<float>(c), 7.5f}}});
  doc.solution.strip_width = 812.25f;
  doc.solution.density = doc.solution.layout.density = 0.8125f;
  return doc;
}

void BM_ReadInstance(benchmark::State& state) {
  const std::string& text = instance_text();
  for (auto _ : state) {
    auto r = beltra::parse_input_json(text);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadInstance)->Unit(benchmark::kMillisecond);

void BM_ReadSolutionDocument(benchmark::State& state) {
  // The document is built and written before the loop, so the timing covers parsing alone.
  const std::string text = beltra::write_output_document(solution_document());
  for (auto _ : state) {
    auto r = beltra::parse_input_json(text);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadSolutionDocument)->Unit(benchmark::kMillisecond);

void BM_WriteSolutionDocument(benchmark::State& state) {
  const beltra::ExtSPOutput doc = solution_document();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = beltra::write_output_document(doc);
    // The document does not change between passes, so the size of the last text stands for each of
    // them in the byte total.
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteSolutionDocument)->Unit(benchmark::kMillisecond);

}  // namespace
