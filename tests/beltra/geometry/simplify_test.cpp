/*
 * Runs simplify_shape on small hand-measured polygons and compares the resulting vertices and the
 * log text with exact expectations. A LogCapture is created before each call whose messages
 * matter; Debug holds one line per executed step, Info the closing summary. Inflate may only add
 * area and Deflate only remove it, with the last argument bounding the change as a fraction of the
 * input's area. candidate_score and convex_convex_vertex are also called directly, to pin down the
 * values behind the choice of step. A final run over seeded random polygons checks the area and
 * containment rules without fixed expected shapes.
 */
#include "beltra/geometry/shape_modification/simplify.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "shape_prep_support.hpp"

namespace {

using beltra::Candidate;
using beltra::Corner;
using beltra::Point;
using beltra::ShapeModifyMode;
using beltra::simplify_shape;
using beltra::SPolygon;
using beltra::log::Level;
using shape_prep_test::LogCapture;
using shape_prep_test::polygon;

// Compared as a whole string, so a change to the wording of this Info message must be made here
// too.
constexpr const char* kNothing = "[PS] no simplification possible within area change constraints";

// Square (0,0)-(2,2) with a V-shaped notch down to (1,1) in its top side; area 3.
const std::vector<Point> kNotched{{0, 0}, {2, 0}, {2, 2}, {1, 1}, {0, 2}};

TEST(SimplifyShape, NothingToRemove) {
  struct Case {
    const char* name;
    std::vector<Point> points;
  };
  const Case cases[] = {
      {"triangle", {{0, 0}, {1, 0}, {0, 1}}},
      // All corners convex, neighbouring outer edges parallel: no ConvexConvex vertex exists.
      {"rectangle", {{0, 0}, {3, 0}, {3, 1}, {0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SPolygon input = polygon(c.points);
    LogCapture log;
    // The bound is a generous 50%, so it is the lack of a usable candidate that leaves these
    // shapes unchanged, not the area limit.
    const SPolygon out = simplify_shape(input, ShapeModifyMode::Inflate, 0.5f);
    EXPECT_EQ(out.vertices, input.vertices);
    EXPECT_EQ(log.messages(Level::Info), std::vector<std::string>{kNothing});
  }
}

TEST(SimplifyShape, CollinearVertexGoesFirstWithoutAreaChange) {
  const SPolygon input = polygon({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}});
  LogCapture log;
  // Dropping (1,0) from the straight bottom side costs no area, so it passes even a 0.1% bound.
  // What remains is a square, which offers nothing further, hence 5 to 4 edges.
  const SPolygon out = simplify_shape(input, ShapeModifyMode::Inflate, 0.001f);
  EXPECT_EQ(out.vertices, (std::vector<Point>{{0, 0}, {2, 0}, {2, 2}, {0, 2}}));
  EXPECT_EQ(
      log.messages(Level::Debug),
      std::vector<std::string>{
          "[PS] executed Collinear(Corner(0, 1, 2)) simplification causing 0.00% area change"});
  EXPECT_EQ(
      log.messages(Level::Info),
      std::vector<std::string>{"[PS] simplified from 5 to 4 edges with 0.000% area difference"});
  EXPECT_EQ(log.lines().front().target, "beltra::geometry::shape_modification");
}

TEST(SimplifyShape, NotchIsFilledOnlyWithinTheAreaBound) {
  const SPolygon input = polygon(kNotched);
  {
    LogCapture log;
    // Filling the notch adds a triangle of base 2 and height 1, so area 1. The bound allows 0.3 *
    // 3 = 0.9, just too little; the 0.5 used below allows 1.5.
    const SPolygon out = simplify_shape(input, ShapeModifyMode::Inflate, 0.3f);
    EXPECT_EQ(out.vertices, input.vertices);
    EXPECT_EQ(log.messages(Level::Info), std::vector<std::string>{kNothing});
  }
  LogCapture log;
  const SPolygon out = simplify_shape(input, ShapeModifyMode::Inflate, 0.5f);
  EXPECT_EQ(out.vertices, (std::vector<Point>{{0, 0}, {2, 0}, {2, 2}, {0, 2}}));
  EXPECT_EQ(
      log.messages(Level::Debug),
      std::vector<std::string>{
          "[PS] executed Concave(Corner(2, 3, 4)) simplification causing 33.33% area change"});
  EXPECT_EQ(
      log.messages(Level::Info),
      std::vector<std::string>{"[PS] simplified from 5 to 4 edges with 33.333% area difference"});
}

TEST(SimplifyShape, DeflateCutsCornersInsteadOfFillingTheNotch) {
  const SPolygon input = polygon(kNotched);
  LogCapture log;
  const SPolygon out = simplify_shape(input, ShapeModifyMode::Deflate, 0.5f);
  // Cutting (0,2) removes the triangle (0,0), (0,2), (1,1) of area 1. That leaves (1,1) on the
  // line from (2,2) to (0,0), so it goes next at no cost. Cutting (2,2) first would also cost 1
  // but end in a different triangle, so this expectation fixes the tie as well.
  EXPECT_EQ(out.vertices, (std::vector<Point>{{0, 0}, {2, 0}, {2, 2}}));
  const auto debug = log.messages(Level::Debug);
  ASSERT_EQ(debug.size(), 2u);
  // In Deflate the corner is reported with its indices running backwards, 0, 4, 3, where Inflate
  // reports 2, 3, 4. The percentage in this line is unsigned, while the summary shows the loss as
  // negative: (2 - 3) / 3.
  EXPECT_EQ(debug[0],
            "[PS] executed Concave(Corner(0, 4, 3)) simplification causing 33.33% area change");
  EXPECT_EQ(debug[1].rfind("[PS] executed Collinear(", 0), 0u) << debug[1];
  EXPECT_EQ(
      log.messages(Level::Info),
      std::vector<std::string>{"[PS] simplified from 5 to 3 edges with -33.333% area difference"});
}

TEST(SimplifyShape, CandidateOrderScoresAndTies) {
  const std::vector<Point> v = kNotched;
  // Append order and scores of the notched square, Inflate.
  const Candidate cc{Candidate::Kind::ConvexConvex, Corner{4, 0, 1}, Corner{0, 1, 2}};
  EXPECT_EQ(cc.debug(), "ConvexConvex(Corner(4, 0, 1), Corner(0, 1, 2))");
  // The outer edges 4-0 and 1-2 are the vertical sides x = 0 and x = 2. They never meet, so the
  // candidate scores infinity and ranks behind every finite one.
  EXPECT_EQ(beltra::candidate_score(v, cc), std::numeric_limits<float>::infinity());
  // Scores are absolute areas, not shares of the polygon: the notch gives 1.0, not 0.33.
  EXPECT_EQ(beltra::candidate_score(v, {Candidate::Kind::Concave, Corner{2, 3, 4}}), 1.0f);
  // A Collinear candidate scores 0 by its kind alone; the same three points score 1.0 as Concave.
  EXPECT_EQ(beltra::candidate_score(v, {Candidate::Kind::Collinear, Corner{2, 3, 4}}), 0.0f);

  // Two equal notches: the one whose corner comes first in the list is filled first.
  const SPolygon twin = polygon({{0, 0}, {4, 0}, {4, 2}, {3, 1}, {2, 2}, {1, 1}, {0, 2}});
  LogCapture log;
  // The area is 8 - 2 = 6, so the bound allows 1.2 and each notch costs 1. Filling both would add
  // 2. Measured against the new area of 7 the second fill would be only 14%, so the single Debug
  // line also shows that the bound applies to the total change from the original shape.
  simplify_shape(twin, ShapeModifyMode::Inflate, 0.2f);
  const auto debug = log.messages(Level::Debug);
  ASSERT_EQ(debug.size(), 1u);
  EXPECT_EQ(debug[0],
            "[PS] executed Concave(Corner(2, 3, 4)) simplification causing 16.67% area change");
}

TEST(ConvexConvexVertex, MeetingPointOfTheOuterEdges) {
  // Square with its corner (2,2) cut off between (2,1) and (1,2).
  const std::vector<Point> cut{{0, 0}, {2, 0}, {2, 1}, {1, 2}, {0, 2}};
  // The outer edges are 1-2 on x = 2 and 3-4 on y = 2; extended past the cut they meet at (2,2).
  const auto x = beltra::convex_convex_vertex(cut, Corner{1, 2, 3}, Corner{2, 3, 4});
  ASSERT_TRUE(std::holds_alternative<Point>(x));
  EXPECT_EQ(std::get<Point>(x), (Point{2, 2}));
  // Parallel outer edges, and edges that meet behind the corners.
  const std::vector<Point> rect{{0, 0}, {3, 0}, {3, 1}, {0, 1}};
  EXPECT_TRUE(std::holds_alternative<beltra::InvalidCandidate>(
      beltra::convex_convex_vertex(rect, Corner{0, 1, 2}, Corner{1, 2, 3})));
  // The line through (1,1) and (0,2) crosses y = 0 at (2,0). That lies on the far side of both
  // edges, away from the side 4-0 they would have to replace, so the crossing is rejected although
  // the lines are not parallel.
  EXPECT_TRUE(std::holds_alternative<beltra::InvalidCandidate>(
      beltra::convex_convex_vertex(kNotched, Corner{3, 4, 0}, Corner{4, 0, 1})));
}

TEST(SimplifyShape, CornerCutIsUndoneUnlessItsVertexLeavesTheBoundingBox) {
  // A chamfered square: restoring the corner adds a triangle of area 0.5 within the bbox.
  const SPolygon chamfer = polygon({{0, 0}, {2, 0}, {2, 1}, {1, 2}, {0, 2}});
  // The input area is 3.5, so adding 0.5 is about 14% and fits the 20% bound. One new vertex
  // replaces the two ends of the cut, which is why the count drops by one.
  EXPECT_EQ(simplify_shape(chamfer, ShapeModifyMode::Inflate, 0.2f).vertices,
            (std::vector<Point>{{0, 0}, {2, 0}, {2, 2}, {0, 2}}));
  // A pencil: the cheapest change (area 0.02) would sharpen its flat tip to (2, 10.105), above
  // the bbox; every other ConvexConvex vertex lies outside too, so nothing changes.
  const SPolygon pencil = polygon({{0, 0}, {4, 0}, {4, 6}, {2.1f, 9.9f}, {1.9f, 9.9f}, {0, 6}});
  LogCapture log;
  // The area is about 32.2, so the bound allows about 0.32. Sharpening the tip would fit easily,
  // which leaves the bounding box as the reason for refusing it.
  EXPECT_EQ(simplify_shape(pencil, ShapeModifyMode::Inflate, 0.01f).vertices, pencil.vertices);
  EXPECT_EQ(log.messages(Level::Info), std::vector<std::string>{kNothing});
}

TEST(SimplifyShape, ChangeThatWouldCrossTheBoundaryIsSkipped) {
  // A body with a V notch at (5,3); an arm over it lowers a thin spike into the notch. Filling
  // the notch is the cheapest change (area 1), but its new edge (6,4)->(4,4) would cut the spike,
  // so the next candidate, the arm's inner corner (9,4) (area 2.25), is carried out instead.
  const SPolygon hook = polygon({{0, 0},
                                 {10, 0},
                                 {10, 6},
                                 {4.95f, 6},
                                 {4.95f, 3.6f},
                                 {5.05f, 3.6f},
                                 {5.05f, 5.5f},
                                 {9, 5.5f},
                                 {9, 4},
                                 {6, 4},
                                 {5, 3},
                                 {4, 4},
                                 {0, 4}});
  LogCapture log;
  // The area is about 43.2, so the bound allows about 2.59: enough for the 2.25 of corner (9,4),
  // but not for the 2.96 of its neighbour (9,5.5).
  const SPolygon out = simplify_shape(hook, ShapeModifyMode::Inflate, 0.06f);
  const auto debug = log.messages(Level::Debug);
  ASSERT_FALSE(debug.empty());
  EXPECT_EQ(debug[0].rfind("[PS] executed Concave(Corner(7, 8, 9)) simplification", 0), 0u)
      << debug[0];
  // The notch's tip must still be there at the end, so no later step may have filled it either.
  EXPECT_NE(std::find(out.vertices.begin(), out.vertices.end(), Point{5, 3}), out.vertices.end());
}

// Even trials use a tight bound of 0.1% and odd ones 5%, each in both modes. The fixed seed makes
// a failing trial number repeatable.
TEST(SimplifyShape, RandomPolygonsMoveAreaOneWayWithinTheBound) {
  std::mt19937 rng(20240611);
  for (int trial = 0; trial < 200; ++trial) {
    const std::size_t n = 5 + rng() % 40;
    auto points = shape_prep_test::random_star(rng, n, {0, 0}, 10.0f);
    auto built = SPolygon::try_new(points);
    // Point lists that try_new refuses are passed over; value() may be taken only after this
    // check.
    if (!built.ok()) continue;
    const SPolygon input = std::move(built).value();
    const float tol = trial % 2 == 0 ? 0.001f : 0.05f;
    for (ShapeModifyMode mode : {ShapeModifyMode::Inflate, ShapeModifyMode::Deflate}) {
      SCOPED_TRACE(testing::Message() << "trial " << trial << " mode " << static_cast<int>(mode));
      const SPolygon out = simplify_shape(input, mode, tol);
      EXPECT_LE(out.vertices.size(), input.vertices.size());
      // The small factor leaves room for float rounding when a result lands right on the bound.
      EXPECT_LE(std::fabs(out.area - input.area) / input.area, tol * 1.0001f);
      const double tolerance = 1e-6 * input.area;
      if (mode == ShapeModifyMode::Inflate) {
        EXPECT_GE(out.area, input.area);
        // An inflated result must cover the input and a deflated one must lie within it, so the
        // arguments swap between the modes. Comparing areas alone would miss a result that gains
        // in one place and loses in another.
        EXPECT_LE(shape_prep_test::area_outside(input, out), tolerance);
      } else {
        EXPECT_LE(out.area, input.area);
        EXPECT_LE(shape_prep_test::area_outside(out, input), tolerance);
      }
    }
  }
}

}  // namespace
