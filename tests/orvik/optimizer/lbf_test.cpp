/*
 * Runs the constructive placement on small JSON instances and judges the layouts it returns. Most
 * tests go through build(), which creates a builder from a seed and constructs, and then look at
 * the strip width, the placed transformations, the error or the log lines. Feasibility is decided
 * twice, by the collision tracker and by plain geometric tests on every pair, so that an error in
 * the engine's own detection cannot hide itself. The log test changes the global sink and level
 * and has to put them back before it can return.
 */
#include "orvik/optimizer/lbf.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "beltra/geometry/float_form.hpp"
#include "beltra/log/log.hpp"
#include "orvik/quantify/tracker.hpp"
#include "orvik/sample/uniform_sampler.hpp"
#include "tests/orvik/search_fixtures.hpp"

namespace orvik {
namespace {

// Demands add up to 10 items. The ids 3, 5 and 8 differ from the indices 0, 1 and 2, so a mix-up
// of the two shows.
std::string instance_json(const std::string& orientation, double separation) {
  return R"({"name": "t", "min_item_separation": )" + std::to_string(separation) + R"(, "strip_height": 6, "items": [
    {"id": 3, "demand": 3, "orientation": )" + orientation + R"(,
     "shape": {"type": "simple_polygon", "data": [[0, 0], [4, 0], [4, 1], [1, 1], [1, 3], [0, 3]]}},
    {"id": 5, "demand": 4, "orientation": )" + orientation + R"(,
     "shape": {"type": "simple_polygon", "data": [[0, 0], [3, 0], [1.5, 2.5]]}},
    {"id": 8, "demand": 3, "orientation": )" + orientation + R"(,
     "shape": {"type": "rectangle", "data": {"x_min": 0, "y_min": 0, "width": 3.5, "height": 1.5}}}
  ]})";
}

struct Kind {
  const char* name;
  std::string orientation;
};

// Tests pick entries by position, [0] for fixed and [3] for continuous, so new kinds belong at the
// end.
const Kind k_kinds[] = {
    {"fixed", R"({"rotation": {"mode": "discrete", "angles": [0]}})"},
    {"discrete", R"({"rotation": {"mode": "discrete", "angles": [0, 90, 270]}})"},
    {"stepped", R"({"rotation": {"mode": "stepped", "step": 45}})"},
    {"continuous", R"({"rotation": {"mode": "continuous"}})"},
    {"mirrored", R"({"rotation": {"mode": "discrete", "angles": [0, 180]}, "reflection_axes": [0, 90]})"},
};

beltra::Result<LBFBuilder> build(const std::string& json, std::uint64_t seed) {
  // A failed create() is handed on unchanged; construct() consumes the builder, hence the move,
  // and its Result carries either the finished builder or the error.
  beltra::Result<LBFBuilder> b = LBFBuilder::create(test::instance_from_json(json), Xoshiro256pp::seed_from_u64(seed));
  if (!b) return b;
  return std::move(b).value().construct();
}

void expect_feasible(const beltra::Problem& p, const std::string& what) {
  const beltra::Layout& layout = p.layout();
  std::uint64_t demand = 0;
  for (const auto& entry : p.instance().items) demand += entry.second;
  EXPECT_EQ(layout.placed_items().size(), demand) << what;
  EXPECT_TRUE(std::all_of(p.missing_item_qtys().begin(), p.missing_item_qtys().end(),
                          [](std::uint64_t q) { return q == 0; }))
      << what;
  // The engine's view.
  EXPECT_EQ(CollisionTracker(layout).get_total_loss(), 0.0f) << what;
  // A plain exact test of every pair and of the container outline.
  std::vector<const beltra::PlacedItem*> placed;
  for (const auto& e : layout.placed_items()) placed.push_back(&e.value);
  const beltra::Rect box = layout.container().outer->bbox;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const beltra::PlacedItem& pi = *placed[i];
    EXPECT_TRUE(test::inside_rect(*pi.shape, box.x_min, box.y_min, box.x_max, box.y_max)) << what << " item " << i;
    // Holds for the mirrored kind too, although its instance lists reflection axes.
    EXPECT_FALSE(pi.d_transf.reflected) << what;
    if (!pi.item->allowed_rotations.is_continuous()) {
      // The search compares floats exactly, so a placed rotation must be one of the listed values
      // and not merely close to one.
      const std::vector<float> allowed = sample_rotations(*pi.item);
      EXPECT_NE(std::find(allowed.begin(), allowed.end(), pi.d_transf.rotation), allowed.end())
          << what << " rotation " << pi.d_transf.rotation;
    }
    for (std::size_t j = i + 1; j < placed.size(); ++j)
      EXPECT_FALSE(test::shapes_overlap(*pi.shape, *placed[j]->shape)) << what << " items " << i << ", " << j;
  }
}

// Gives -1 for an empty layout; otherwise the start value loses to the right edge of any item
// inside the strip.
float largest_x_max(const beltra::Layout& layout) {
  float x = -1.0f;
  for (const auto& e : layout.placed_items()) x = std::max(x, e.value.shape->bbox.x_max);
  return x;
}

TEST(LBFBuilder, FeasibleLayoutForEveryRotationKind) {
  for (const Kind& kind : k_kinds) {
    for (const double separation : {0.0, 0.4}) {
      const auto built = build(instance_json(kind.orientation, separation), 7);
      ASSERT_TRUE(built.ok()) << kind.name << ": " << built.error().report();
      const beltra::Problem& p = built->problem();
      const std::string what = std::string(kind.name) + " separation " + std::to_string(separation);
      expect_feasible(p, what);
      // The strip is cut to what the items need (plus half the separation).
      const float expected = 1.00001f * largest_x_max(p.layout()) + static_cast<float>(separation / 2);
      // For example, a rightmost edge at 10 with separation 0.4 gives 10.0001 + 0.2 = 10.2001.
      EXPECT_FLOAT_EQ(p.strip_width(), expected) << what;
    }
  }
}

// The transformations are compared in the order of placed_items(), so that order has to repeat
// along with the positions and angles.
TEST(LBFBuilder, SameSeedSameLayout) {
  const auto a = build(instance_json(k_kinds[3].orientation, 0), 11);
  const auto b = build(instance_json(k_kinds[3].orientation, 0), 11);
  ASSERT_TRUE(a.ok() && b.ok());
  std::vector<beltra::DTransformation> pa, pb;
  for (const auto& e : a->problem().layout().placed_items()) pa.push_back(e.value.d_transf);
  for (const auto& e : b->problem().layout().placed_items()) pb.push_back(e.value.d_transf);
  EXPECT_EQ(pa, pb);
  EXPECT_EQ(a->problem().strip_width(), b->problem().strip_width());
}

// Item 7 is 5 high at 0 and 180 degrees and 4.5 high at 90 and 270, all above the strip's 4. Item
// 4 fits, so the error has to name the culprit, and by its external id rather than its index 1.
TEST(LBFBuilder, ItemTallerThanTheStripInEveryRotationFails) {
  const std::string json = R"({"name": "t", "min_item_separation": 0, "strip_height": 4, "items": [
    {"id": 4, "demand": 2, "orientation": {"rotation": {"mode": "discrete", "angles": [0]}},
     "shape": {"type": "rectangle", "data": {"x_min": 0, "y_min": 0, "width": 1, "height": 1}}},
    {"id": 7, "demand": 1, "orientation": {"rotation": {"mode": "stepped", "step": 90}},
     "shape": {"type": "rectangle", "data": {"x_min": 0, "y_min": 0, "width": 4.5, "height": 5}}}
  ]})";
  const auto built = build(json, 3);
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.error().message(), "could not construct an initial placement for item 7");
  EXPECT_EQ(ConstructionError{7}.debug(), "ConstructionError { external_id: 7 }");
}

TEST(LBFBuilder, PlacesBigItemsFirstAndCopiesTogether) {
  std::vector<std::string> lines;
  beltra::log::set_sink([&](beltra::log::Level, std::string_view target, std::string_view msg) {
    if (target == "orvik::optimizer::lbf") lines.emplace_back(msg);
  });
  const beltra::log::Level old = beltra::log::max_level();
  beltra::log::set_max_level(beltra::log::Level::Debug);
  const auto built = build(instance_json(k_kinds[0].orientation, 0), 1);
  // Level and sink are reset before the first ASSERT, which leaves the test at once on failure.
  // The sink holds a reference to the local lines and must not outlive it.
  beltra::log::set_max_level(old);
  beltra::log::set_sink({});
  ASSERT_TRUE(built.ok());
  ASSERT_FALSE(lines.empty());
  // L (hull area 9 x diameter 5) before the rectangle (5.25 x 3.8) before the triangle
  // (3.75 x 3): the keys decide, not the input order.
  EXPECT_EQ(lines.front(), "[CONSTR] placing items in order: [0, 0, 0, 2, 2, 2, 1, 1, 1, 1]");
  // Only the start of the line is compared, since the translation depends on the search; rfind
  // with position 0 matches at the beginning or not at all.
  EXPECT_EQ(lines[1].rfind("[CONSTR] placing item 1/10 with idx 0 at [reflected: false, r: 0.000°, t: (", 0), 0u)
      << lines[1];
  const std::string width = beltra::display_float(built->problem().strip_width(), 3);
  EXPECT_EQ(lines.back().rfind("[CONSTR] placed all items in width: " + width + " (in ", 0), 0u) << lines.back();
}

// The unit is the largest one that leaves at least 1 before the point, so 12,345,678 ns prints in
// ms with all its digits, while trailing zeros and a bare point are dropped. Zero reaches no unit
// and falls back to ns.
TEST(FormatElapsed, LargestUnitWithNeededDigits) {
  using std::chrono::nanoseconds;
  EXPECT_EQ(format_elapsed(nanoseconds(1'500'000'000)), "1.5s");
  EXPECT_EQ(format_elapsed(nanoseconds(2'000'000'000)), "2s");
  EXPECT_EQ(format_elapsed(nanoseconds(12'345'678)), "12.345678ms");
  EXPECT_EQ(format_elapsed(nanoseconds(1'000)), "1µs");
  EXPECT_EQ(format_elapsed(nanoseconds(730)), "730ns");
  EXPECT_EQ(format_elapsed(nanoseconds(0)), "0ns");
}

}  // namespace
}  // namespace orvik
