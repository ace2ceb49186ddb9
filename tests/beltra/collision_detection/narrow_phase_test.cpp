#include "beltra/collision_detection/narrow_phase.hpp"

#include "beltra/collision_detection/edge_batch.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "fixtures.hpp"

namespace {

using beltra::Circle;
using beltra::Edge;
using beltra::Point;
using beltra::RayState;
using cdtest::exterior_hazard;
using cdtest::item_hazard;
using cdtest::poly;
using cdtest::rect;

// The four-lane segment test must agree bit for bit with edges_intersect. Grid coordinates make
// touching, parallel, collinear-overlapping and zero-length segments frequent.
TEST(EdgeBatch, LanesAgreeWithEdgesIntersect) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> c(0, 4);
  auto pt = [&] { return Point{float(c(rng)), float(c(rng))}; };
  for (int round = 0; round < 4000; ++round) {
    beltra::detail::EdgeBatch batch;
    std::vector<Edge> edges;
    const int n = 1 + round % 9;
    for (int i = 0; i < n; ++i) {
      const Edge e{pt(), pt()};
      edges.push_back(e);
      batch.push(e.start, e.end);
    }
    const std::uint32_t lanes = batch.seal();
    const Edge other{pt(), pt()};
    bool expected = false;
    for (const Edge& e : edges) expected = expected || beltra::edges_intersect(e, other);
    ASSERT_EQ(beltra::detail::batch_hits(batch, lanes, other.start, other.end), expected) << round;
  }
}

TEST(EdgeBatch, CollinearOverlapAndParallelNeverHit) {
  beltra::detail::EdgeBatch batch;
  batch.push({0, 0}, {2, 0});  // collinear with the probe, overlapping
  batch.push({0, 1}, {2, 1});  // parallel
  const auto lanes = batch.seal();
  EXPECT_FALSE(beltra::detail::batch_hits(batch, lanes, {1, 0}, {3, 0}));
  batch.push({3, -1}, {3, 0});  // touches the probe's end point
  EXPECT_TRUE(beltra::detail::batch_hits(batch, batch.seal(), {1, 0}, {3, 0}));
}

struct PolyCase {
  const char* name;
  std::shared_ptr<const beltra::SPolygon> query;
  std::shared_ptr<const beltra::SPolygon> hazard;
  bool collides;
};

TEST(NarrowPhase, PolygonAgainstHazard) {
  // An L-shaped hazard: its notch is the square [2, 4] x [2, 4].
  const auto ell = poly({{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}});
  const std::vector<PolyCase> cases = {
      {"squares sharing a side", rect(0, 0, 1, 1), rect(1, 0, 2, 1), true},
      {"squares sharing a corner", rect(0, 0, 1, 1), rect(1, 1, 2, 2), true},
      {"crossing", rect(0, 0, 2, 2), rect(1, 1, 3, 3), true},
      {"query inside hazard", rect(1, 1, 2, 2), rect(0, 0, 3, 3), true},
      {"hazard inside query", rect(0, 0, 3, 3), rect(1, 1, 2, 2), true},
      {"query in the notch", rect(2.5f, 2.5f, 3.5f, 3.5f), ell, false},
      {"query touching the notch", rect(2, 2.5f, 3.5f, 3.5f), ell, true},
      {"query in the arm", rect(0.5f, 2.5f, 1.5f, 3.5f), ell, true},
      {"triangle tip on a side", poly({{1, 1}, {2, 3}, {0, 3}}), rect(0, 0, 2, 1), true},
      {"diamond in square, no contact", poly({{1.5f, 1}, {2, 1.5f}, {1.5f, 2}, {1, 1.5f}}),
       rect(1, 1, 2, 2), true},
  };
  for (const PolyCase& c : cases) {
    EXPECT_EQ(beltra::collides_with_hazard(*c.query, item_hazard(c.hazard)), c.collides) << c.name;
  }
}

TEST(NarrowPhase, MoreThanSixtyFourQueryEdgesAreBatched) {
  // A 100-gon of radius 10 against a frame whose box covers it; the frame's spike reaches in
  // near -10 degrees, where the 100-gon's edges fall into the second batch of 64.
  std::vector<Point> pts;
  for (int i = 0; i < 100; ++i) {
    const double a = 2 * M_PI * i / 100;
    pts.push_back({float(10 * std::cos(a)), float(10 * std::sin(a))});
  }
  const auto big = poly(pts);
  ASSERT_EQ(big->vertices.size(), 100u);
  auto frame = [](float tip_x) {
    return poly({{-12, -12}, {12, -12}, {12, 12}, {11, 12}, {11, -1.6f}, {tip_x, -1.7f},
                 {11, -1.8f}, {11, -11}, {-12, -11}});
  };
  // The 100-gon's boundary lies at x = 9.85 there.
  EXPECT_TRUE(beltra::collides_with_hazard(*big, item_hazard(frame(9.8f))));
  EXPECT_FALSE(beltra::collides_with_hazard(*big, item_hazard(frame(9.9f))));
}

TEST(NarrowPhase, PolygonAgainstExterior) {
  const auto strip = exterior_hazard(rect(0, 0, 10, 4));
  // A U-shaped container: the notch [4, 6] x [2, 4] is outside it.
  const auto u = exterior_hazard(poly({{0, 0}, {10, 0}, {10, 4}, {6, 4}, {6, 2}, {4, 2}, {4, 4}, {0, 4}}));
  struct Case {
    const char* name;
    const beltra::Hazard& ext;
    std::shared_ptr<const beltra::SPolygon> shape;
    bool collides;
  };
  const std::vector<Case> cases = {
      {"strictly inside the strip", strip, rect(1, 1, 2, 2), false},
      {"touching the right side", strip, rect(9, 1, 10, 2), true},
      {"lying on the bottom", strip, rect(1, 0, 2, 1), true},
      {"crossing the top", strip, rect(1, 3, 2, 5), true},
      {"wholly outside", strip, rect(20, 1, 21, 2), true},
      {"covering the strip", strip, rect(-1, -1, 11, 5), true},
      {"in an arm of the U", u, rect(1, 2.5f, 2, 3.5f), false},
      {"in the notch of the U", u, rect(4.5f, 2.5f, 5.5f, 3.5f), true},
      {"bridging the notch", u, rect(3, 0.5f, 7, 1.5f), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(beltra::collides_with_exterior(c.ext, *c.shape), c.collides) << c.name;
    // As a candidate of the hazard test the exterior gives the same answers.
    if (c.shape->bbox.x_min <= c.ext.bbox().x_max && c.shape->bbox.x_max >= c.ext.bbox().x_min) {
      EXPECT_EQ(beltra::collides_with_hazard(*c.shape, c.ext), c.collides) << c.name;
    }
  }
}

TEST(NarrowPhase, CircleAgainstHazard) {
  const auto sq = item_hazard(rect(0, 0, 4, 4));
  const auto tri = item_hazard(poly({{0, 0}, {4, 0}, {0, 4}}));
  struct Case {
    const char* name;
    const beltra::Hazard& h;
    Circle c;
    bool collides;
  };
  const std::vector<Case> cases = {
      {"tangent to a side", sq, {{6, 2}, 2}, true},
      {"just clear of a side", sq, {{6, 2}, std::nextafter(2.0f, 0.0f)}, false},
      {"near a corner, clear", sq, {{5, 5}, 1.4f}, false},
      {"touching a corner", sq, {{7, 8}, 5}, true},
      {"inside", sq, {{2, 2}, 1}, true},
      {"radius zero inside", sq, {{2, 2}, 0}, true},
      {"radius zero on a side", sq, {{4, 2}, 0}, true},
      {"containing the hazard", sq, {{2, 2}, 10}, true},
      {"inside the triangle", tri, {{1, 1}, 0.5f}, true},
      {"beyond the hypotenuse", tri, {{3, 3}, 1}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(beltra::circle_collides_with_hazard(c.c, c.h), c.collides) << c.name;
}

TEST(NarrowPhase, CircleAgainstExterior) {
  const auto strip = exterior_hazard(rect(0, 0, 10, 4));
  const auto u = exterior_hazard(poly({{0, 0}, {10, 0}, {10, 4}, {6, 4}, {6, 2}, {4, 2}, {4, 4}, {0, 4}}));
  struct Case {
    const char* name;
    const beltra::Hazard& ext;
    Circle c;
    bool collides;
  };
  const std::vector<Case> cases = {
      {"inside", strip, {{5, 2}, 1}, false},
      {"tangent to the top", strip, {{5, 3}, 1}, true},
      {"outside", strip, {{5, 10}, 1}, true},
      {"centre outside, far", strip, {{-50, 2}, 1}, true},
      {"in an arm", u, {{2, 1}, 0.5f}, false},
      {"in the notch", u, {{5, 3}, 0.5f}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(beltra::circle_collides_with_exterior(c.ext, c.c), c.collides) << c.name;
}

TEST(NarrowPhase, RayStepCountsAVertexOnTheRayOnce) {
  auto count = [](std::vector<Edge> edges) {
    RayState ray{0, {0, 0}, {10, 0}};
    for (const Edge& e : edges) beltra::point_crosses_edge_tolerant(ray, e);
    return ray.crossings;
  };
  // Through a vertex where the boundary goes on upwards on both sides: not at all.
  EXPECT_EQ(count({{{4, 1}, {5, 0}}, {{5, 0}, {6, 1}}}), 0u);
  // Downwards on both sides: twice.
  EXPECT_EQ(count({{{4, -1}, {5, 0}}, {{5, 0}, {6, -1}}}), 2u);
  // Down on one side, up on the other: once.
  EXPECT_EQ(count({{{4, -1}, {5, 0}}, {{5, 0}, {6, 1}}}), 1u);
  // A horizontal edge on the ray, between a rising and a falling edge: once in total.
  EXPECT_EQ(count({{{3, -1}, {4, 0}}, {{4, 0}, {6, 0}}, {{6, 0}, {7, 1}}}), 1u);
  // A vertex within tolerance of the ray counts as on it.
  EXPECT_EQ(count({{{4, -1}, {5, 1e-8f}}, {{5, 1e-8f}, {6, 1}}}), 1u);
  // An ordinary crossing, and an edge behind the start point.
  EXPECT_EQ(count({{{3, -1}, {3, 1}}, {{-1, -1}, {-1, 1}}}), 1u);
}

TEST(NarrowPhase, ChainPointTestAgreesWithPolygonPointTest) {
  // A comb-shaped container with many chains; random points well away from the boundary.
  std::vector<Point> pts = {{0, 0}, {40, 0}, {40, 10}};
  for (int i = 9; i >= 0; --i) {
    pts.push_back({4.0f * i + 3, 10});
    pts.push_back({4.0f * i + 3, 2});
    pts.push_back({4.0f * i + 1, 2});
    pts.push_back({4.0f * i + 1, 10});
  }
  pts.push_back({0, 10});
  const auto shape = poly(pts);
  const auto ext = exterior_hazard(shape);
  const auto& geo = *ext.exterior_geometry().geometry;
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> ux(-2, 42), uy(-2, 12);
  int inside = 0;
  for (int i = 0; i < 3000; ++i) {
    const Point p{ux(rng), uy(rng)};
    const bool expected = beltra::collides_with_point(*shape, p);
    inside += expected;
    ASSERT_EQ(beltra::point_in_exterior_chains(geo, p), expected) << p.x << " " << p.y;
  }
  EXPECT_GT(inside, 500);
}

TEST(NarrowPhaseDeath, CandidateWithoutBoxOverlapStops) {
  EXPECT_DEATH((void)beltra::collides_with_hazard(*rect(0, 0, 1, 1), item_hazard(rect(5, 5, 6, 6))),
               "the index reports overlapping bounding boxes");
}

TEST(NarrowPhase, NanAndFarAwayQueriesAnswerWithoutTouchingOutOfRange) {
  const auto strip = exterior_hazard(rect(0, 0, 10, 4));
  const float big = 3e38f;
  beltra::SPolygon far{};
  far.vertices = {{big / 2, big / 2}, {big, big / 2}, {big, big}};
  far.bbox = {big / 2, big / 2, big, big};
  far.pole_of_inaccessibility = {{big * 0.8f, big * 0.7f}, 1};
  EXPECT_TRUE(beltra::collides_with_exterior(strip, far));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(beltra::circle_collides_with_exterior(strip, {{nan, nan}, 1}));
  EXPECT_FALSE(beltra::circle_collides_with_hazard({{nan, 1}, 1}, item_hazard(rect(0, 0, 2, 2))));
}

}  // namespace
