/*
 * Checks that a layout written as a solution can be read back into a problem. Export turns the
 * poses of the centred shapes, in radians, into poses of the input outlines, in degrees, and
 * import does the reverse while checking IDs, demand, rotations and mirroring. The round-trip
 * tests build two separate problems from one instance, fill the first by hand, import into the
 * second and compare the placed outlines vertex by vertex. The other tests feed in hand-written
 * solutions, and a rejected one has to leave the problem untouched.
 */
#include "beltra/io/import_solution.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "beltra/io/import.hpp"
#include "beltra/io/json_document.hpp"
#include "beltra/probs/spp/export.hpp"
#include "tests/beltra/entities/model_fixtures.hpp"

using namespace beltra;
using namespace modeltest;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Item 8 has no demand and is dropped on import, so external IDs 7, 9 and 3 become items 0, 1 and
// 2 with demands 1, 3 and 2. Item 9 may be turned by 0 or 180 degrees; its axes 0 and 45 allow
// mirrored rotations of twice the axis plus one of these, that is 0, 90, 180 and 270.
ExtSPInstance warm_instance() {
  return ext_instance(
      {
          ext_item(7, 1, ext_rect(0, 0, 4, 2), stepped(90)),
          ext_item(8, 0, ext_rect(0, 0, 1, 1)),
          ext_item(9, 3, ext_poly({{1, 1}, {6, 1}, {6, 2}, {2, 2}, {2, 5}, {1, 5}}), discrete({0, 180}), {0, 45}),
          ext_item(3, 2, ext_poly({{0, 0}, {3, 0}, {1.5f, 2}}), continuous()),
      },
      10, 0.1f);
}

Problem fresh_problem() {
  Result<Instance> inst = import_instance(warm_instance());
  // The text after << is evaluated only when the check fails, so error() is not called on a good
  // result.
  EXPECT_TRUE(inst.ok()) << inst.error().report();
  Result<Problem> p = Problem::create(std::move(inst).value());
  EXPECT_TRUE(p.ok());
  return std::move(p).value();
}

// Takes the external ID and degrees as a file does, unlike place_item below, which takes the
// internal index and radians.
ExtPlacedItem placed(std::uint64_t id, float rotation_deg, float x, float y, bool reflected = false) {
  return ExtPlacedItem{id, ExtTransformation{reflected, rotation_deg, ExtTranslation{x, y}}};
}

ExtSPSolution solution_of(float width, std::vector<ExtPlacedItem> items) {
  ExtSPSolution s;
  s.strip_width = width;
  s.layout.placed_items = std::move(items);
  return s;
}

std::string error_of(const Result<Solution>& r) { return r.ok() ? "(no error)" : r.error().report(); }

// The rotation difference brought into (-pi, pi].
float angle_diff(float a, float b) {
  // fmod leaves a value strictly between -2 pi and 2 pi, so a single correction by one turn is
  // enough: 1.5 pi becomes -0.5 pi.
  float d = std::fmod(a - b, 2 * kPi);
  if (d > kPi) d -= 2 * kPi;
  if (d <= -kPi) d += 2 * kPi;
  return d;
}

}  // namespace

// Outlines far from the origin: the written poses, applied to the input coordinates, cover what
// the centred copies cover in the layout, and reading the file back restores the layout. 32-bit
// poses are off by about a hundredth here, more than the gaps between touching items.
TEST(WarmStart, FarFromTheOriginTheFileKeepsTheLayout) {
  constexpr float kOff = 1e5f;
  const ExtSPInstance far = ext_instance(
      {
          ext_item(1, 3, ext_rect(kOff, kOff, 14, 14), continuous()),
          ext_item(2, 2, ext_poly({{kOff, kOff}, {kOff + 9, kOff}, {kOff + 9, kOff + 5}}), discrete({0, 90, 180, 270}), {0}),
      },
      40);
  // Called twice so that the problem being filled and the one being imported into share no state.
  auto make = [&] {
    Result<Instance> inst = import_instance(far);
    EXPECT_TRUE(inst.ok()) << inst.error().report();
    Result<Problem> p = Problem::create(std::move(inst).value());
    EXPECT_TRUE(p.ok());
    return std::move(p).value();
  };
  Problem p = make();
  // The width derived from the item areas is only about 16, too narrow for the row of squares
  // placed next.
  ASSERT_TRUE(p.change_strip_width(60).ok());
  // The three squares of side 14 are centred at x = 7, 21 and 35, so they touch at x = 14 and x =
  // 28. A pose error of a hundredth would make them overlap or part.
  p.place_item({0, {kPi, {7, 7}, false}});
  p.place_item({0, {kPi / 2, {21, 7}, false}});
  p.place_item({0, {-kPi / 2, {35, 7}, false}});
  p.place_item({1, {kPi, {5, 30}, true}});
  p.place_item({1, {kPi / 2, {20, 30}, false}});
  const Solution original = p.save();

  // Going through the text also covers digits lost in writing or reading the numbers.
  const std::string text = write_output_document(ExtSPOutput{far, export_layout(original, original.time_stamp)});
  Result<ParsedDocument> parsed = parse_input_json(text);
  ASSERT_TRUE(parsed.ok()) << parsed.error().report();
  ASSERT_TRUE(parsed->solution.has_value());

  // These pointers refer into the layout of p, so p must not change while they are in use.
  std::vector<const PlacedItem*> before;
  for (const auto& e : p.layout().placed_items()) before.push_back(&e.value);
  ASSERT_EQ(parsed->solution->layout.placed_items.size(), before.size());
  for (std::size_t k = 0; k < before.size(); ++k) {
    SCOPED_TRACE(k);
    const ExtTransformation& t = parsed->solution->layout.placed_items[k].transformation;
    const auto [c, s] = cos_sin_degrees(t.rotation);
    const auto& input = before[k]->item->source_shape->shape.vertices;
    const auto& placed = before[k]->shape->vertices;
    // The same region: every written input vertex is a vertex of the placed copy.
    for (const Point& v : input) {
      // The mirror comes first, then the rotation, then the translation; another order would give
      // a different point.
      const double y = t.reflected ? -static_cast<double>(v.y) : v.y;
      const double x = c * v.x - s * y + t.translation.x;
      const double yy = s * v.x + c * y + t.translation.y;
      // The large start value makes an empty placed outline fail. Searching for the nearest vertex
      // avoids relying on both outlines listing their vertices in the same order.
      double nearest = 1e9;
      for (const Point& q : placed) nearest = std::min(nearest, std::hypot(x - q.x, yy - q.y));
      EXPECT_LT(nearest, 1e-4) << "(" << v.x << ", " << v.y << ")";
    }
  }

  Problem q = make();
  Result<Solution> imported = import_solution(*parsed->solution, q);
  ASSERT_TRUE(imported.ok()) << imported.error().report();
  std::vector<const PlacedItem*> after;
  for (const auto& e : q.layout().placed_items()) after.push_back(&e.value);
  // Comparing by index below also requires the import to keep the order in which items were
  // placed.
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t k = 0; k < before.size(); ++k) {
    SCOPED_TRACE(k);
    const auto& va = after[k]->shape->vertices;
    const auto& vb = before[k]->shape->vertices;
    ASSERT_EQ(va.size(), vb.size());
    for (std::size_t v = 0; v < va.size(); ++v) {
      EXPECT_NEAR(va[v].x, vb[v].x, 1e-4f);
      EXPECT_NEAR(va[v].y, vb[v].y, 1e-4f);
    }
  }
}

TEST(WarmStart, ExportThenImportGivesBackThePlacements) {
  Problem p = fresh_problem();
  // The derived width is about 3.9, so finding 30 in q afterwards shows that the import has set
  // it.
  ASSERT_TRUE(p.change_strip_width(30).ok());
  p.place_item({0, {kPi / 2, {3, 4}, false}});
  p.place_item({1, {kPi, {10, 5}, true}});
  // Turns by pi and -pi are the same pose, and the file may bring back either sign; hence the
  // comparison by angle_diff below.
  p.place_item({1, {-kPi, {14.5f, 2.25f}, false}});
  p.place_item({2, {1.234f, {20, 7}, false}});
  p.place_item({1, {0.0f, {25, 1}, false}});
  const Solution original = p.save();
  const ExtSPSolution ext = export_layout(original, original.time_stamp);

  Problem q = fresh_problem();
  Result<Solution> imported = import_solution(ext, q);
  ASSERT_TRUE(imported.ok()) << imported.error().report();
  EXPECT_EQ(imported->strip_width(), 30.0f);
  EXPECT_EQ(q.strip_width(), 30.0f);
  // Demands 1, 3 and 2 less the placed 1, 3 and 1 leave 0, 0 and 1 in both problems.
  EXPECT_EQ(q.missing_item_qtys(), p.missing_item_qtys());
  ASSERT_EQ(q.layout().placed_items().size(), p.layout().placed_items().size());

  std::vector<const PlacedItem*> before, after;
  for (const auto& e : p.layout().placed_items()) before.push_back(&e.value);
  for (const auto& e : q.layout().placed_items()) after.push_back(&e.value);
  for (std::size_t k = 0; k < before.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(after[k]->item->id, before[k]->item->id);
    EXPECT_EQ(after[k]->d_transf.reflected, before[k]->d_transf.reflected);
    EXPECT_NEAR(angle_diff(after[k]->d_transf.rotation, before[k]->d_transf.rotation), 0.0f, 1e-5f);
    EXPECT_NEAR(after[k]->d_transf.translation.first, before[k]->d_transf.translation.first, 1e-4f);
    EXPECT_NEAR(after[k]->d_transf.translation.second, before[k]->d_transf.translation.second, 1e-4f);
    const auto& va = after[k]->shape->vertices;
    const auto& vb = before[k]->shape->vertices;
    ASSERT_EQ(va.size(), vb.size());
    for (std::size_t v = 0; v < va.size(); ++v) {
      EXPECT_NEAR(va[v].x, vb[v].x, 1e-4f);
      EXPECT_NEAR(va[v].y, vb[v].y, 1e-4f);
    }
  }
  expect_layout_consistent(q.layout());
}

TEST(WarmStart, PlacesTheInputShapeWhereTheFileSays) {
  // A 4 x 2 rectangle from the origin, turned by 90 degrees about the file's origin and moved.
  Result<Instance> inst = import_instance(ext_instance({ext_item(7, 1, ext_rect(0, 0, 4, 2), stepped(90))}, 10));
  ASSERT_TRUE(inst.ok());
  Problem p = std::move(Problem::create(std::move(inst).value())).value();
  Result<Solution> s = import_solution(solution_of(12, {placed(7, 90, 10, 3)}), p);
  ASSERT_TRUE(s.ok()) << s.error().report();
  const auto& pi = s->layout_snapshot.placed_items.begin();
  const Rect& b = (*pi).value.shape->bbox;
  // A quarter turn maps (x, y) to (-y, x), so the rectangle spans x from -2 to 0 and y from 0 to
  // 4. Moving it by (10, 3) gives 8 to 10 and 3 to 7.
  EXPECT_NEAR(b.x_min, 8.0f, 1e-5f);
  EXPECT_NEAR(b.y_min, 3.0f, 1e-5f);
  EXPECT_NEAR(b.x_max, 10.0f, 1e-5f);
  EXPECT_NEAR(b.y_max, 7.0f, 1e-5f);
  // Unused demand and placements outside the strip are accepted as they are.
  Problem q = std::move(Problem::create(std::move(import_instance(warm_instance())).value())).value();
  Result<Solution> partial = import_solution(solution_of(5, {placed(9, 0, 100, -40)}), q);
  ASSERT_TRUE(partial.ok());
  // One copy of item 9 is used up, so its count drops from 3 to 2; the others keep their full
  // demand.
  EXPECT_EQ(q.missing_item_qtys(), (std::vector<std::uint64_t>{1, 2, 2}));
  // Allowed rotations in other spellings: negative, beyond a turn, rounded; mirrored ones by
  // twice an axis plus an allowed rotation.
  Problem r = std::move(Problem::create(std::move(import_instance(warm_instance())).value())).value();
  // -270 equals the allowed 90, 539.9999 is a turn plus nearly 180, and -0.0002 is nearly 0. The
  // mirrored 90 is twice axis 45 plus 0. Item 9 is used three times, exactly its demand.
  Result<Solution> spelled = import_solution(
      solution_of(30, {placed(7, -270, 5, 5), placed(9, 539.9999f, 10, 5), placed(9, -0.0002f, 15, 5),
                       placed(9, 90, 20, 5, true), placed(3, 123.4f, 25, 5)}),
      r);
  EXPECT_TRUE(spelled.ok()) << spelled.error().report();
}

TEST(WarmStart, RejectedSolutionsLeaveTheProblemAsItWas) {
  // Some cases have valid items ahead of the fault, so a partly applied solution would show. The
  // zero width comes with an unknown ID to fix which error is reported first. A translation of
  // 1e30 is finite, but floats there are spaced so widely that the vertices of the triangle would
  // fall together.
  const struct {
    const char* name;
    ExtSPSolution solution;
    std::string message;
  } cases[] = {
      {"item twice over its demand", solution_of(20, {placed(7, 0, 5, 5), placed(9, 0, 1, 1), placed(7, 90, 9, 5)}),
       "solution places item 7 more often than its demand"},
      {"unknown id", solution_of(20, {placed(7, 0, 5, 5), placed(99, 0, 1, 1)}), "unknown item ID 99"},
      {"id of an item without demand", solution_of(20, {placed(8, 0, 5, 5)}), "unknown item ID 8"},
      {"zero width before any item", solution_of(0, {placed(99, 0, 5, 5)}), "strip width must be positive"},
      {"NaN width", solution_of(NAN, {}), "strip width must be positive"},
      {"infinite rotation", solution_of(20, {placed(9, INFINITY, 5, 5)}),
       "solution places item 9 with a non-finite transformation"},
      {"infinite translation", solution_of(20, {placed(3, 0, -INFINITY, 5)}),
       "solution places item 3 with a non-finite transformation"},
      {"translation too large to hold the shape", solution_of(20, {placed(3, 0, 1e30f, 5)}),
       "solution places item 3 beyond the representable coordinates"},
      // Rotations the item does not allow would reach the result unchanged.
      {"rotation not in the list", solution_of(20, {placed(9, 0, 1, 1), placed(9, 33.5f, 5, 5)}),
       "solution places item 9 with rotation 33.5 degrees, which the item does not allow"},
      {"mirrored rotation not allowed", solution_of(20, {placed(9, 45, 5, 5, true)}),
       "solution places item 9 with rotation 45 degrees, which the item does not allow"},
      {"mirrored item without axes", solution_of(20, {placed(3, 10, 5, 5, true)}),
       "solution mirrors item 3, which may not be mirrored"},
  };
  // Each case gets its own problem, so a change left by one cannot hide or cause a failure in the
  // next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Problem p = fresh_problem();
    const float width = p.strip_width();
    EXPECT_EQ(error_of(import_solution(c.solution, p)), c.message);
    EXPECT_EQ(p.strip_width(), width);
    EXPECT_TRUE(p.layout().placed_items().empty());
    EXPECT_EQ(p.missing_item_qtys(), (std::vector<std::uint64_t>{1, 3, 2}));
    // The container outline has to agree with the old width as well, not just the reported number.
    EXPECT_EQ(p.layout().container().outer_source->shape.bbox.x_max, width);
    expect_layout_consistent(p.layout());
  }
}
