/*
 * Checks the two forms of a rigid placement against each other: the compact one of rotation,
 * translation and mirror flag, and the 3 x 3 matrix that is applied to points. One shared table of
 * poses feeds the round-trip test and the composition test, which pairs every pose with every
 * other and with itself. The remaining tests use chosen poses whose results can be worked out by
 * hand. Throughout, the first matrix given to a composition is the one applied first to a point.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "beltra/geometry/d_transformation.hpp"
#include "beltra/geometry/transformation.hpp"

namespace {

using namespace beltra;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The round-trip test picks entry 4, the 3/2 pi turn, by position, so new poses belong after it.
const DTransformation kCases[] = {
    {0.0f, {0.0f, 0.0f}, false},
    {0.5f, {1.0f, 2.0f}, false},
    {kPi / 2, {-3.0f, 4.5f}, false},
    {-2.0f, {100.0f, -0.25f}, false},
    {3 * kPi / 2, {0.0f, 10.0f}, false},
    {0.0f, {0.0f, 0.0f}, true},
    {0.5f, {1.0f, 2.0f}, true},
    {kPi, {7.0f, -7.0f}, true},
    {-1.25f, {-50.0f, 3.0f}, true},
};

void expect_near(Point a, Point b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
}

// Difference of two angles reduced to (-pi, pi].
float angle_diff(float a, float b) {
  // The nearest whole number of turns is subtracted, so 3/2 pi against -pi/2 differs by 2 pi and
  // comes out as about 0.
  const double d = std::remainder(double{a} - double{b}, 2 * std::numbers::pi);
  return static_cast<float>(d);
}

TEST(Transformation, IdentityAndMirrorMatrices) {
  EXPECT_EQ(transformation_from_dt({}), Transformation::identity());
  Transformation mirror;
  mirror.m = {{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
  EXPECT_EQ(transformation_from_dt({0.0f, {0.0f, 0.0f}, true}), mirror);
  EXPECT_TRUE(mirror.is_mirrored());
  EXPECT_FALSE(Transformation::identity().is_mirrored());
}

TEST(Transformation, MirrorActsBeforeRotationAndTranslation) {
  // Mirror (y -> -y), then a quarter turn, then translate by (10, 20).
  const Transformation t = transformation_from_dt({kPi / 2, {10.0f, 20.0f}, true});
  expect_near(t.apply({1, 0}), {10, 21});
  // (0, 1) mirrors to (0, -1), turns to (1, 0) and moves to (11, 20). Without the mirror it turns
  // to (-1, 0) and ends at (9, 20), as checked below.
  expect_near(t.apply({0, 1}), {11, 20});
  const Transformation r = transformation_from_dt({kPi / 2, {10.0f, 20.0f}, false});
  expect_near(r.apply({1, 0}), {10, 21});
  expect_near(r.apply({0, 1}), {9, 20});
}

TEST(Transformation, DecompositionRoundTrip) {
  for (const DTransformation& d : kCases) {
    const DTransformation back = dt_from_transformation(transformation_from_dt(d));
    // The translation has to survive bit for bit, while the rotation passes through sine and
    // cosine and gets a tolerance.
    EXPECT_EQ(back.translation, d.translation) << d.debug();
    EXPECT_EQ(back.reflected, d.reflected) << d.debug();
    EXPECT_NEAR(angle_diff(back.rotation, d.rotation), 0.0f, 1e-6f) << d.debug();
    EXPECT_GE(back.rotation, -kPi);
    EXPECT_LE(back.rotation, kPi);
  }
  const DTransformation three_quarters = dt_from_transformation(transformation_from_dt(kCases[4]));
  EXPECT_NEAR(three_quarters.rotation, -kPi / 2, 1e-6f);
}

TEST(Transformation, InverseAndComposition) {
  const Point probes[] = {{0, 0}, {1, 0}, {-3.5f, 2.25f}, {40, -17}};
  for (const DTransformation& da : kCases) {
    const Transformation a = transformation_from_dt(da);
    const Transformation id = compose_transformation_matrices(a, invert_transformation_matrix(a));
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(id.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f) << da.debug();
    for (const DTransformation& db : kCases) {
      const Transformation b = transformation_from_dt(db);
      const Transformation ab = compose_transformation_matrices(a, b);
      // Two mirrors cancel, so the product is mirrored only if exactly one factor is.
      EXPECT_EQ(ab.is_mirrored(), da.reflected != db.reflected);
      // The tolerance is wider here because translations up to 100 enlarge the rounding error.
      for (const Point p : probes) expect_near(ab.apply(p), b.apply(a.apply(p)), 1e-3f);
    }
  }
}

TEST(Transformation, ComposedPlacementOfACentredCopy) {
  // A placement T of the input shape, turned into a placement of its copy pre-transformed by P.
  const Transformation p = transformation_from_dt({0.3f, {-2.0f, 5.0f}, true});
  const Transformation t = transformation_from_dt({1.1f, {8.0f, 1.0f}, false});
  const DTransformation e =
      dt_from_transformation(compose_transformation_matrices(invert_transformation_matrix(p), t));
  const Transformation q = transformation_from_dt(e);
  for (const Point x : {Point{0, 0}, Point{1, 2}, Point{-4, 3}}) expect_near(q.apply(p.apply(x)), t.apply(x));
  // Undoing the mirrored P and then applying the unmirrored T leaves one mirror in the result.
  EXPECT_TRUE(e.reflected);
}

TEST(DTransformation, Texts) {
  const DTransformation d{0.5f, {1.0f, 2.0f}, false};
  EXPECT_EQ(d.debug(), "DTransformation { reflected: false, rotation: 0.5, translation: (1.0, 2.0) }");
  // The debug text gives radians, the display text degrees: 0.5 * 180 / pi = 28.648.
  EXPECT_EQ(d.display(), "reflected: false, r: 28.648°, t: (1.000, 2.000)");
  EXPECT_EQ((DTransformation{-kPi, {0.0f, -1.5f}, true}.display()),
            "reflected: true, r: -180.000°, t: (0.000, -1.500)");
}

TEST(TransformationDeathTest, NaNStopsTheProgram) {
  EXPECT_DEATH(transformation_from_dt({kNaN, {0, 0}, false}), "cos is NaN");
  EXPECT_DEATH(transformation_from_dt({0.0f, {kNaN, 0}, false}), "tx is NaN");
  EXPECT_DEATH(transformation_from_dt({0.0f, {0, kNaN}, false}), "ty is NaN");
  Transformation bad;
  bad.m[0][0] = kNaN;
  EXPECT_DEATH(dt_from_transformation(bad), "rotation is NaN");
  EXPECT_DEATH(compose_transformation_matrices(bad, Transformation::identity()), "NaN");
  EXPECT_DEATH(invert_transformation_matrix(bad), "NaN");
  Transformation bad_t;
  // Row 1, column 2 holds the y translation, which the message counts from zero as translation.1.
  bad_t.m[1][2] = kNaN;
  EXPECT_DEATH(dt_from_transformation(bad_t), "translation.1 is NaN");
}

}  // namespace
