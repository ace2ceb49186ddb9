// The layout checker on small hand-made layouts, each valid or broken in one known way.
#include "tests/orvik/cli/layout_check.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

using orvik::testing::check_layout;
using orvik::testing::describe;
using orvik::testing::LayoutProblem;

namespace {

struct Placement {
  std::uint64_t item_id = 0;
  bool reflected = false;
  double rotation = 0.0;
  double x = 0.0;
  double y = 0.0;
};

// An instance (its items as JSON text) and one layout of it.
struct Scene {
  std::string items;
  double strip_height = 10.0;
  double separation = 0.0;
  double width = 20.0;
  std::vector<Placement> copies;
};

std::string instance_fields(const Scene& s) {
  return fmt::format(R"("name": "t", "min_item_separation": {}, "strip_height": {}, "items": [{}])", s.separation,
                     s.strip_height, s.items);
}

std::string instance_text(const Scene& s) { return fmt::format("{{{}}}", instance_fields(s)); }

std::string solution_text(const Scene& s) {
  std::string placed;
  for (const Placement& p : s.copies) {
    if (!placed.empty()) placed += ", ";
    placed += fmt::format(R"({{"item_id": {}, "transformation": )"
                          R"({{"reflected": {}, "rotation": {}, "translation": [{}, {}]}}}})",
                          p.item_id, p.reflected, p.rotation, p.x, p.y);
  }
  return fmt::format(R"({{{}, "solution": {{"strip_width": {}, "layout": {{"container_id": 0, "placed_items": [{}],)"
                     R"( "density": 0.5}}, "density": 0.5, "run_time_sec": 0}}}})",
                     instance_fields(s), s.width, placed);
}

// The distinct kinds of the problems, sorted.
std::vector<std::string> kinds(const std::vector<LayoutProblem>& problems) {
  std::vector<std::string> out;
  for (const LayoutProblem& p : problems) out.push_back(p.kind);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// 0: a 4 x 2 rectangle, turned by 0 or 90 degrees. 1: a right triangle that may be mirrored
// about the diagonal (45 degrees), so mirrored at 90 or 270. 2: a unit square away from the
// origin, at any rotation. 3: never placed.
constexpr const char* kItems = R"(
  {"id": 0, "demand": 2, "orientation": {"rotation": {"mode": "discrete", "angles": [0, 90]}},
   "shape": {"type": "rectangle", "data": {"x_min": 0, "y_min": 0, "width": 4, "height": 2}}},
  {"id": 1, "demand": 1, "orientation": {"rotation": {"mode": "discrete", "angles": [0, 180]}, "reflection_axes": [45]},
   "shape": {"type": "simple_polygon", "data": [[0, 0], [3, 0], [0, 2], [0, 0]]}},
  {"id": 2, "demand": 2, "orientation": {"rotation": {"mode": "continuous"}},
   "shape": {"type": "rectangle", "data": {"x_min": 1, "y_min": 1, "width": 1, "height": 1}}},
  {"id": 3, "demand": 0, "orientation": {"rotation": {"mode": "discrete", "angles": [0]}},
   "shape": {"type": "rectangle", "data": {"x_min": 0, "y_min": 0, "width": 1, "height": 1}}})";

// A 20 x 10 strip where the copies touch each other and the strip's sides. Each placement is
// tight enough that reading the transformation any other way (turning clockwise, about the
// outline's centre, mirroring after the rotation or not at all) puts a copy outside the strip.
Scene touching_scene() {
  return {kItems, 10.0, 0.0, 20.0,
          {
              {0, false, 0.0, 0.0, 0.0},    // [0, 4] x [0, 2]
              {0, false, 90.0, 6.0, 0.0},   // [4, 6] x [0, 4], against copy 0
              {1, true, 90.0, 0.0, 7.0},    // (0, 7) (0, 10) (2, 7), in the top left corner
              {2, false, 180.0, 21.0, 2.0}, // [19, 20] x [0, 1], in the bottom right corner
              {2, false, 33.3, 10.0, 5.0},
          }};
}

// The same items 0.5 apart: copies 0 and 1 exactly, copies 1 and 4 corner to corner 0.36 apart
// in x and y, so 0.509 apart although their boxes grown by the separation overlap.
Scene separated_scene() {
  return {kItems, 10.0, 0.5, 20.0,
          {
              {0, false, 0.0, 0.0, 0.0},    // [0, 4] x [0, 2]
              {0, false, 90.0, 6.5, 0.0},   // [4.5, 6.5] x [0, 4]
              {1, true, 90.0, 0.0, 7.0},
              {2, false, 180.0, 21.0, 2.0},
              {2, false, 0.0, 5.86, 3.36},  // [6.86, 7.86] x [4.36, 5.36]
          }};
}

struct SceneCase {
  std::string name;
  Scene scene;
  std::function<void(Scene&)> change;
  std::vector<std::string> kinds;  // expected; empty: valid
};

TEST(LayoutCheck, JudgesHandMadeLayouts) {
  const auto same = [](Scene&) {};
  const std::vector<SceneCase> cases = {
      {"touching copies, a mirrored and turned copy", touching_scene(), same, {}},
      {"rotations written modulo 360", touching_scene(),
       [](Scene& s) { s.copies[1].rotation = -270.0; s.copies[2].rotation = 450.0; }, {}},
      {"a float rounding outside the strip and into a neighbour", touching_scene(),
       [](Scene& s) { s.copies[0].x = -4e-6; s.copies[1].x = 6.0 - 6e-6; }, {}},
      {"separation kept", separated_scene(), same, {}},
      {"separation kept to a float rounding", separated_scene(), [](Scene& s) { s.copies[1].x = 6.5 - 4e-6; }, {}},

      {"overlap", touching_scene(), [](Scene& s) { s.copies[1].x = 5.5; }, {"overlap"}},
      {"overlap by a sliver of area 0.002", touching_scene(), [](Scene& s) { s.copies[1].x = 5.999; }, {"overlap"}},
      {"a copy inside another", touching_scene(), [](Scene& s) { s.copies[3] = {2, false, 180.0, 3.5, 2.5}; },
       {"overlap"}},
      {"a copy left of the strip", touching_scene(), [](Scene& s) { s.copies[0].x = -0.01; }, {"outside"}},
      {"a copy above the strip", touching_scene(), [](Scene& s) { s.copies[2].y = 7.01; }, {"outside"}},
      {"a strip narrower than the layout", touching_scene(), [](Scene& s) { s.width = 19.5; }, {"outside"}},
      {"a non-positive width", touching_scene(), [](Scene& s) { s.width = -1.0; }, {"outside", "width"}},
      {"an infinite width", touching_scene(), [](Scene& s) { s.width = 1e39; }, {"width"}},
      {"touching copies where a separation is asked", touching_scene(), [](Scene& s) { s.separation = 0.5; },
       {"separation"}},
      {"a separation 2 % short", separated_scene(), [](Scene& s) { s.copies[1].x = 6.49; }, {"separation"}},
      {"corners 0.42 apart", separated_scene(), [](Scene& s) { s.copies[4].x = 5.8; s.copies[4].y = 3.3; },
       {"separation"}},
      {"a copy missing", touching_scene(), [](Scene& s) { s.copies.pop_back(); }, {"demand"}},
      {"a copy too many", touching_scene(), [](Scene& s) { s.copies.push_back({2, false, 0.0, 10.0, 0.0}); },
       {"demand"}},
      {"an item of demand 0 placed", touching_scene(), [](Scene& s) { s.copies.push_back({3, false, 0.0, 10.0, 0.0}); },
       {"demand"}},
      {"an unknown item", touching_scene(), [](Scene& s) { s.copies.push_back({9, false, 0.0, 10.0, 0.0}); },
       {"unknown-id"}},
  };
  for (const SceneCase& c : cases) {
    Scene scene = c.scene;
    c.change(scene);
    const auto problems = check_layout(instance_text(scene), solution_text(scene));
    EXPECT_EQ(kinds(problems), c.kinds) << c.name << "\n" << describe(problems);
  }
}

struct RotationCase {
  std::string orientation;  // the item's orientation as JSON
  bool reflected;
  double rotation;
  bool allowed;
};

// One triangle alone in a large strip, where only its orientation can be wrong.
TEST(LayoutCheck, AllowsExactlyTheItemsOrientations) {
  const std::string discrete = R"({"rotation": {"mode": "discrete", "angles": [0, 90]}})";
  const std::string stepped = R"({"rotation": {"mode": "stepped", "step": 22.5}})";
  const std::string continuous = R"({"rotation": {"mode": "continuous"}})";
  const std::string discrete_axis =
      R"({"rotation": {"mode": "discrete", "angles": [0, 180]}, "reflection_axes": [30]})";
  const std::string stepped_axis = R"({"rotation": {"mode": "stepped", "step": 90}, "reflection_axes": [30]})";
  const std::string continuous_axis = R"({"rotation": {"mode": "continuous"}, "reflection_axes": [0]})";
  const std::vector<RotationCase> cases = {
      {discrete, false, 90.0, true},         {discrete, false, -630.0, true},
      {discrete, false, 90.0005, true},      {discrete, false, 90.01, false},
      {discrete, false, 45.0, false},        {discrete, true, 0.0, false},
      {stepped, false, 337.5, true},         {stepped, false, -22.5, true},
      {stepped, false, 30.0, false},         {continuous, false, 33.3, true},
      {continuous, true, 0.0, false},        {discrete_axis, true, 60.0, true},
      {discrete_axis, true, 240.0, true},    {discrete_axis, true, -120.0, true},
      {discrete_axis, true, 0.0, false},     {discrete_axis, true, 90.0, false},
      {discrete_axis, false, 60.0, false},   {stepped_axis, true, 150.0, true},
      {stepped_axis, true, 90.0, false},     {continuous_axis, true, 123.4, true},
  };
  for (const RotationCase& c : cases) {
    Scene scene{R"({"id": 0, "demand": 1, "orientation": )" + c.orientation +
                    R"(, "shape": {"type": "simple_polygon", "data": [[0, 0], [3, 0], [0, 2]]}})",
                100.0, 0.0, 100.0, {{0, c.reflected, c.rotation, 50.0, 50.0}}};
    const auto problems = check_layout(instance_text(scene), solution_text(scene));
    EXPECT_EQ(kinds(problems), c.allowed ? std::vector<std::string>{} : std::vector<std::string>{"rotation"})
        << c.orientation << (c.reflected ? " mirrored" : "") << " at " << c.rotation << "\n"
        << describe(problems);
  }
}

TEST(LayoutCheck, ReportsWhatItCannotCheck) {
  const Scene scene = touching_scene();
  Scene holed{R"({"id": 0, "demand": 1, "orientation": {"rotation": {"mode": "discrete", "angles": [0]}},
                  "shape": {"type": "polygon", "data": {"outer": [[0, 0], [4, 0], [4, 4], [0, 4]],
                                                        "inner": [[[1, 1], [3, 1], [3, 3], [1, 3]]]}}})",
              10.0, 0.0, 20.0, {{0, false, 0.0, 1.0, 1.0}}};
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"{", solution_text(scene), "unreadable"},
      {instance_text(scene), "{", "unreadable"},
      {instance_text(scene), instance_text(scene), "unreadable"},  // an instance but no solution
      {instance_text(holed), solution_text(holed), "unsupported"},
  };
  for (const auto& [instance, solution, kind] : cases) {
    const auto problems = check_layout(instance, solution);
    EXPECT_EQ(kinds(problems), std::vector<std::string>{kind}) << describe(problems);
  }
}

// By their index in placed_items, not by the order in which the pairs are visited.
TEST(LayoutCheck, NamesTheCopiesInItsMessages) {
  Scene scene = touching_scene();
  scene.copies[3] = {2, false, 180.0, 7.0, 3.0};  // [5, 6] x [1, 2], inside copy 1
  const auto problems = check_layout(instance_text(scene), solution_text(scene));
  ASSERT_EQ(problems.size(), 1u) << describe(problems);
  EXPECT_EQ(problems[0].message, "copies 1 (item 0) and 3 (item 2) overlap by area 1");
}

}  // namespace
