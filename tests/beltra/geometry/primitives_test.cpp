/*
 * Pins down the number texts, tolerant comparison, edge intersection, checked construction and
 * error texts of the geometry primitives. Most tests run a table of inputs with expected results
 * and name the failing row in the message. They share only the NaN and infinity constants, so they
 * can run in any order. Many expectations are exact strings, so a change of wording or number
 * format shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "beltra/geometry/float_form.hpp"
#include "beltra/geometry/geo_error.hpp"
#include "beltra/geometry/primitives/circle.hpp"
#include "beltra/geometry/primitives/edge.hpp"
#include "beltra/geometry/primitives/rect.hpp"
#include "beltra/geometry/tolerant_compare.hpp"

namespace {

using namespace beltra;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Whole numbers keep a trailing ".0" and negative zero keeps its sign. The form turns to an
// exponent between 1e15 and 1e16 at the large end and between 1e-4 and 1e-5 at the small end.
TEST(FloatForms, DebugForm) {
  const std::pair<float, const char*> cases[] = {
      {1.0f, "1.0"},      {0.25f, "0.25"},   {-2.5f, "-2.5"},       {0.1f, "0.1"},
      {0.0f, "0.0"},      {-0.0f, "-0.0"},   {1e-4f, "0.0001"},     {1e-5f, "1e-5"},
      {-1.5e-7f, "-1.5e-7"}, {1e16f, "1e16"}, {1.5e16f, "1.5e16"},  {1e15f, "1000000000000000.0"},
      {123456.7f, "123456.7"}, {16777216.0f, "16777216.0"}, {kNaN, "NaN"}, {kInf, "inf"},
      {-kInf, "-inf"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(debug_float(v), text) << text;
}

TEST(FloatForms, DisplayForm) {
  // Without a precision there is no exponent, however large or small the value. The float nearest
  // 1e20 is not exactly 1e20, yet the text has its shortest digits padded with zeros.
  const std::pair<float, const char*> cases[] = {
      {1.0f, "1"}, {0.25f, "0.25"}, {-3.0f, "-3"}, {0.0f, "0"}, {1e-5f, "0.00001"},
      {1e20f, "100000000000000000000"}, {0.1f, "0.1"}, {kNaN, "NaN"}, {-kInf, "-inf"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(display_float(v), text) << text;
  EXPECT_EQ(display_float(1.0f, 3), "1.000");
  EXPECT_EQ(display_float(28.64789f, 3), "28.648");
  // Rounding to zero does not drop the minus sign.
  EXPECT_EQ(display_float(-0.0004f, 3), "-0.000");
  EXPECT_EQ(display_float(kNaN, 3), "NaN");
  EXPECT_EQ(display_float(-kInf, 3), "-inf");
  EXPECT_EQ(display_double(2.0005, 3), "2.001");  // 64-bit digits, not those of the nearest float
  EXPECT_EQ(display_double(-std::numeric_limits<double>::quiet_NaN(), 3), "NaN");
}

TEST(TolerantCompare, Cases) {
  // Floats near 1e6 are 0.0625 apart, so this is one step up, while the 1e6 + 1 rows below are 16
  // steps away. The 1e-8 pair is many steps apart but still equal, so closeness to zero is judged
  // by absolute difference.
  const float next_above_1e6 = std::nextafter(1e6f, 2e6f);
  struct Case {
    float a, b;
    FloatOrdering expected;
  } cases[] = {
      {1.0f, 1.0f, FloatOrdering::Equal},
      {1.0f, 1.0f + 1.1920929e-7f, FloatOrdering::Equal},
      {1e6f, next_above_1e6, FloatOrdering::Equal},
      {1e6f, 1e6f + 1.0f, FloatOrdering::Less},
      {1e6f + 1.0f, 1e6f, FloatOrdering::Greater},
      {-1e-8f, 1e-8f, FloatOrdering::Equal},
      {0.0f, -0.0f, FloatOrdering::Equal},
      {1.0f, 1.0001f, FloatOrdering::Less},
      {kNaN, 1.0f, FloatOrdering::Unordered},
      {1.0f, kNaN, FloatOrdering::Unordered},
      {-kInf, kInf, FloatOrdering::Less},
  };
  for (const auto& c : cases) EXPECT_EQ(tolerant_compare(c.a, c.b), c.expected) << c.a << " " << c.b;
  // Five units in the last place is no longer equal.
  float far = 1e6f;
  // Five steps of 0.0625 give 1000000.3125.
  for (int i = 0; i < 5; ++i) far = std::nextafter(far, 2e6f);
  EXPECT_EQ(tolerant_compare(1e6f, far), FloatOrdering::Less);
  EXPECT_TRUE(approx_eq(1e6f, next_above_1e6));
  // An unordered comparison counts as not equal.
  EXPECT_FALSE(approx_eq(kNaN, 0.0f));
}

// Touching at a single point counts as intersecting, but collinear overlap and a zero-length edge
// do not, even when that edge lies on the other. In the last row the boxes overlap, yet the lines
// y = x and y = (x - 1.5) / 1.5 meet only at (-3, -3).
TEST(EdgesIntersect, Cases) {
  struct Case {
    Edge e1, e2;
    bool expected;
    const char* what;
  } cases[] = {
      {{{0, 0}, {2, 2}}, {{0, 2}, {2, 0}}, true, "proper crossing"},
      {{{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}, true, "shared end point"},
      {{{0, 0}, {2, 0}}, {{1, 0}, {1, 1}}, true, "end point on the other edge"},
      {{{0, 0}, {2, 0}}, {{1, 0}, {3, 0}}, false, "collinear overlap"},
      {{{0, 0}, {2, 0}}, {{0, 1}, {2, 1}}, false, "parallel"},
      {{{1, 0}, {1, 0}}, {{0, -1}, {2, 1}}, false, "zero length through the other edge"},
      {{{0, 0}, {1, 1}}, {{2, 0}, {3, -5}}, false, "disjoint boxes"},
      {{{0, 0}, {2, 2}}, {{1.5f, 0}, {3, 1}}, false, "boxes overlap, lines cross outside"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(edges_intersect(c.e1, c.e2), c.expected) << c.what;
    // The answer must not depend on the order of the arguments.
    EXPECT_EQ(edges_intersect(c.e2, c.e1), c.expected) << c.what << " (swapped)";
  }
}

// A rectangle needs each minimum strictly below its maximum, which NaN also fails. A circle may
// have radius 0 but not a negative or non-finite one, and an edge needs two different end points.
TEST(CheckedConstructors, RectCircleEdge) {
  EXPECT_TRUE(Rect::try_new(0, 0, 1, 2).ok());
  const auto bad_rect = Rect::try_new(0, 0, 0, 5);
  ASSERT_FALSE(bad_rect.ok());
  EXPECT_EQ(bad_rect.error(), GeometryError(GeometryError::InvalidRect{0, 0, 0, 5}));
  // The display text pairs the limits by axis, while the debug text lists both minimums before the
  // maximums.
  EXPECT_EQ(bad_rect.error().display(), "invalid rectangle, x_min: 0, x_max: 0, y_min: 0, y_max: 5");
  EXPECT_EQ(bad_rect.error().debug(), "InvalidRect { x_min: 0.0, y_min: 0.0, x_max: 0.0, y_max: 5.0 }");
  EXPECT_FALSE(Rect::try_new(0, kNaN, 1, 1).ok());
  EXPECT_FALSE(Rect::try_new(0, 1, 1, 0.5f).ok());

  EXPECT_TRUE(Circle::try_new({1, 2}, 0.0f).ok());
  const auto bad_circle = Circle::try_new({1, 2}, -1.0f);
  ASSERT_FALSE(bad_circle.ok());
  // A point keeps its debug form even inside a display text, hence "1.0" beside a radius of "-1".
  EXPECT_EQ(bad_circle.error().display(), "invalid circle, center: Point(1.0, 2.0), radius: -1");
  EXPECT_EQ(bad_circle.error().debug(), "InvalidCircle { center: Point(1.0, 2.0), radius: -1.0 }");
  EXPECT_FALSE(Circle::try_new({kNaN, 0}, 1.0f).ok());
  EXPECT_FALSE(Circle::try_new({0, 0}, kInf).ok());

  EXPECT_TRUE(Edge::try_new({0, 0}, {0, 1}).ok());
  const auto bad_edge = Edge::try_new({1, 2}, {1, 2});
  ASSERT_FALSE(bad_edge.ok());
  EXPECT_EQ(bad_edge.error().display(), "degenerate edge, Point(1.0, 2.0) == Point(1.0, 2.0)");
  EXPECT_EQ(bad_edge.error().debug(), "DegenerateEdge(Point(1.0, 2.0))");
}

TEST(GeometryErrorTexts, PolygonVariantsAndConversion) {
  // The payloads are only printed, not checked: 5 points is reported as too few because the error
  // was built that way.
  const std::pair<GeometryError, std::pair<const char*, const char*>> cases[] = {
      {GeometryError::TooFewPoints{5},
       {"simple polygon must have at least 3 points, it has 5", "TooFewPoints(5)"}},
      {GeometryError::DuplicatePoints{0, 2},
       {"simple polygon contains duplicate points 0 and 2", "DuplicatePoints(0, 2)"}},
      {GeometryError::IntersectingEdges{0, 2},
       {"simple polygon contains intersecting edges 0 and 2", "IntersectingEdges(0, 2)"}},
      {GeometryError::NoArea{}, {"simple polygon has no area", "NoArea"}},
  };
  for (const auto& [err, texts] : cases) {
    EXPECT_EQ(err.display(), texts.first);
    EXPECT_EQ(err.debug(), texts.second);
    // The general error carries the display text, not the debug text.
    EXPECT_EQ(err.to_error().message(), texts.first);
  }
  // A failed checked construction hands its display text up as a general error.
  Result<Rect> r = Rect::try_new(2, 0, 1, 1);
  // Declaring r as Result<Rect> instead of auto is what triggers the conversion; the error
  // returned by try_new itself offers display() and debug(), and the converted one message().
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "invalid rectangle, x_min: 2, x_max: 1, y_min: 0, y_max: 1");
}

TEST(RectDerived, ValuesAndDebug) {
  const Rect r{1, 2, 3, 6};
  EXPECT_EQ(r.width(), 2);
  EXPECT_EQ(r.height(), 4);
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces. The centre is ((1 + 3) / 2, (2 + 6) / 2); such small whole numbers are exact in float,
  // so plain equality works.
  EXPECT_EQ(r.center(), (Point{2, 4}));
  EXPECT_EQ(r.area(), 8);
  EXPECT_EQ((Rect{1, 2, 3, 4}.debug()), "Rect { x_min: 1.0, y_min: 2.0, x_max: 3.0, y_max: 4.0 }");
  EXPECT_EQ((Point{1, -2.5f}.debug()), "Point(1.0, -2.5)");
}

}  // namespace
