#include "orvik/eval/collision_loss.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "beltra/geometry/d_transformation.hpp"
#include "beltra/geometry/fail_fast/sp_surrogate.hpp"

namespace orvik {
namespace {

using beltra::Point;
using beltra::SPolygon;

const beltra::SPSurrogateConfig k_config{{{{64, 0.0f}, {16, 0.8f}, {8, 0.9f}}}, 0.5f};

SPolygon with_surrogate(std::vector<Point> pts, float dx = 0.0f, float dy = 0.0f) {
  for (Point& p : pts) p = {p.x + dx, p.y + dy};
  SPolygon s = std::move(SPolygon::try_new(std::move(pts))).value();
  s.surrogate = beltra::generate_surrogate(s, k_config);
  return s;
}

SPolygon rect(float x0, float y0, float x1, float y1) {
  return with_surrogate({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

TEST(PairOverlapProxy, PositiveEvenWhenPolesDoNotTouch) {
  // Two bars overlapping only in a small corner square: no pole of one reaches a pole of the
  // other, yet the pair must get a positive loss of at least the eps floor.
  const SPolygon a = rect(0, 0, 10, 1);
  const SPolygon b = rect(9.9f, 0.9f, 19.9f, 1.9f);
  for (const beltra::Circle& p : a.surrogate->poles)
    for (const beltra::Circle& q : b.surrogate->poles)
      ASSERT_LT(p.radius + q.radius, beltra::distance(p.center, q.center));
  const float loss = pair_overlap_proxy(a, b);
  const float eps = 0.01f * std::max(a.diameter, b.diameter);
  EXPECT_GE(loss, eps * std::sqrt(std::sqrt(10.0f) * std::sqrt(10.0f)));
}

TEST(PairOverlapProxy, GrowsWithOverlapDepth) {
  const SPolygon a = rect(0, 0, 4, 4);
  float previous = 0.0f;
  for (const float shift : {3.9f, 3.0f, 2.0f, 1.0f, 0.0f}) {
    const float loss = pair_overlap_proxy(a, rect(shift, 0, shift + 4, 4));
    EXPECT_GT(loss, previous) << shift;
    previous = loss;
  }
  // Both loop orders give the same value up to rounding.
  const SPolygon b = with_surrogate({{1, 1}, {5, 0}, {6, 4}, {2, 3}});
  EXPECT_NEAR(pair_overlap_proxy(a, b), pair_overlap_proxy(b, a), 1e-4f * pair_overlap_proxy(a, b));
}

TEST(PairOverlapProxy, MatchesThePlainFormulaBitForBit) {
  // The plain double loop, summed in pole order.
  const auto plain = [](const SPolygon& a, const SPolygon& b) {
    const float eps = 0.01f * std::max(a.diameter, b.diameter);
    const float eps2 = eps * eps;
    float s = 0.0f;
    for (const beltra::Circle& p : a.surrogate->poles)
      for (const beltra::Circle& q : b.surrogate->poles) {
        const float dx = p.center.x - q.center.x, dy = p.center.y - q.center.y;
        const float pd = p.radius + q.radius - std::sqrt(dx * dx + dy * dy);
        s += std::min(p.radius, q.radius) * (pd >= eps ? pd : eps2 / (2.0f * eps - pd));
      }
    return std::sqrt(eps2 + s * 3.1415927f) *
           std::sqrt(std::sqrt(a.surrogate->convex_hull_area) * std::sqrt(b.surrogate->convex_hull_area));
  };
  const SPolygon shapes[] = {
      rect(0, 0, 4, 4),
      with_surrogate({{0, 0}, {5, 0}, {5, 1}, {1, 1}, {1, 4}, {0, 4}}),
      with_surrogate({{0, 0}, {3, 0}, {1.5f, 2.5f}}, 2.0f, 1.0f),
      with_surrogate({{0, 0}, {6, 0}, {6, 4}, {4, 4}, {4, 2}, {2, 2}, {2, 4}, {0, 4}}, 1.0f, 0.5f),
  };
  for (const SPolygon& a : shapes)
    for (const SPolygon& b : shapes) EXPECT_EQ(pair_overlap_proxy(a, b), plain(a, b));
}

TEST(PairOverlapProxy, CappedValueIsExactUpToTheLimitAndAboveItBeyond) {
  const SPolygon shapes[] = {
      rect(0, 0, 4, 4),
      with_surrogate({{0, 0}, {5, 0}, {5, 1}, {1, 1}, {1, 4}, {0, 4}}),
      with_surrogate({{0, 0}, {6, 0}, {6, 4}, {4, 4}, {4, 2}, {2, 2}, {2, 4}, {0, 4}}, 1.0f, 0.5f),
  };
  for (const SPolygon& a : shapes)
    for (const SPolygon& b : shapes)
      for (const float weight : {1.0f, 3.7f}) {
        const float exact = pair_overlap_proxy(a, b) * weight;
        // Limits around the exact value, down to 0, where the first partial sum already exceeds.
        for (const float f : {0.0f, 0.01f, 0.5f, 0.99f, 0.999999f, 1.0f, 1.5f, INFINITY}) {
          const float limit = exact * f;
          const float capped = weighted_pair_overlap_proxy(a, b, weight, limit);
          if (exact <= limit) {
            EXPECT_EQ(capped, exact) << f;
          } else {
            EXPECT_GT(capped, limit) << f;
            EXPECT_LE(capped, exact) << f;
          }
        }
      }
}

TEST(ContainerOverlapProxy, ProtrusionAndDistance) {
  const beltra::Rect container{0, 0, 10, 4};
  struct Case {
    SPolygon shape;
    float k;  // expected inner term
  };
  // Box 2 x 2, area 4, hull area 4.
  const Case cases[] = {
      // 0.5 x 2 outside the right side.
      {rect(8.5f, 1, 10.5f, 3), 4e-4f + 1.0f},
      // A sliver of 0.01 x 2 outside.
      {rect(8.01f, 1, 10.01f, 3), 4e-4f + 0.02f},
      // Entirely outside: centre distance + area.
      {rect(20, 1, 22, 3), std::sqrt(16.0f * 16.0f) + 4.0f},
      {rect(40, 1, 42, 3), 36.0f + 4.0f},
  };
  for (const Case& c : cases) {
    const float expected = 2.0f * std::sqrt(c.k) * std::sqrt(4.0f);
    EXPECT_NEAR(container_overlap_proxy(c.shape, container), expected, 1e-3f * expected);
  }
  // Farther out means a larger loss.
  EXPECT_LT(container_overlap_proxy(cases[2].shape, container), container_overlap_proxy(cases[3].shape, container));
}

TEST(OverlapProxy, ASliverWithoutHullAreaStillGetsAPositiveLoss) {
  // A near-collinear sliver whose hull area comes out as 0 in float; every product with it would
  // be 0, yet a collision must never be free.
  const SPolygon sliver = with_surrogate({{-0.103515267f, -0.0857394636f},
                                          {0.582867861f, 0.48277697f},
                                          {-0.0740415454f, -0.0613269806f},
                                          {-0.273431361f, -0.226477325f}});
  ASSERT_EQ(sliver.surrogate->convex_hull_area, 0.0f);
  const SPolygon block = rect(0, 0, 1, 1);
  const float least = std::numeric_limits<float>::min();
  EXPECT_EQ(pair_overlap_proxy(sliver, block), least);
  EXPECT_EQ(pair_overlap_proxy(block, sliver), least);
  EXPECT_EQ(weighted_pair_overlap_proxy(sliver, block, 3.0f, 1.0f), 3.0f * least);
  EXPECT_EQ(container_overlap_proxy(sliver, beltra::Rect{0, 0, 0.1f, 0.1f}), least);
}

TEST(OverlapProxyDeathTest, ShapeWithoutSurrogateStops) {
  SPolygon bare = std::move(SPolygon::try_new({{0, 0}, {1, 0}, {1, 1}})).value();
  EXPECT_DEATH((void)container_overlap_proxy(bare, beltra::Rect{0, 0, 1, 1}), "surrogate not generated");
}

}  // namespace
}  // namespace orvik
