#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "beltra/geometry/fail_fast/pole.hpp"
#include "beltra/geometry/fail_fast/sp_surrogate.hpp"
#include "beltra/geometry/primitives/simple_polygon.hpp"

namespace {

using namespace beltra;
using Pts = std::vector<Point>;

SPolygon make(Pts pts) {
  auto r = SPolygon::try_new(std::move(pts));
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
  return std::move(r).value();
}

SPSurrogateConfig item_config(float ff_ratio = 0.5f) {
  return {{{{64, 0.0f}, {16, 0.8f}, {8, 0.9f}}}, ff_ratio};
}

float circle_area(const Circle& c) { return c.radius * c.radius * 3.1415927f; }

float distance_to_boundary(const SPolygon& p, Point c) {
  float d = INFINITY;
  for (std::size_t k = 0; k < p.n_vertices(); ++k) {
    const Edge e = p.edge(k);
    const Point ab = e.end - e.start;
    const float t = std::clamp(dot(c - e.start, ab) / dot(ab, ab), 0.0f, 1.0f);
    d = std::min(d, distance(c, e.start + ab * t));
  }
  return d;
}

Pts star(int arms, float outer, float inner) {
  Pts pts;
  for (int k = 0; k < 2 * arms; ++k) {
    const double a = k * std::numbers::pi / arms;
    const double r = k % 2 == 0 ? outer : inner;
    pts.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
  }
  return pts;
}

Pts regular(int n, float r) { return star(n / 2, r, r); }

struct Shape {
  const char* name;
  Pts pts;
};

const Shape kShapes[] = {
    {"L-shape", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}},
    {"thin rectangle", {{0, 0}, {10, 0}, {10, 0.1f}, {0, 0.1f}}},
    {"star", star(5, 3.0f, 1.0f)},
    {"comb", {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}},
    {"square", {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}},
};

TEST(PoleSearch, PolesStayInsideAndApart) {
  for (const Shape& s : kShapes) {
    const SPolygon p = make(s.pts);
    const SPSurrogate sur = generate_surrogate(p, item_config());
    ASSERT_FALSE(sur.poles.empty()) << s.name;
    EXPECT_EQ(sur.poles[0], p.pole_of_inaccessibility) << s.name;
    EXPECT_LE(sur.poles.size(), 64u) << s.name;
    for (std::size_t i = 0; i < sur.poles.size(); ++i) {
      const Circle& c = sur.poles[i];
      EXPECT_GT(c.radius, 0.0f) << s.name;
      EXPECT_TRUE(collides_with_point(p, c.center)) << s.name << " pole " << i;
      EXPECT_GE(distance_to_boundary(p, c.center), c.radius * (1 - 1e-4f)) << s.name << " pole " << i;
      for (std::size_t j = 0; j < i; ++j)
        EXPECT_GE(distance(c.center, sur.poles[j].center),
                  (c.radius + sur.poles[j].radius) * (1 - 1e-4f))
            << s.name << " poles " << j << ", " << i;
    }
  }
}

TEST(Surrogate, FailFastPolesCoverTheConfiguredShare) {
  int reached = 0;
  for (const float ratio : {0.25f, 0.5f, 0.75f}) {
    for (const Shape& s : kShapes) {
      const SPolygon p = make(s.pts);
      const SPSurrogate sur = generate_surrogate(p, item_config(ratio));
      ASSERT_GE(sur.n_fail_fast_poles, 1u);
      ASSERT_LE(sur.n_fail_fast_poles, sur.poles.size());
      float covered = 0.0f;
      for (const Circle& c : sur.ff_poles()) covered += circle_area(c);
      const float target = ratio * p.area;
      // The shortest prefix of poles reaching the share; all poles when they never reach it.
      EXPECT_LT(covered - circle_area(sur.ff_poles().back()), target) << s.name << " " << ratio;
      if (covered >= target)
        ++reached;
      else
        EXPECT_EQ(sur.n_fail_fast_poles, sur.poles.size()) << s.name << " " << ratio;
    }
  }
  EXPECT_GE(reached, 10);
}

TEST(Surrogate, RatioBoundsAndPoleLimits) {
  const SPolygon l = make(kShapes[0].pts);
  EXPECT_EQ(generate_surrogate(l, item_config(0.0f)).n_fail_fast_poles, 0u);
  const SPSurrogate all = generate_surrogate(l, item_config(1.0f));
  EXPECT_EQ(all.n_fail_fast_poles, all.poles.size());

  // Nearly a disc: the first pole covers more than 0.9 of it, so at most 8 poles.
  const SPolygon disc = make(regular(64, 1.0f));
  EXPECT_GT(circle_area(disc.pole_of_inaccessibility) / disc.area, 0.9f);
  const SPSurrogate d = generate_surrogate(disc, item_config());
  EXPECT_LE(d.poles.size(), 8u);
  EXPECT_EQ(d.n_fail_fast_poles, 1u);

  // A single limit of 3 poles that applies at any coverage.
  SPSurrogateConfig three{{{{3, 0.0f}, {64, 2.0f}, {64, 2.0f}}}, 0.5f};
  EXPECT_EQ(generate_surrogate(make(kShapes[3].pts), three).poles.size(), 3u);
  EXPECT_EQ(generate_surrogate(make(kShapes[3].pts), three).config, three);
}

TEST(Surrogate, ConvexHullIndicesAndArea) {
  const SPolygon l = make(kShapes[0].pts);
  const SPSurrogate sur = generate_surrogate(l, item_config());
  // Hull of the L: (0,0), (2,0), (2,1), (1,2), (0,2), closed.
  EXPECT_EQ(sur.convex_hull_indices, (std::vector<std::size_t>{0, 1, 2, 4, 5, 0}));
  EXPECT_FLOAT_EQ(sur.convex_hull_area, 3.5f);
  EXPECT_FALSE(sur.hull_indices_reversed);
  const SPolygon sq = make(kShapes[4].pts);
  EXPECT_FLOAT_EQ(generate_surrogate(sq, item_config()).convex_hull_area, sq.area);
}

TEST(PoleSearch, ExistingPolesAreAvoided) {
  const SPolygon sq = make(kShapes[4].pts);
  const Circle first = *compute_pole(sq, {}, 10);
  EXPECT_EQ(first, (Circle{{0, 0}, 1.0f}));
  const std::vector<Circle> poles{first};
  const auto second = compute_pole(sq, poles, 10);
  ASSERT_TRUE(second.has_value());
  // Best next pole sits in a corner, tangent to the first pole and two sides.
  const float expected = (std::sqrt(2.0f) - 1) / (std::sqrt(2.0f) + 1);
  EXPECT_NEAR(second->radius, expected, 5e-3f);
  EXPECT_LE(second->radius, expected + 1e-5f);
  // A pole covering everything leaves no usable centre.
  const std::vector<Circle> blanket{{{0, 0}, 10.0f}};
  EXPECT_FALSE(compute_pole(sq, blanket, 10).has_value());
  // Depth 0 evaluates only the start cell, whose centre lies in the U's slot.
  const SPolygon u = make({{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}});
  EXPECT_FALSE(compute_pole(u, {}, 0).has_value());
  EXPECT_NEAR(u.pole_of_inaccessibility.radius, std::sqrt(2.0f) / (1 + std::sqrt(2.0f)), 5e-3f);
}

}  // namespace
