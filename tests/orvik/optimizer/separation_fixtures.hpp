#pragma once
// Small instances, deliberately overlapping layouts and independent feasibility checks for the
// separator and phase tests.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "beltra/collision_detection/hazards/collector.hpp"
#include "beltra/io/import.hpp"
#include "beltra/io/json_document.hpp"
#include "beltra/probs/spp/entities/problem.hpp"
#include "beltra/probs/spp/entities/solution.hpp"
#include "orvik/optimizer/solution_listener.hpp"
#include "orvik/quantify/tracker.hpp"

namespace orvik::test {

// Eight pieces on a strip of height 10: rectangles, triangles, L, T, U and a hexagon.
inline constexpr const char* k_small_instance = R"({
  "name": "small",
  "min_item_separation": 0.0,
  "items": [
    {"id": 0, "orientation": {"rotation": {"mode": "discrete", "angles": [0, 90, 180, 270]}},
     "shape": {"type": "rectangle", "data": {"x_min": 0, "y_min": 0, "width": 4, "height": 2}}, "demand": 2},
    {"id": 1, "orientation": {"rotation": {"mode": "discrete", "angles": [0, 90, 180, 270]}},
     "shape": {"type": "simple_polygon", "data": [[0, 0], [4, 0], [0, 3]]}, "demand": 2},
    {"id": 2, "orientation": {"rotation": {"mode": "discrete", "angles": [0, 90, 180, 270]}},
     "shape": {"type": "simple_polygon", "data": [[0, 0], [4, 0], [4, 1], [1, 1], [1, 3], [0, 3]]}, "demand": 1},
    {"id": 3, "orientation": {"rotation": {"mode": "discrete", "angles": [0, 90, 180, 270]}},
     "shape": {"type": "simple_polygon", "data": [[0, 0], [5, 0], [5, 1], [3, 1], [3, 3], [2, 3], [2, 1], [0, 1]]}, "demand": 1},
    {"id": 4, "orientation": {"rotation": {"mode": "stepped", "step": 90}},
     "shape": {"type": "simple_polygon", "data": [[0, 0], [4, 0], [4, 3], [3, 3], [3, 1], [1, 1], [1, 3], [0, 3]]}, "demand": 1},
    {"id": 5, "orientation": {"rotation": {"mode": "continuous"}},
     "shape": {"type": "simple_polygon", "data": [[1, 0], [3, 0], [4, 1.5], [3, 3], [1, 3], [0, 1.5]]}, "demand": 1}
  ],
  "strip_height": 10
})";

inline beltra::Instance instance_from_json(const std::string& json) {
  auto ext = beltra::parse_instance(json);
  EXPECT_TRUE(ext.ok());
  auto inst = beltra::import_instance(ext.value());
  EXPECT_TRUE(inst.ok()) << (inst.ok() ? "" : inst.error().report());
  return std::move(inst).value();
}

inline beltra::Instance small_instance() { return instance_from_json(k_small_instance); }

// Every demanded copy placed at the same spot, in a strip of the given width: every pair
// overlaps.
// Two side x side squares (no rotation) in a strip of the given width and height 10, with their
// centres at a and b.
inline beltra::Problem two_squares(int side, float strip_width, std::pair<float, float> a,
                                   std::pair<float, float> b) {
  beltra::Instance inst = instance_from_json(fmt::format(R"({{
    "name": "squares", "min_item_separation": 0.0, "strip_height": 10,
    "items": [{{"id": 0, "orientation": {{"rotation": {{"mode": "discrete", "angles": [0]}}}},
               "shape": {{"type": "rectangle", "data": {{"x_min": 0, "y_min": 0, "width": {0}, "height": {0}}}}}, "demand": 2}}]
  }})", side));
  inst.strip.width = strip_width;
  beltra::Problem problem = std::move(beltra::Problem::create(std::move(inst))).value();
  problem.place_item({0, {0.0f, a, false}});
  problem.place_item({0, {0.0f, b, false}});
  return problem;
}

inline beltra::Problem stacked_problem(beltra::Instance instance, float width) {
  instance.strip.width = width;
  auto created = beltra::Problem::create(std::move(instance));
  EXPECT_TRUE(created.ok());
  beltra::Problem problem = std::move(created).value();
  const float height = problem.strip().height;
  for (std::size_t id = 0; id < problem.instance().n_items(); ++id) {
    for (std::uint64_t c = 0; c < problem.instance().demand(id); ++c) {
      problem.place_item(beltra::SPPlacement{id, beltra::DTransformation{0.0f, {width / 2, height / 2}, false}});
    }
  }
  return problem;
}

// The placements of a layout in slot order, with their keys.
struct PlacementRecord {
  beltra::PlacedItemKey key;
  std::size_t item_id;
  beltra::DTransformation dt;
  friend bool operator==(const PlacementRecord&, const PlacementRecord&) = default;
};

inline std::vector<PlacementRecord> placements(const beltra::PlacedItems& items) {
  std::vector<PlacementRecord> out;
  for (const auto& e : items) out.push_back({e.key, e.value.item->id, e.value.d_transf});
  return out;
}
inline std::vector<PlacementRecord> placements(const beltra::Layout& layout) {
  return placements(layout.placed_items());
}
inline std::vector<PlacementRecord> placements(const beltra::Solution& solution) {
  return placements(solution.layout_snapshot.placed_items);
}

// No placed item collides with anything but itself, by the engine's exact test, in a layout
// rebuilt from scratch from the solution.
inline bool feasible_by_engine(const beltra::Solution& solution) {
  beltra::Layout layout(solution.layout_snapshot.container);
  if (layout.restore(solution.layout_snapshot)) return false;
  for (const auto& e : layout.placed_items()) {
    beltra::HazardCollector collector(layout.placed_items().slot_count() + 2);
    layout.cde().collect_poly_collisions(*e.value.shape, collector);
    for (const auto& [key, entity] : collector) {
      (void)key;
      const auto* pi = entity.placed_item();
      if (pi == nullptr || pi->pk != e.key) return false;
    }
  }
  return true;
}

// Every demanded copy of every item is placed.
inline bool all_placed(const beltra::Problem& problem) {
  for (std::uint64_t missing : problem.missing_item_qtys())
    if (missing != 0) return false;
  return true;
}

// Records every report: its kind, strip width and whether it has no overlap.
class RecordingListener final : public SolutionListener {
 public:
  struct Report {
    ReportKind kind;
    float width;
  };
  void report(ReportKind kind, const beltra::Solution& solution) override {
    reports.push_back({kind, solution.strip_width()});
  }
  std::vector<ReportKind> kinds() const {
    std::vector<ReportKind> out;
    for (const auto& r : reports) out.push_back(r.kind);
    return out;
  }
  std::vector<Report> reports;
};

// A number in the compact form of the log lines ("6.41", "12.3 K") as a value.
inline double compact_value(const std::string& text) {
  std::size_t used = 0;
  double v = std::stod(text, &used);
  const std::string suffix = text.substr(used);
  const std::string units = "KMBTPEZY";
  if (suffix.size() == 2 && suffix[0] == ' ') v *= std::pow(1000.0, static_cast<double>(units.find(suffix[1]) + 1));
  return v;
}

// Sets an environment variable (or, with a null value, removes it) for the lifetime of the guard.
class EnvGuard {
 public:
  EnvGuard(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~EnvGuard() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace orvik::test
