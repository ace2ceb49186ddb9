/*
 * Checks the shape preparation pipeline in two layers. The first tests call
 * close_narrow_concavities directly on hand-built outlines and compare exact vertices and log
 * lines; the later ones run prepare_shape, which applies a pre-transformation and then whichever
 * simplification, closing and offset the config asks for. Inflate may only add area and Deflate
 * may only remove it, and the random test measures that rule as area lying outside the other
 * shape. Logged text is read through LogCapture, which takes over the process-wide log sink while
 * it lives, so captures must not overlap.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "beltra/geometry/d_transformation.hpp"
#include "beltra/geometry/float_form.hpp"
#include "beltra/geometry/shape_modification/concavity_closing.hpp"
#include "beltra/geometry/shape_modification/prepare_shape.hpp"
#include "shape_prep_support.hpp"

namespace {

using beltra::close_narrow_concavities;
using beltra::DTransformation;
using beltra::Point;
using beltra::prepare_shape;
using beltra::ShapeModifyConfig;
using beltra::ShapeModifyMode;
using beltra::SPolygon;
using beltra::log::Level;
using shape_prep_test::LogCapture;
using shape_prep_test::polygon;

// Simplification tolerance 0.001, no offset, and closing limits of 1 % of the diameter and 1 % of
// the area.
const ShapeModifyConfig kItemConfig{0.001f, std::nullopt, std::pair{0.01f, 0.01f}};

// 10 x 10 square with a slot of the given width and depth cut down from the middle of its top.
std::vector<Point> slotted_square(float width, float depth = 5.0f) {
  // The list runs counter-clockwise, so construction keeps its order and tests can rely on
  // indices: the mouth corners are 3 and 6, the slot's bottom corners 4 and 5. Width 0.05 gives r
  // = 5.025 and l = 4.975.
  const float r = 5 + width / 2, l = 5 - width / 2;
  return {{0, 0}, {10, 0}, {10, 10}, {r, 10}, {r, 10 - depth}, {l, 10 - depth}, {l, 10}, {0, 10}};
}

// A base (0,0)-(10,2) with four teeth up to y = 5, separated by slots of width 0.05.
std::vector<Point> comb() {
  const float gap = 0.05f;
  // Four teeth and three gaps fill the width of 10: (10 - 0.15) / 4 = 2.4625 per tooth.
  const float tooth = (10 - 3 * gap) / 4;
  std::vector<Point> p{{0, 0}, {10, 0}, {10, 5}};
  float x = 10;
  // Slots are added from right to left to keep the outline counter-clockwise. The first spans x =
  // 7.5375 down to 7.4875. With four points per slot the outline has 3 + 3 x 4 + 1 = 16 vertices.
  for (int slot = 0; slot < 3; ++slot) {
    x -= tooth;
    p.push_back({x, 5});
    p.push_back({x, 2});
    p.push_back({x - gap, 2});
    p.push_back({x - gap, 5});
    x -= gap;
  }
  p.push_back({0, 5});
  return p;
}

TEST(CloseNarrowConcavities, SlotIsClosedOnlyWhenNarrowAndSmall) {
  struct Case {
    float width, depth;
    std::size_t closings;
  };
  const Case cases[] = {
      {0.05f, 5.0f, 1},  // bridge 0.05 < 1 % of the diameter 14.1, area 0.25 < 1 % of the area
      {0.5f, 5.0f, 0},   // too wide
      {0.12f, 9.0f, 0},  // narrow, but its area 1.08 exceeds 1 % of the shape's
      {1e-4f, 5.0f, 0},  // mouth shorter than 1e-5 x diameter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.width << " depth " << c.depth);
    const SPolygon input = polygon(slotted_square(c.width, c.depth));
    // Created after the input, so that lines logged while building it are not captured.
    LogCapture log;
    auto result = close_narrow_concavities(input, ShapeModifyMode::Inflate, 0.01f, 0.01f);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->count, c.closings);
    if (c.closings == 0) {
      // Compared with the built input, not with the raw list: at width 1e-4 the slot's bottom
      // corners are closer than 1e-5 x 14.1 = 1.41e-4, and construction has already dropped one as
      // a near-duplicate.
      EXPECT_EQ(result->polygon.vertices, input.vertices);
      EXPECT_TRUE(log.messages(Level::Info).empty());
      continue;
    }
    // Repeats the arithmetic of slotted_square so that the floats match exactly. Closing removes
    // only the points between the mouth corners; the corners themselves stay, collinear with the
    // top edge.
    const float r = 5 + c.width / 2, l = 5 - c.width / 2;
    EXPECT_EQ(result->polygon.vertices,
              (std::vector<Point>{{0, 0}, {10, 0}, {10, 10}, {r, 10}, {l, 10}, {0, 10}}));
    EXPECT_EQ(
        log.messages(Level::Info),
        std::vector<std::string>{"[PS] [EXPERIMENTAL] closed 1 concavities closer than 1.000% "
                                 "of diameter and less than 1.000% of area, reducing vertices "
                                 "from 8 to 6"});
    // Only the 0.05 case gets this far, which is why the expected text can hold literal
    // coordinates. Each bridge logs one Debug line, while the Info line sums up the whole call.
    const auto debug = log.messages(Level::Debug);
    ASSERT_EQ(debug.size(), 1u);
    EXPECT_EQ(debug[0],
              "[PS] closing concavity between points (idx: 3, Point(5.025, 10.0)) and (idx: 6, "
              "Point(4.975, 10.0)) with edge length 0.050 (2 vertices eliminated)");
  }
}

TEST(CloseNarrowConcavities, EveryGapOfACombIsBridged) {
  const SPolygon input = polygon(comb());
  ASSERT_EQ(input.vertices.size(), 16u);
  LogCapture log;
  auto result = close_narrow_concavities(input, ShapeModifyMode::Inflate, 0.01f, 0.01f);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->count, 3u);
  // Left: the outline (0,0)-(10,5) with the slot mouths as collinear points on its top.
  ASSERT_EQ(result->polygon.vertices.size(), 10u);
  // No vertex at y = 2 may survive, since those are the slot bottoms. Each of the three bridges
  // drops two of them: 16 - 6 = 10.
  for (const Point& p : result->polygon.vertices) EXPECT_TRUE(p.y == 0 || p.y == 5) << p.debug();
  EXPECT_NEAR(result->polygon.area, 50.0f, 1e-4f);
  EXPECT_EQ(log.messages(Level::Debug).size(), 3u);
  EXPECT_EQ(log.messages(Level::Info),
            std::vector<std::string>{"[PS] [EXPERIMENTAL] closed 3 concavities closer than 1.000% "
                                     "of diameter and less than 1.000% of area, reducing vertices "
                                     "from 16 to 10"});

  // Deflate never fills: the comb's gaps stay open.
  auto deflated = close_narrow_concavities(input, ShapeModifyMode::Deflate, 0.01f, 0.01f);
  ASSERT_TRUE(deflated.ok());
  EXPECT_EQ(deflated->count, 0u);
}

// The spike is the mirror case of a slot: its base is 0.05 wide and its area 0.5 x 0.05 x 3 =
// 0.075, within both limits. Inflate must leave it, because cutting it would uncover part of the
// shape; Deflate drops the tip and keeps both base points.
TEST(CloseNarrowConcavities, DeflateCutsOffAThinSpike) {
  const SPolygon spiky =
      polygon({{0, 0}, {10, 0}, {10, 10}, {5.025f, 10}, {5, 13}, {4.975f, 10}, {0, 10}});
  auto inflated = close_narrow_concavities(spiky, ShapeModifyMode::Inflate, 0.01f, 0.01f);
  ASSERT_TRUE(inflated.ok());
  EXPECT_EQ(inflated->count, 0u);
  auto deflated = close_narrow_concavities(spiky, ShapeModifyMode::Deflate, 0.01f, 0.01f);
  ASSERT_TRUE(deflated.ok());
  EXPECT_EQ(deflated->count, 1u);
  EXPECT_EQ(deflated->polygon.vertices,
            (std::vector<Point>{{0, 0}, {10, 0}, {10, 10}, {5.025f, 10}, {4.975f, 10}, {0, 10}}));
}

TEST(CloseNarrowConcavities, WrappingStretchStartsTheResultAtTheBridgeEnd) {
  // The slotted square listed from the slot's bottom left corner: the bridge runs from index 6
  // forward past the end of the list to index 1.
  std::vector<Point> p = slotted_square(0.05f);
  // Old index 5 becomes 0, which moves the mouth corners from 3 and 6 to 6 and 1. The dropped
  // points are then 7 and 0, one at each end of the list, so the result has to begin at old index
  // 1.
  std::rotate(p.begin(), p.begin() + 5, p.end());
  const SPolygon input = polygon(p);
  ASSERT_EQ(input.vertices[6], (Point{5.025f, 10}));
  auto result = close_narrow_concavities(input, ShapeModifyMode::Inflate, 0.01f, 0.01f);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->count, 1u);
  EXPECT_EQ(result->polygon.vertices,
            (std::vector<Point>{{4.975f, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {5.025f, 10}}));
}

TEST(PrepareShape, WithoutSettingsOnlyThePreTransformationApplies) {
  const SPolygon source = polygon(comb());
  // Identity, a rotation with translation, and the same kind of move with a reflection, where
  // transform also reverses the vertex order to stay counter-clockwise.
  const DTransformation moves[] = {{}, {0.7f, {3.0f, -2.0f}, false}, {2.1f, {-1.0f, 4.0f}, true}};
  for (const DTransformation& d : moves) {
    SCOPED_TRACE(d.debug());
    auto prepared = prepare_shape(source, d, ShapeModifyConfig{}, ShapeModifyMode::Inflate);
    ASSERT_TRUE(prepared.ok());
    SPolygon expected = source;
    beltra::transform(expected, beltra::transformation_from_dt(d));
    EXPECT_EQ(prepared->vertices, expected.vertices);
    EXPECT_FALSE(prepared->surrogate.has_value());
  }
  // A zero offset and a closing without simplification change nothing either.
  const ShapeModifyConfig idle{std::nullopt, 0.0f, std::pair{0.01f, 0.01f}};
  // The comb's gaps are within both closing limits, as the direct test above shows, so unchanged
  // vertices prove that closing is skipped when no simplification tolerance is set.
  auto prepared = prepare_shape(source, {}, idle, ShapeModifyMode::Inflate);
  ASSERT_TRUE(prepared.ok());
  EXPECT_EQ(prepared->vertices, source.vertices);
}

TEST(PrepareShape, ItemSettingsCloseTheSlotAndDropTheMouthPoints) {
  const SPolygon source = polygon(slotted_square(0.05f));
  // Capturing stops at Info, which keeps the Debug line of the bridge out of lines() below.
  LogCapture log(Level::Info);
  auto prepared = prepare_shape(source, {}, kItemConfig, ShapeModifyMode::Inflate);
  ASSERT_TRUE(prepared.ok());
  EXPECT_EQ(prepared->vertices, (std::vector<Point>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  const auto info = log.messages(Level::Info);
  // The order of the lines shows the order of the steps: simplification finds nothing to do,
  // closing takes 8 vertices to 6, and a second simplification removes the two mouth points, now
  // collinear, at no cost in area.
  ASSERT_EQ(info.size(), 3u);
  EXPECT_EQ(info[0], "[PS] no simplification possible within area change constraints");
  EXPECT_EQ(info[1].rfind("[PS] [EXPERIMENTAL] closed 1 concavities", 0), 0u) << info[1];
  EXPECT_EQ(info[2], "[PS] simplified from 6 to 4 edges with 0.000% area difference");
  for (const auto& line : log.lines())
    EXPECT_EQ(line.target, "beltra::geometry::shape_modification");
}

TEST(PrepareShape, FailedOffsetIsRetriedWithSlightlyLargerDistances) {
  // bbox (-5, -3, 10, 4): eps = 1e-5 x 10 = 1e-4.
  const SPolygon rect = polygon({{-5, -3}, {10, -3}, {10, 4}, {-5, 4}});
  {
    // Moving the sides inward by 3.5 leaves nothing; by 3.4999 a thin sliver.
    LogCapture log;
    // A negative offset under Inflate moves the sides inward. The rectangle is 7 high, so 3.5 from
    // both sides leaves height 0, while the retry at -3.5 + 1e-4 leaves 7 - 2 x 3.4999 = 2e-4.
    const ShapeModifyConfig shrink{std::nullopt, -3.5f, std::nullopt};
    auto prepared = prepare_shape(rect, {}, shrink, ShapeModifyMode::Inflate);
    ASSERT_TRUE(prepared.ok()) << prepared.error().message();
    EXPECT_NEAR(prepared->bbox.height(), 2e-4f, 1e-5f);
    EXPECT_EQ(log.messages(Level::Warn),
              std::vector<std::string>{"[PS] offset by -3.5 failed (Offset resulted in an empty "
                                       "polygon), offset by " +
                                       beltra::display_float(-3.5f + 1e-4f) + " instead"});
    // Debug lines report retries that failed; here the first retry succeeds and only the warning
    // is logged.
    EXPECT_TRUE(log.messages(Level::Debug).empty());
  }
  // The earlier capture had to go out of scope first: a new one replaces the shared sink, and its
  // destructor clears it.
  LogCapture log;
  // Under Deflate a positive offset moves inward, and 3.6 already exceeds half the height. Larger
  // distances only make it worse, so both retries, by eps and 10 x eps, fail and the error is
  // returned without a warning.
  const ShapeModifyConfig too_far{std::nullopt, 3.6f, std::nullopt};
  auto prepared = prepare_shape(rect, {}, too_far, ShapeModifyMode::Deflate);
  ASSERT_FALSE(prepared.ok());
  EXPECT_EQ(prepared.error().message(), "Offset resulted in an empty polygon");
  EXPECT_TRUE(log.messages(Level::Warn).empty());
  const std::string empty = " failed (Offset resulted in an empty polygon)";
  EXPECT_EQ(log.messages(Level::Debug),
            (std::vector<std::string>{
                "[PS] retried offset by " + beltra::display_float(3.6f + 1e-4f) + empty,
                "[PS] retried offset by " + beltra::display_float(3.6f + 1e-3f) + empty}));
}

// Prepared Inflate shapes cover the pre-transformed source; prepared Deflate shapes lie inside
// it, for the item and container settings, with and without offset.
TEST(PrepareShape, RandomShapesAreCoveredWhenInflatedAndCoverWhenDeflated) {
  std::mt19937 rng(7031);
  std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
  std::uniform_real_distribution<float> angle(-3.14f, 3.14f);
  const ShapeModifyConfig container{std::nullopt, 0.25f, std::nullopt};
  ShapeModifyConfig item_with_offset = kItemConfig;
  item_with_offset.offset = 0.25f;
  struct Run {
    const ShapeModifyConfig* config;
    ShapeModifyMode mode;
  };
  const Run runs[] = {{&kItemConfig, ShapeModifyMode::Inflate},
                      {&item_with_offset, ShapeModifyMode::Inflate},
                      {&container, ShapeModifyMode::Deflate},
                      {&item_with_offset, ShapeModifyMode::Deflate}};
  int checked = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const std::size_t n = 5 + rng() % 35;
    auto built = SPolygon::try_new(
        shape_prep_test::random_star(rng, n, {coordinate(rng), coordinate(rng)}, 10.0f));
    // A star that construction refuses is skipped; the count at the end keeps such skips from
    // hollowing out the test.
    if (!built.ok()) continue;
    const SPolygon source = std::move(built).value();
    // Braced lists are evaluated left to right, which fixes the order of the random draws. As
    // plain function arguments their order would be unspecified.
    const DTransformation pre{angle(rng), {coordinate(rng), coordinate(rng)}, rng() % 2 == 0};
    // An empty config gives the source merely moved into place, the baseline for both containment
    // checks.
    auto placed = prepare_shape(source, pre, ShapeModifyConfig{}, ShapeModifyMode::Inflate);
    ASSERT_TRUE(placed.ok());
    for (const Run& run : runs) {
      SCOPED_TRACE(testing::Message() << "trial " << trial << " mode " << static_cast<int>(run.mode)
                                      << " offset " << run.config->offset.value_or(0.0f));
      auto prepared = prepare_shape(source, pre, *run.config, run.mode);
      // Deflating may use up a thin star entirely, and that is the one failure accepted. Inflate
      // has to succeed every time.
      if (run.mode == ShapeModifyMode::Deflate && !prepared.ok()) {
        EXPECT_EQ(prepared.error().message(), "Offset resulted in an empty polygon");
        continue;
      }
      ASSERT_TRUE(prepared.ok()) << prepared.error().message();
      // Relative to the area, to absorb float rounding in the prepared coordinates.
      const double tolerance = 1e-6 * placed->area;
      if (run.mode == ShapeModifyMode::Inflate)
        EXPECT_LE(shape_prep_test::area_outside(*placed, *prepared), tolerance);
      else
        EXPECT_LE(shape_prep_test::area_outside(*prepared, *placed), tolerance);
      ++checked;
    }
  }
  // At most 300 x 4 = 1200 checks are possible, so skipped stars and emptied shapes together may
  // cost fewer than 200.
  EXPECT_GT(checked, 1000);
}

// Shapes from 1e-15 to 1e18 across, also far from the origin, are prepared like any other.
TEST(PrepareShape, TinyAndHugeShapesDoNotBreakThePipeline) {
  std::mt19937 rng(99);
  const auto star = shape_prep_test::random_star(rng, 30, {0, 0}, 1.0f);
  struct Case {
    float scale;
    Point shift;
  };
  // The shifted cases strain float resolution: near 1000 floats lie about 6e-5 apart, leaving a
  // star 2e-3 across only some 33 steps, so many of its corners may merge.
  const Case cases[] = {{1e-15f, {0, 0}},
                        {1e-3f, {1e3f, 1e3f}},
                        {1e15f, {0, 0}},
                        {1e18f, {0, 0}},
                        {1e18f, {1e19f, -1e19f}}};
  for (const Case& c : cases) {
    std::vector<Point> points;
    for (const Point& p : star)
      points.push_back({p.x * c.scale + c.shift.x, p.y * c.scale + c.shift.y});
    auto built = SPolygon::try_new(points);
    ASSERT_TRUE(built.ok()) << c.scale;
    for (ShapeModifyMode mode : {ShapeModifyMode::Inflate, ShapeModifyMode::Deflate}) {
      SCOPED_TRACE(testing::Message() << "scale " << c.scale << " mode " << static_cast<int>(mode));
      ShapeModifyConfig config = kItemConfig;
      // The offset grows with the shape, at 1 % of the star's outer radius. A fixed distance would
      // swamp the 1e-15 star and be lost in rounding on the 1e18 one.
      config.offset = 0.01f * c.scale;
      auto prepared = prepare_shape(*built, {}, config, mode);
      ASSERT_TRUE(prepared.ok()) << prepared.error().message();
      EXPECT_GE(prepared->vertices.size(), 3u);
    }
  }
}

}  // namespace
