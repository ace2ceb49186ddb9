#include "beltra/geometry/shape_modification/offset.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>

#include "shape_prep_support.hpp"

namespace {

using beltra::offset_shape;
using beltra::Point;
using beltra::ShapeModifyMode;
using beltra::SPolygon;
using beltra::log::Level;
using shape_prep_test::LogCapture;
using shape_prep_test::polygon;

const std::vector<Point> kUnitSquare{{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// Quarter-circle corners are drawn as 16 chords whose midpoints stay at the distance asked for:
// the arcs' vertices, and with them the straight edges, lie at this radius.
double chord_radius(double d) { return d / std::cos(M_PI / 64.0); }

// Area of the square grown by r with every quarter-circle corner drawn as 16 chords.
double rounded_square_area(double side, double r) {
  return side * side + 4.0 * side * r + 32.0 * r * r * std::sin(2.0 * M_PI / 64.0);
}

// Distance from q to the closest edge of the closed outline.
double distance_to_outline(const std::vector<Point>& outline, Point q) {
  double best = INFINITY;
  for (std::size_t k = 0; k < outline.size(); ++k) {
    const Point a = outline[k];
    const Point b = outline[(k + 1) % outline.size()];
    const double dx = double{b.x} - a.x, dy = double{b.y} - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0.0 ? ((double{q.x} - a.x) * dx + (double{q.y} - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::hypot(a.x + t * dx - q.x, a.y + t * dy - q.y));
  }
  return best;
}

TEST(OffsetShape, InflatedSquareHasSixteenEqualChordsPerCorner) {
  LogCapture log;
  auto result = offset_shape(kUnitSquare, ShapeModifyMode::Inflate, 0.1f);
  ASSERT_TRUE(result.ok()) << result.error().message();
  const SPolygon& p = *result;
  EXPECT_TRUE(log.messages(Level::Error).empty());
  EXPECT_NE(p.vertices.front(), p.vertices.back());
  ASSERT_EQ(p.vertices.size(), 4u * 17u);

  const Point corners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const Point outward[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  const double r = chord_radius(0.1);
  const double chord = 2.0 * r * std::sin(M_PI / 64.0);
  for (int c = 0; c < 4; ++c) {
    // The arc's vertices: on the circle about the corner, in the corner's outer quadrant.
    std::vector<std::size_t> arc;
    for (std::size_t k = 0; k < p.vertices.size(); ++k) {
      const Point d = p.vertices[k] - corners[c];
      if (d.x * outward[c].x >= -1e-6f && d.y * outward[c].y >= -1e-6f) {
        EXPECT_NEAR(std::hypot(d.x, d.y), r, 1e-6) << "corner " << c << " vertex " << k;
        arc.push_back(k);
      }
    }
    ASSERT_EQ(arc.size(), 17u) << "corner " << c;
    for (std::size_t k = 0; k + 1 < arc.size(); ++k) {
      const std::size_t a = arc[k], b = arc[k + 1];
      if (b != a + 1) continue;  // the arc that wraps past the end of the vertex list
      EXPECT_NEAR(beltra::distance(p.vertices[a], p.vertices[b]), chord, 1e-6);
    }
  }
  // Straight edges r outside the square's edges.
  for (const Point& v : p.vertices) {
    const bool on_side = (v.x >= 0 && v.x <= 1) || (v.y >= 0 && v.y <= 1);
    if (on_side) {
      EXPECT_TRUE(std::fabs(v.x + r) < 1e-6 || std::fabs(v.x - 1 - r) < 1e-6 ||
                  std::fabs(v.y + r) < 1e-6 || std::fabs(v.y - 1 - r) < 1e-6)
          << v.debug();
    }
  }
  EXPECT_NEAR(p.area, rounded_square_area(1.0, r), 1e-5);
  EXPECT_NEAR(p.area, 1.0 + 4.0 * r + M_PI * r * r, 1e-4);
}

TEST(OffsetShape, DeflatedSquareHasSharpCornersAndTooFarIsEmpty) {
  auto inner = offset_shape(kUnitSquare, ShapeModifyMode::Deflate, 0.1f);
  ASSERT_TRUE(inner.ok()) << inner.error().message();
  ASSERT_EQ(inner->vertices.size(), 4u);
  for (const Point& v : inner->vertices) {
    EXPECT_TRUE(std::fabs(v.x - 0.1f) < 1e-6f || std::fabs(v.x - 0.9f) < 1e-6f) << v.debug();
    EXPECT_TRUE(std::fabs(v.y - 0.1f) < 1e-6f || std::fabs(v.y - 0.9f) < 1e-6f) << v.debug();
  }
  EXPECT_NEAR(inner->area, 0.64f, 1e-6f);

  auto gone = offset_shape(kUnitSquare, ShapeModifyMode::Deflate, 0.6f);
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().message(), "Offset resulted in an empty polygon");
}

TEST(OffsetShape, OnlyTheSignOfTheDistanceMatters) {
  const std::vector<Point> l_shape{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  for (float d : {0.1f, 0.3f}) {
    auto a = offset_shape(l_shape, ShapeModifyMode::Inflate, -d);
    auto b = offset_shape(l_shape, ShapeModifyMode::Deflate, d);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(a->vertices, b->vertices);
    EXPECT_LT(a->area, 3.0f);
    auto c = offset_shape(l_shape, ShapeModifyMode::Deflate, -d);
    auto e = offset_shape(l_shape, ShapeModifyMode::Inflate, d);
    ASSERT_TRUE(c.ok() && e.ok());
    EXPECT_EQ(c->vertices, e->vertices);
    EXPECT_GT(c->area, 3.0f);
  }
}

TEST(OffsetShape, ReflexCornerBecomesTheCrossingOfTheMovedEdges) {
  // L-shape with its reflex corner at (1, 1): inflated, the two moved edges meet at (1 + r, 1 + r)
  // without an arc; the five convex corners get quarter arcs of 16 chords.
  const std::vector<Point> l_shape{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  auto result = offset_shape(l_shape, ShapeModifyMode::Inflate, 0.1f);
  ASSERT_TRUE(result.ok());
  const double r = chord_radius(0.1);
  bool found = false;
  for (const Point& v : result->vertices)
    found |= std::fabs(v.x - 1 - r) < 1e-6 && std::fabs(v.y - 1 - r) < 1e-6;
  EXPECT_TRUE(found);
  EXPECT_EQ(result->vertices.size(), 5u * 17u + 1u);
  // Strips of width r along the sides (perimeter 8), less their r x r overlap at the reflex
  // corner, plus five quarter arcs.
  const double expected = 3.0 + 8.0 * r - r * r + 40.0 * r * r * std::sin(M_PI / 32.0);
  EXPECT_NEAR(result->area, expected, 1e-5);
}

TEST(OffsetShape, AccurateOnTinyHugeAndFarAwayShapes) {
  for (float side : {1e-3f, 1.0f, 1e3f}) {
    for (float shift : {0.0f, 100.0f}) {
      std::vector<Point> square;
      for (const Point& q : kUnitSquare)
        square.push_back({(q.x + shift) * side, (q.y + shift) * side});
      auto result = offset_shape(square, ShapeModifyMode::Inflate, 0.1f * side);
      ASSERT_TRUE(result.ok()) << side << " " << shift;
      EXPECT_NEAR(result->area / (side * side), rounded_square_area(1.0, chord_radius(0.1)), 1e-4)
          << side << " " << shift;
      EXPECT_EQ(result->vertices.size(), 68u);
    }
  }
}

TEST(OffsetShape, NeedleKeepsRoundCapsAtBothTips) {
  // A needle of near-zero area whose float coordinates cross by a hair: vertex 0 turns like the
  // end of a crack although nothing surrounds it.
  const std::vector<Point> needle{{0.34339118f, 0.361756563f},
                                  {0.617712915f, 0.650749683f},
                                  {4.18976402f, 4.4138422f},
                                  {3.09856558f, 3.26428413f}};
  const float d = 0.1013021f;
  auto result = offset_shape(needle, ShapeModifyMode::Inflate, d);
  ASSERT_TRUE(result.ok()) << result.error().message();
  for (std::size_t k = 0; k < needle.size(); ++k) {
    EXPECT_TRUE(beltra::collides_with_point(*result, needle[k])) << "vertex " << k;
    EXPECT_GE(distance_to_outline(result->vertices, needle[k]), 0.99 * d) << "vertex " << k;
  }
}

std::vector<Point> regular_polygon(int n, float radius) {
  std::vector<Point> v;
  for (int k = 0; k < n; ++k)
    v.push_back({radius * static_cast<float>(std::cos(2 * M_PI * k / n)),
                 radius * static_cast<float>(std::sin(2 * M_PI * k / n))});
  return v;
}

struct ClearanceCase {
  const char* name;
  std::vector<Point> shape;
  ShapeModifyMode mode;
  float d;
};

TEST(OffsetShape, EveryPointOfTheOutlineKeepsTheDistance) {
  // Arcs of 16 chords, single chords across corners of about 0.126 rad, corners too flat for an
  // arc, a sharp spike, reflex corners and a needle; grown, and shrunk where reflex corners get
  // arcs inside.
  const std::vector<Point> star{{0, -3}, {1, -1}, {3, 0}, {1, 1}, {0, 3}, {-1, 1}, {-3, 0}, {-1, -1}};
  const std::vector<Point> l_shape{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  const std::vector<Point> needle{{0.34339118f, 0.361756563f},
                                  {0.617712915f, 0.650749683f},
                                  {4.18976402f, 4.4138422f},
                                  {3.09856558f, 3.26428413f}};
  const ClearanceCase cases[] = {
      {"square", kUnitSquare, ShapeModifyMode::Inflate, 0.1f},
      {"l-shape", l_shape, ShapeModifyMode::Inflate, 0.3f},
      {"50-gon", regular_polygon(50, 2.0f), ShapeModifyMode::Inflate, 0.2f},
      {"100-gon", regular_polygon(100, 2.0f), ShapeModifyMode::Inflate, 0.2f},
      {"spike", {{0, 0}, {5, 0.2f}, {0, 0.4f}}, ShapeModifyMode::Inflate, 0.05f},
      {"star", star, ShapeModifyMode::Inflate, 0.25f},
      {"needle", needle, ShapeModifyMode::Inflate, 0.1013021f},
      {"l-shape shrunk", l_shape, ShapeModifyMode::Deflate, 0.2f},
      {"star shrunk", star, ShapeModifyMode::Deflate, 0.1f},
  };
  for (const ClearanceCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto source = SPolygon::try_new(c.shape);
    ASSERT_TRUE(source.ok());
    auto result = offset_shape(c.shape, c.mode, c.d);
    ASSERT_TRUE(result.ok()) << result.error().message();
    const std::vector<Point>& out = result->vertices;
    const bool grown = c.mode == ShapeModifyMode::Inflate;
    for (std::size_t k = 0; k < out.size(); ++k) {
      const Point a = out[k];
      const Point b = out[(k + 1) % out.size()];
      for (const Point q : {a, (a + b) * 0.5f}) {
        EXPECT_GE(distance_to_outline(c.shape, q), c.d * (1.0 - 1e-5)) << k << " " << q.debug();
        EXPECT_NE(beltra::collides_with_point(*source, q), grown) << k << " " << q.debug();
      }
    }
  }
}

struct SplitCase {
  const char* name;
  float right_side;     // side of the right square; the left one has side 1
  bool right_survives;  // equal parts: either may, depending on the offsetter's order
};

TEST(OffsetShape, SplitKeepsTheLargestPartAndLogsTheLoss) {
  for (const SplitCase& c :
       {SplitCase{"larger right", 2.0f, true}, SplitCase{"equal", 1.0f, false}}) {
    SCOPED_TRACE(c.name);
    // Two squares joined by a corridor of width 0.1 at mid-height of the left square.
    const float s = c.right_side;
    const float y0 = 0.5f - s / 2;
    const std::vector<Point> dumbbell{{0, 0},
                                      {1, 0},
                                      {1, 0.45f},
                                      {1.5f, 0.45f},
                                      {1.5f, y0},
                                      {1.5f + s, y0},
                                      {1.5f + s, y0 + s},
                                      {1.5f, y0 + s},
                                      {1.5f, 0.55f},
                                      {1, 0.55f},
                                      {1, 1},
                                      {0, 1}};
    LogCapture log;
    auto result = offset_shape(dumbbell, ShapeModifyMode::Deflate, 0.1f);
    ASSERT_TRUE(result.ok()) << result.error().message();
    const double right_area = (s - 0.2) * (s - 0.2);
    EXPECT_NEAR(result->area, right_area, 0.01);
    if (c.right_survives) {
      EXPECT_GT(result->bbox.x_min, 1.5f);
    }

    const auto errors = log.messages(Level::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(log.lines().front().target, "beltra::geometry::shape_modification");
    std::smatch m;
    const std::regex pattern(
        R"(Offset split the shape into 2 disconnected parts, keeping the largest \(area (\d+\.\d{3})\) and dropping 1 \(total area (\d+\.\d{3})\))");
    ASSERT_TRUE(std::regex_match(errors[0], m, pattern)) << errors[0];
    EXPECT_NEAR(std::stod(m[1]), result->area, 1e-3);
    EXPECT_NEAR(std::stod(m[2]), 0.64, 0.01);
  }
}

}  // namespace
