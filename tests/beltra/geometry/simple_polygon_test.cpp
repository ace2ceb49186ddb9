#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "beltra/geometry/convex_hull.hpp"
#include "beltra/geometry/d_transformation.hpp"
#include "beltra/geometry/fail_fast/sp_surrogate.hpp"
#include "beltra/geometry/near_duplicates.hpp"
#include "beltra/geometry/primitives/simple_polygon.hpp"
#include "beltra/log/log.hpp"

namespace {

using namespace beltra;
using Pts = std::vector<Point>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

SPolygon make(Pts pts) {
  auto r = SPolygon::try_new(std::move(pts));
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
  return std::move(r).value();
}

const SPSurrogateConfig kItemConfig{{{{64, 0.0f}, {16, 0.8f}, {8, 0.9f}}}, 0.5f};

TEST(SPolygonNew, ClockwiseInputIsReversed) {
  const SPolygon sq = make({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  EXPECT_EQ(sq.vertices, (Pts{{1, 0}, {1, 1}, {0, 1}, {0, 0}}));
  EXPECT_EQ(sq.area, 1.0f);
  EXPECT_FLOAT_EQ(sq.diameter, std::sqrt(2.0f));
  EXPECT_EQ(sq.bbox, (Rect{0, 0, 1, 1}));
  EXPECT_FALSE(sq.surrogate.has_value());
}

TEST(SPolygonNew, ValidationErrors) {
  const std::pair<Pts, std::string> cases[] = {
      {{{0, 0}, {1, 0}}, "simple polygon must have at least 3 points, it has 2"},
      {{{0, 0}, {1, 0}, {0, 0}, {0, 1}}, "simple polygon contains duplicate points 0 and 2"},
      {{{0, 0}, {1, 1}, {1, 0}, {0, 1}}, "simple polygon contains intersecting edges 0 and 2"},
      {{{0, 0}, {1, 1}, {2, 2}}, "simple polygon has no area"},
      // Near-duplicates leave too few points.
      {{{0, 0}, {1, 0}, {1, 1e-7f}}, "simple polygon must have at least 3 points, it has 2"},
      // (0, 1) and (-0.0, 1) are no duplicates, but the edges meeting there touch.
      {{{0, 1}, {1, 0}, {1, 2}, {-0.0f, 1}, {-1, 2}, {-1, 0}},
       "simple polygon contains intersecting edges 0 and 2"},
      {{{0, 0}, {1, 0}, {kNaN, 1}, {0, 1}}, "simple polygon has a non-finite point 2: Point(NaN, 1.0)"},
      {{{0, 0}, {kInf, 0}, {kInf, 1}, {0, 1}}, "simple polygon has a non-finite point 1: Point(inf, 0.0)"},
      // Representable vertices whose area is not.
      {{{0, 3e38f}, {1e30f, 3e38f}, {1e30f, 3.0000003e38f}, {0, 3.0000003e38f}},
       "simple polygon has a non-finite area"},
  };
  for (const auto& [pts, message] : cases) {
    const auto r = SPolygon::try_new(pts);
    ASSERT_FALSE(r.ok()) << message;
    EXPECT_EQ(r.error().message(), message);
  }
}

// The self-intersection check reports the first intersecting pair of non-adjacent edges in
// lexicographic order, as the plain scan over all pairs finds it; grid points make touching and
// collinear edges frequent, stars give valid polygons.
TEST(SPolygonNew, IntersectingEdgesAsThePlainScanFindsThem) {
  std::uint32_t seed = 99;
  auto rnd = [&](int m) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(m));
  };
  int valid = 0, crossing = 0;
  for (int it = 0; it < 600; ++it) {
    const int n = 4 + rnd(40);
    Pts pts;
    for (int k = 0; k < n; ++k) {
      if (it % 3 == 0) {
        const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(n);
        const float r = 10.0f + static_cast<float>(rnd(10));
        // Now and then a vertex thrown across the polygon.
        const float f = rnd(8) == 0 ? -0.5f : 1.0f;
        pts.push_back({f * r * std::cos(a), f * r * std::sin(a) * (it % 2 == 0 ? 1.0f : 0.1f)});
      } else {
        pts.push_back({static_cast<float>(rnd(12)), static_cast<float>(rnd(it % 2 == 0 ? 12 : 3))});
      }
    }
    // The scan sees the points left by the near-duplicate elimination.
    Pts kept = pts;
    eliminate_near_duplicates(kept);
    const int m = static_cast<int>(kept.size());
    std::string expected;
    for (int i = 0; i < m && expected.empty(); ++i)
      for (int j = i + 2; j < m && expected.empty(); ++j) {
        if (i == 0 && j == m - 1) continue;
        const Edge ei{kept[i], kept[(i + 1) % m]}, ej{kept[j], kept[(j + 1) % m]};
        if (edges_intersect(ei, ej))
          expected = fmt::format("simple polygon contains intersecting edges {} and {}", i, j);
      }
    const auto r = SPolygon::try_new(pts);
    if (!r.ok() && (r.error().message().find("duplicate") != std::string::npos ||
                    r.error().message().find("at least 3") != std::string::npos))
      continue;  // refused before the intersection check
    if (expected.empty()) {
      if (r.ok()) ++valid;
      EXPECT_TRUE(r.ok() || r.error().message().find("intersecting") == std::string::npos)
          << r.error().message();
    } else {
      ++crossing;
      ASSERT_FALSE(r.ok()) << expected;
      EXPECT_EQ(r.error().message(), expected);
    }
  }
  EXPECT_GT(valid, 50);
  EXPECT_GT(crossing, 100);
}

// The same on long outlines, where the sweep meets crossings out of lexicographic order: a
// finely divided star with a few vertices thrown across it, and with vertices swapped far apart
// (a crossing near the end, another near the start, a pair of crossings in the middle).
TEST(SPolygonNew, FirstIntersectingPairOfLongOutlines) {
  std::mt19937 rng(2027);
  int crossing = 0;
  for (int it = 0; it < 60; ++it) {
    const std::size_t n = 200 + rng() % 1800;
    Pts pts;
    for (std::size_t k = 0; k < n; ++k) {
      const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(n);
      const float r = 100.0f * (1.0f + 0.05f * std::sin(24.0f * a)) * (k % 2 == 0 ? 1.0f : 0.97f);
      pts.push_back({r * std::cos(a), (it % 2 == 0 ? 0.6f : 1.7f) * r * std::sin(a)});
    }
    const int changes = 1 + static_cast<int>(rng() % 4);
    for (int c = 0; c < changes; ++c) {
      const std::size_t i = rng() % n;
      if (it % 3 == 0) {
        pts[i] = {-0.3f * pts[i].x, -0.3f * pts[i].y};  // thrown across the centre
      } else {
        const std::size_t j = (i + 2 + rng() % (it % 3 == 1 ? 20 : n / 2)) % n;
        std::swap(pts[i], pts[j]);
      }
    }
    Pts kept = pts;
    eliminate_near_duplicates(kept);
    const std::size_t m = kept.size();
    std::string expected;
    for (std::size_t i = 0; i < m && expected.empty(); ++i)
      for (std::size_t j = i + 2; j < m && expected.empty(); ++j) {
        if (i == 0 && j == m - 1) continue;
        if (edges_intersect(Edge{kept[i], kept[(i + 1) % m]}, Edge{kept[j], kept[(j + 1) % m]}))
          expected = fmt::format("simple polygon contains intersecting edges {} and {}", i, j);
      }
    const auto r = SPolygon::try_new(pts);
    SCOPED_TRACE(testing::Message() << "case " << it << ", " << n << " vertices");
    if (expected.empty()) {
      EXPECT_TRUE(r.ok() || r.error().message().find("intersecting") == std::string::npos) << r.error().message();
    } else {
      ++crossing;
      ASSERT_FALSE(r.ok()) << expected;
      EXPECT_EQ(r.error().message(), expected);
    }
  }
  EXPECT_GT(crossing, 50);
}

// The first pair of exactly equal vertices in lexicographic order, as the plain scan over all
// pairs finds it: grid points with many repeats, with 0.0 and -0.0 mixed (equal as floats, apart
// by bit pattern), and long outlines with a vertex repeating one far from it.
TEST(SPolygonNew, FirstDuplicatePairAsThePlainScanFindsIt) {
  std::mt19937 rng(404);
  int duplicates = 0;
  for (int it = 0; it < 400; ++it) {
    Pts pts;
    if (it % 4 == 3) {
      const std::size_t n = 500 + rng() % 2000;
      for (std::size_t k = 0; k < n; ++k) {
        const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(n);
        pts.push_back({100.0f * std::cos(a), 60.0f * std::sin(a)});
      }
      for (int c = 1 + static_cast<int>(rng() % 3); c > 0; --c) pts[rng() % n] = pts[rng() % n];
    } else {
      const int n = 4 + static_cast<int>(rng() % 40);
      const int span = it % 4 == 0 ? 3 : 8;
      for (int k = 0; k < n; ++k) {
        float x = static_cast<float>(static_cast<int>(rng() % span) - span / 2);
        float y = static_cast<float>(static_cast<int>(rng() % span) - span / 2);
        if (x == 0.0f && rng() % 2 == 0) x = -0.0f;
        if (y == 0.0f && rng() % 2 == 0) y = -0.0f;
        pts.push_back({x, y});
      }
    }
    // The scan sees the points left by the near-duplicate elimination.
    Pts kept = pts;
    eliminate_near_duplicates(kept);
    if (kept.size() < 3) continue;
    std::string expected;
    for (std::size_t i = 0; i < kept.size() && expected.empty(); ++i)
      for (std::size_t j = i + 1; j < kept.size() && expected.empty(); ++j)
        if (kept[i].x == kept[j].x && kept[i].y == kept[j].y)
          expected = fmt::format("simple polygon contains duplicate points {} and {}", i, j);
    const auto r = SPolygon::try_new(pts);
    SCOPED_TRACE(testing::Message() << "case " << it << ": " << debug_points(kept).substr(0, 400));
    if (!r.ok() && r.error().message().find("duplicate") != std::string::npos) {
      ++duplicates;
      EXPECT_EQ(r.error().message(), expected);
    } else {
      // Refused for no duplicate: then no two points agree bit for bit (0.0 and -0.0 may).
      for (std::size_t i = 0; i < kept.size(); ++i)
        for (std::size_t j = i + 1; j < kept.size(); ++j)
          ASSERT_FALSE(std::bit_cast<std::uint64_t>(kept[i]) == std::bit_cast<std::uint64_t>(kept[j])) << i << ", " << j;
    }
  }
  EXPECT_GT(duplicates, 150);
}

TEST(SPolygonNew, RepeatedVerticesAreDropped) {
  // A repeated closing vertex and a repeated consecutive vertex.
  const SPolygon a = make({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
  EXPECT_EQ(a.vertices, (Pts{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
  const SPolygon b = make({{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}});
  EXPECT_EQ(b.vertices, (Pts{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
}

TEST(SPolygonNew, KnownShapes) {
  // Square of side 2 about the origin: the first cell centre is already the pole.
  const SPolygon sq = make({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
  EXPECT_EQ(sq.area, 4.0f);
  EXPECT_FLOAT_EQ(sq.diameter, std::sqrt(8.0f));
  EXPECT_EQ(sq.pole_of_inaccessibility, (Circle{{0, 0}, 1.0f}));

  // L-shape with arms of width 1: the largest inscribed circle touches both outer sides and the
  // reflex corner, radius sqrt(2) / (1 + sqrt(2)).
  const SPolygon l = make({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
  EXPECT_EQ(l.area, 3.0f);
  EXPECT_FLOAT_EQ(l.diameter, std::sqrt(8.0f));
  const float r_opt = std::sqrt(2.0f) / (1 + std::sqrt(2.0f));
  EXPECT_NEAR(l.pole_of_inaccessibility.radius, r_opt, 5e-3f);
  EXPECT_LE(l.pole_of_inaccessibility.radius, r_opt + 1e-5f);
  EXPECT_NEAR(l.pole_of_inaccessibility.center.x, r_opt, 2e-2f);
  EXPECT_NEAR(l.pole_of_inaccessibility.center.y, r_opt, 2e-2f);

  // Thin rectangle: the start cell is a tall square, most of its cells lie outside.
  const SPolygon thin = make({{0, 0}, {10, 0}, {10, 0.1f}, {0, 0.1f}});
  EXPECT_FLOAT_EQ(thin.area, 1.0f);
  EXPECT_FLOAT_EQ(thin.diameter, std::sqrt(100.01f));
  EXPECT_NEAR(thin.pole_of_inaccessibility.radius, 0.05f, 1e-6f);
  EXPECT_NEAR(thin.pole_of_inaccessibility.center.y, 0.05f, 1e-6f);
}

TEST(SPolygonNew, TinyAndHugeCoordinates) {
  const SPolygon tiny = make({{0, 0}, {1e-15f, 0}, {1e-15f, 1e-15f}, {0, 1e-15f}});
  EXPECT_NEAR(tiny.pole_of_inaccessibility.radius, 5e-16f, 1e-20f);
  // An area that underflows is no area.
  const auto vanishing = SPolygon::try_new({{0, 0}, {1e-30f, 0}, {1e-30f, 1e-30f}, {0, 1e-30f}});
  ASSERT_FALSE(vanishing.ok());
  EXPECT_EQ(vanishing.error().message(), "simple polygon has no area");
  const SPolygon far = make({{1e7f, 1e7f}, {1e7f + 4, 1e7f}, {1e7f + 4, 1e7f + 4}, {1e7f, 1e7f + 4}});
  EXPECT_NEAR(far.pole_of_inaccessibility.radius, 2.0f, 0.1f);
  const SPolygon huge = make({{-1e18f, -1e18f}, {1e18f, -1e18f}, {0, 1e18f}});
  EXPECT_GT(huge.pole_of_inaccessibility.radius, 1e17f);
}

TEST(NearDuplicates, ReportAndLogLine) {
  std::vector<std::string> lines;
  log::set_max_level(log::Level::Debug);
  log::set_sink([&](log::Level l, std::string_view target, std::string_view m) {
    if (l == log::Level::Debug && target == "beltra::geometry::primitives::simple_polygon")
      lines.emplace_back(m);
  });
  const SPolygon p = make({{0, 0}, {1, 0}, {1, 1e-7f}, {0.5f, 0.8f}});
  log::set_sink({});
  log::set_max_level(log::Level::Info);
  EXPECT_EQ(p.vertices, (Pts{{0, 0}, {1, 0}, {0.5f, 0.8f}}));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "[SP] removed 1 vertex closer than 1e-5 (1e-5 times the diameter) to the previous kept "
            "vertex: vertex 2 [1.0, 1e-7] is 1e-7 from vertex 1 [1.0, 0.0]");
}

TEST(NearDuplicates, ClosingVertexAndLongReport) {
  Pts closing{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {1e-7f, 0}};
  const auto r1 = eliminate_near_duplicates(closing);
  EXPECT_EQ(closing.size(), 4u);
  ASSERT_EQ(r1.removed.size(), 1u);
  EXPECT_EQ(r1.removed[0].removed_index, 4u);
  EXPECT_EQ(r1.removed[0].kept_index, 0u);

  Pts many{{0, 0}};
  for (int k = 1; k <= 12; ++k) many.push_back({static_cast<float>(k) * 1e-7f, 0});
  many.insert(many.end(), {{1, 0}, {1, 1}, {0, 1}});
  const auto r2 = eliminate_near_duplicates(many);
  EXPECT_EQ(many, (Pts{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
  ASSERT_EQ(r2.removed.size(), 12u);
  const std::string text = r2.display();
  EXPECT_EQ(text.rfind("removed 12 vertices closer than ", 0), 0u) << text;
  std::size_t records = 0;
  for (std::size_t at = text.find(" is "); at != std::string::npos; at = text.find(" is ", at + 1))
    ++records;
  EXPECT_EQ(records, 10u);
  EXPECT_TRUE(text.ends_with("from vertex 0 [0.0, 0.0] and 2 more")) << text;

  Pts spread{{0, 0}, {0, 0}};  // diameter 0: nothing is dropped
  EXPECT_TRUE(eliminate_near_duplicates(spread).removed.empty());
  EXPECT_EQ(spread.size(), 2u);
}

TEST(PointInPolygon, RaysThroughVerticesAndEdges) {
  const SPolygon diamond = make({{0, -1}, {1, 0}, {0, 1}, {-1, 0}});
  // Square with a V-notch from the top; the notch's vertex (1, 1) touches rays at y = 1.
  const SPolygon notch = make({{0, 0}, {2, 0}, {2, 2}, {1, 1}, {0, 2}});
  // Horizontal edge (3,1)-(2,1) lying on the ray of points at y = 1.
  const SPolygon step = make({{0, 0}, {4, 0}, {4, 2}, {3, 2}, {3, 1}, {2, 1}, {2, 2}, {0, 2}});
  struct Case {
    const SPolygon* poly;
    Point p;
    bool inside;
    const char* what;
  } cases[] = {
      {&diamond, {-0.5f, 0}, true, "ray passes through a vertex"},
      {&diamond, {-0.5f, 1e-9f}, true, "ray within tolerance of a vertex"},
      {&diamond, {0, 0}, true, "centre"},
      {&diamond, {0.6f, 0.6f}, false, "inside the bbox, outside the diamond"},
      {&diamond, {2, 0}, false, "outside the bbox"},
      {&diamond, {kNaN, 0}, false, "NaN"},
      {&notch, {0.5f, 1}, true, "ray touches a vertex from below"},
      {&notch, {1, 1.5f}, false, "inside the notch"},
      {&step, {1, 1}, true, "horizontal edge on the ray"},
      {&step, {1, 1 + 5e-8f}, true, "just above the horizontal edge"},
      {&step, {1, 1 - 5e-8f}, true, "just below the horizontal edge"},
      {&step, {2.5f, 1.5f}, false, "in the step's gap"},
      {&step, {3.5f, 1.5f}, true, "right of the gap"},
      {&step, {0.5f, 1e-6f}, true, "just inside the bottom edge"},
      {&step, {0.5f, -1e-6f}, false, "just below the bottom edge"},
  };
  for (const auto& c : cases) EXPECT_EQ(collides_with_point(*c.poly, c.p), c.inside) << c.what;
  EXPECT_FALSE(collides_with_point(SPolygon{}, {0, 0}));
}

// The ray rule written out edge by edge, without the fast rejection of edges off the ray.
bool reference_point_in_polygon(const SPolygon& poly, Point p) {
  const Rect& b = poly.bbox;
  if (!(p.x >= b.x_min && p.x <= b.x_max && p.y >= b.y_min && p.y <= b.y_max)) return false;
  const Edge ray{p, {b.x_max + (b.x_max - b.x_min), p.y}};
  auto on_ray = [&](Point v) { return approx_eq(v.y, p.y) && !approx_eq(v.x, p.x) && v.x > p.x; };
  auto below = [&](Point v) { return v.y < p.y && !approx_eq(v.y, p.y); };
  int count = 0;
  for (std::size_t k = 0; k < poly.n_vertices(); ++k) {
    const Edge e = poly.edge(k);
    if (on_ray(e.start) || on_ray(e.end))
      count += below(e.start) || below(e.end);
    else
      count += edges_intersect(ray, e);
  }
  return count % 2 == 1;
}

TEST(PointInPolygon, AgreesWithTheEdgeByEdgeRule) {
  // Probes at vertex heights, nudged by a few ULPs, and at large offsets from the origin, where
  // the tolerance band matters most.
  std::uint32_t seed = 12345;
  auto rnd = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  // 150 vertices span three blocks of the 64-vertex masks.
  for (const auto& [n, offset] : {std::pair{40, 0.0f}, {40, 1000.0f}, {40, 3e5f}, {150, 0.0f}, {150, 3e5f}}) {
    Pts pts;
    for (int k = 0; k < n; ++k) {
      const float a = static_cast<float>(k) * 6.2831853f / static_cast<float>(n);
      const float r = k % 3 == 0 ? 1.0f : 0.5f + 0.4f * rnd();
      pts.push_back({offset + r * std::cos(a), offset + r * std::sin(a)});
    }
    const SPolygon poly = make(pts);
    int inside = 0;
    for (int i = 0; i < 4000; ++i) {
      const Point v = poly.vertices[static_cast<std::size_t>(i) % poly.n_vertices()];
      float y = v.y;
      for (int s = i % 7 - 3; s != 0; s += s > 0 ? -1 : 1) y = std::nextafter(y, s > 0 ? INFINITY : -INFINITY);
      // Every third probe lies between the heights of two consecutive vertices.
      const Point w = poly.vertices[(static_cast<std::size_t>(i) + 1) % poly.n_vertices()];
      const float between = 0.5f * (v.y + w.y);
      const Point p{offset - 1.0f + 2.0f * rnd(),
                    i % 3 == 2 ? between : i % 2 == 0 ? y : offset - 1.0f + 2.0f * rnd()};
      const bool got = collides_with_point(poly, p);
      ASSERT_EQ(got, reference_point_in_polygon(poly, p)) << p.debug() << " offset " << offset;
      inside += got;
    }
    EXPECT_GT(inside, 500);
  }
}

TEST(ConvexHull, MonotoneChain) {
  EXPECT_EQ(convex_hull({{1, 1}, {0, 1}, {0, 0}, {1, 0}}), (Pts{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}));
  EXPECT_EQ(convex_hull({{0, 0}, {2, 0}, {1, 0}, {2, 2}, {1, 1}}), (Pts{{0, 0}, {2, 0}, {2, 2}, {0, 0}}));
  EXPECT_EQ(convex_hull({{3, 4}}), (Pts{{3, 4}}));
  EXPECT_EQ(convex_hull({{2, 0}, {1, 5}}), (Pts{{1, 5}, {2, 0}, {1, 5}}));
  EXPECT_TRUE(convex_hull({}).empty());
  EXPECT_EQ(polygon_diameter(Pts{{3, 4}}), 0.0f);
  EXPECT_EQ(polygon_diameter(Pts{{0, 0}, {3, 4}, {1, 1}}), 5.0f);
}

// The diameter over large hulls is found by branch and bound; it must equal the maximum over every
// pair of hull points bit for bit, also where many pairs are nearly as far apart (circles,
// regular polygons) or exactly as far (grid points).
TEST(ConvexHull, DiameterEqualsThePlainMaximumOverAllHullPairs) {
  auto plain = [](const Pts& points) {
    const Pts hull = convex_hull(points);
    float best = 0.0f;
    for (std::size_t i = 0; i < hull.size(); ++i)
      for (std::size_t j = i + 1; j < hull.size(); ++j)
        best = std::max(best, sq_distance(hull[i], hull[j]));
    return std::sqrt(best);
  };
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (int trial = 0; trial < 120; ++trial) {
    const std::size_t n = 65 + rng() % 3000;
    const float scale = std::ldexp(1.0f, static_cast<int>(rng() % 40) - 20);
    const Point shift{unit(rng) * 1000.0f * scale, unit(rng) * 1000.0f * scale};
    Pts points;
    for (std::size_t k = 0; k < n; ++k) {
      const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(n);
      switch (trial % 4) {
        case 0:  // circle
          points.push_back({shift.x + scale * std::cos(a), shift.y + scale * std::sin(a)});
          break;
        case 1:  // ellipse with noise
          points.push_back({shift.x + scale * (3 * std::cos(a) + 1e-4f * unit(rng)),
                            shift.y + scale * (std::sin(a) + 1e-4f * unit(rng))});
          break;
        case 2:  // grid points on a circle's edge band: exact ties
          points.push_back({std::round(200 * std::cos(a)), std::round(200 * std::sin(a))});
          break;
        default:  // a random cloud
          points.push_back({shift.x + scale * unit(rng), shift.y + scale * unit(rng)});
      }
    }
    SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << n << " points");
    ASSERT_EQ(std::bit_cast<std::uint32_t>(polygon_diameter(points)),
              std::bit_cast<std::uint32_t>(plain(points)));
  }
  // Coordinates from 2^60 to 2^126: squared distances near and past the float range, where the
  // largest one is infinite once the diameter passes about 1.8e19.
  for (int trial = 0; trial < 60; ++trial) {
    const std::size_t n = 65 + rng() % 3000;
    const float scale = std::ldexp(1.0f, 60 + trial + static_cast<int>(rng() % 8));
    const float shift = trial % 3 == 0 ? 0.0f : unit(rng) * 0.5f * scale;
    Pts points;
    for (std::size_t k = 0; k < n; ++k) {
      const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(n);
      if (trial % 2 == 0)
        points.push_back({shift + 0.5f * scale * std::cos(a), 0.5f * scale * std::sin(a)});
      else
        points.push_back({shift + 0.5f * scale * unit(rng), 0.25f * scale * unit(rng)});
    }
    SCOPED_TRACE(testing::Message() << "huge trial " << trial << ", scale " << scale);
    ASSERT_EQ(std::bit_cast<std::uint32_t>(polygon_diameter(points)),
              std::bit_cast<std::uint32_t>(plain(points)));
  }
}

// Hull indices must name the polygon's current hull vertices in counter-clockwise order.
void expect_hull_indices_match(const SPolygon& p) {
  const std::vector<Point> hull = convex_hull(p.vertices);
  const auto& idx = p.surrogate->convex_hull_indices;
  ASSERT_EQ(idx.size(), hull.size());
  Pts named;
  for (std::size_t k : idx) named.push_back(p.vertices[k]);
  // Same closed cycle, possibly starting elsewhere.
  const std::size_t m = hull.size() - 1;
  bool same = false;
  for (std::size_t s = 0; s < m && !same; ++s) {
    same = true;
    for (std::size_t k = 0; k < m; ++k) same = same && named[(s + k) % m] == hull[k];
  }
  EXPECT_TRUE(same) << debug_points(named) << " vs " << debug_points(hull);
}

SPolygon with_surrogate(Pts pts) {
  SPolygon p = make(std::move(pts));
  p.surrogate = generate_surrogate(p, kItemConfig);
  return p;
}

const Pts kArrow{{0, 0}, {4, 0}, {4, 1}, {2, 1}, {3, 3}, {0, 2}};

TEST(Transform, MirrorReversesAndTwiceRestores) {
  const SPolygon ref = with_surrogate(kArrow);
  SPolygon p = ref;
  const Transformation mirror = transformation_from_dt({0.0f, {0.0f, 0.0f}, true});
  transform(p, mirror);
  EXPECT_EQ(p.vertices.front(), (Point{0, -2}));  // the last vertex, mirrored, comes first
  EXPECT_TRUE(p.surrogate->hull_indices_reversed);
  EXPECT_EQ(p.bbox, (Rect{0, -3, 4, 0}));
  EXPECT_EQ(p.area, ref.area);
  expect_hull_indices_match(p);
  transform(p, mirror);
  EXPECT_EQ(p.vertices, ref.vertices);
  EXPECT_EQ(p.surrogate->convex_hull_indices, ref.surrogate->convex_hull_indices);
  EXPECT_FALSE(p.surrogate->hull_indices_reversed);
  EXPECT_EQ(p.pole_of_inaccessibility, ref.pole_of_inaccessibility);
}

TEST(Transform, FromReferenceMatchesInPlaceAndKeepsBuffers) {
  const SPolygon ref = with_surrogate(kArrow);
  SPolygon buffer = ref;
  const Point* data = buffer.vertices.data();
  const DTransformation placements[] = {
      {0.7f, {5.0f, -2.0f}, false}, {2.0f, {1.0f, 1.0f}, true}, {2.0f, {1.0f, 1.0f}, true},
      {-1.0f, {0.0f, 9.0f}, false}, {3.0f, {-4.0f, 0.5f}, true}, {0.0f, {0.0f, 0.0f}, false},
  };
  for (const DTransformation& d : placements) {
    const Transformation t = transformation_from_dt(d);
    transform_from(buffer, ref, t);
    SPolygon expected = ref;
    transform(expected, t);
    EXPECT_EQ(buffer.vertices, expected.vertices) << d.debug();
    EXPECT_EQ(buffer.bbox, expected.bbox) << d.debug();
    EXPECT_EQ(buffer.pole_of_inaccessibility, expected.pole_of_inaccessibility) << d.debug();
    EXPECT_EQ(buffer.surrogate->poles, expected.surrogate->poles) << d.debug();
    EXPECT_EQ(buffer.surrogate->hull_indices_reversed, d.reflected) << d.debug();
    expect_hull_indices_match(buffer);
    EXPECT_EQ(buffer.vertices.data(), data);
  }
  EXPECT_EQ(buffer.vertices, ref.vertices);
  EXPECT_EQ(buffer.surrogate->convex_hull_indices, ref.surrogate->convex_hull_indices);
}

TEST(Transform, TryFromReferenceReportsABoxCollapsedInFloat) {
  // A sliver 2e-7 wide standing upright: at x = 6 the floats lie 4.8e-7 apart, its box has no width.
  const SPolygon ref = with_surrogate({{0, 0}, {2e-7f, 2}, {0, 4}});
  SPolygon buffer = ref;
  EXPECT_TRUE(try_transform_from(buffer, ref, transformation_from_dt({0.0f, {1.0f, 1.0f}, false})));
  EXPECT_LT(buffer.bbox.x_min, buffer.bbox.x_max);
  EXPECT_FALSE(try_transform_from(buffer, ref, transformation_from_dt({0.0f, {6.0f, 1.0f}, false})));
  EXPECT_EQ(buffer.bbox.x_min, buffer.bbox.x_max);
  EXPECT_DEATH(transform_from(buffer, ref, transformation_from_dt({0.0f, {6.0f, 1.0f}, false})), "invalid rectangle");
}

TEST(TransformDeathTest, FromReferenceInvariants) {
  const SPolygon ref = make(kArrow);
  SPolygon tri = make({{0, 0}, {1, 0}, {0, 1}});
  EXPECT_DEATH(transform_from(tri, ref, Transformation::identity()), "vertex counts");
  SPolygon copy = with_surrogate(kArrow);
  EXPECT_DEATH(transform_from(copy, ref, Transformation::identity()), "surrogate not generated");
}

}  // namespace
