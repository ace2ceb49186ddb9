// The engine against a plain brute-force test on random simple polygons: two shapes collide
// when an edge of one meets an edge of the other, or when a point inside one lies inside the
// other; a shape collides with the container unless it lies wholly inside it.
#include "beltra/collision_detection/cd_engine.hpp"

#include "beltra/geometry/d_transformation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "fixtures.hpp"

namespace {

using beltra::CDEngine;
using beltra::Circle;
using beltra::Hazard;
using beltra::HazardCollector;
using beltra::HazardFilter;
using beltra::HazardKey;
using beltra::Point;
using beltra::SPolygon;

// ---- brute force, in double precision ----

double orient(Point a, Point b, Point c) {
  // Twice the signed area of triangle abc: positive when c lies left of a->b, zero when on its
  // line. For a = (0,0), b = (2,0), c = (1,1) it is 2 * 1 - 0 * 1 = 2. Widening before the
  // subtraction avoids float rounding in the differences.
  return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
}

// Segments meet (touching included); parallel and collinear segments never do.
bool segments_meet(Point a, Point b, Point c, Point d) {
  const double cross = (double(b.x) - a.x) * (double(d.y) - c.y) - (double(b.y) - a.y) * (double(d.x) - c.x);
  if (cross == 0) return false;
  const double o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
  // Each segment's endpoints must lie on opposite sides of the other's line. A zero satisfies both
  // alternatives, which is what makes an endpoint lying on the other segment count as a meeting.
  return ((o1 <= 0 && o2 >= 0) || (o1 >= 0 && o2 <= 0)) && ((o3 <= 0 && o4 >= 0) || (o3 >= 0 && o4 <= 0));
}

bool any_edges_meet(const std::vector<Point>& p, const std::vector<Point>& q) {
  for (std::size_t i = 0; i < p.size(); ++i)
    for (std::size_t j = 0; j < q.size(); ++j)
      if (segments_meet(p[i], p[(i + 1) % p.size()], q[j], q[(j + 1) % q.size()])) return true;
  return false;
}

// Casts a ray from p towards larger x and flips the answer at each edge crossed. In a square from
// (0,0) to (4,4), p = (1,2) crosses only the side x = 4, so one flip leaves it inside.
bool point_inside(const std::vector<Point>& poly, Point p) {
  bool inside = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Point a = poly[i], b = poly[j];
    // One end counts as above only when strictly higher, so a vertex level with p is not counted
    // twice where the outline passes through that height. The test also rules out horizontal
    // edges, which keeps the division below from having a zero divisor.
    if ((a.y > p.y) != (b.y > p.y)) {
      const double x = double(a.x) + (double(p.y) - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y);
      if (p.x < x) inside = !inside;
    }
  }
  return inside;
}

// Once no edges meet, the shapes are either apart or one contains the other, so a single interior
// point of each settles it. Both directions are tried because either shape may be the inner one.
bool brute_shapes_collide(const SPolygon& p, const SPolygon& q) {
  return any_edges_meet(p.vertices, q.vertices) ||
         point_inside(q.vertices, p.pole_of_inaccessibility.center) ||
         point_inside(p.vertices, q.pole_of_inaccessibility.center);
}

bool brute_outside_container(const SPolygon& p, const SPolygon& container) {
  return any_edges_meet(p.vertices, container.vertices) ||
         !point_inside(container.vertices, p.pole_of_inaccessibility.center);
}

double segment_distance(Point a, Point b, Point c) {
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  const double len2 = dx * dx + dy * dy;
  // t is the position of c's projection along a->b, and 0 for a zero-length segment, which then
  // acts as the point a. For a = (0,0), b = (4,0), c = (6,0), t = 24 / 16 = 1.5 is clamped to 1,
  // giving distance 2 from b.
  double t = len2 == 0 ? 0 : ((double(c.x) - a.x) * dx + (double(c.y) - a.y) * dy) / len2;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(a.x + t * dx - c.x, a.y + t * dy - c.y);
}

bool brute_circle_near_edges(const Circle& c, const std::vector<Point>& q) {
  for (std::size_t j = 0; j < q.size(); ++j)
    if (segment_distance(q[j], q[(j + 1) % q.size()], c.center) <= c.radius) return true;
  return false;
}

// ---- random shapes ----

// A star-shaped simple polygon around the origin with n vertices.
std::shared_ptr<const SPolygon> random_star(std::mt19937& rng, int n, float size) {
  std::uniform_real_distribution<float> ua(0, 2 * float(M_PI)), ur(0.3f, 1.0f);
  std::vector<float> angles(static_cast<std::size_t>(n));
  for (float& a : angles) a = ua(rng);
  // Taking the vertices in angular order makes the outline run round the origin instead of jumping
  // back and forth across it.
  std::sort(angles.begin(), angles.end());
  std::vector<Point> pts;
  for (float a : angles) {
    const float r = size * ur(rng);
    pts.push_back({r * std::cos(a), r * std::sin(a)});
  }
  auto res = SPolygon::try_new(std::move(pts));
  // A rejected outline gives null rather than a test failure; make_pool simply draws another.
  if (!res.ok()) return nullptr;
  return std::make_shared<const SPolygon>(std::move(res).value());
}

std::shared_ptr<const SPolygon> placed(const SPolygon& ref, std::mt19937& rng, float x0, float x1,
                                       float y0, float y1) {
  beltra::DTransformation dt;
  dt.rotation = std::uniform_real_distribution<float>(0, 2 * float(M_PI))(rng);
  // Braced initialisers are evaluated left to right, so x is drawn before y. Every draw advances
  // the shared generator, so reordering them changes all later shapes for the same seed.
  dt.translation = {std::uniform_real_distribution<float>(x0, x1)(rng),
                    std::uniform_real_distribution<float>(y0, y1)(rng)};
  dt.reflected = std::uniform_int_distribution<int>(0, 1)(rng) == 1;
  SPolygon s = ref;
  beltra::transform(s, beltra::transformation_from_dt(dt));
  return std::make_shared<const SPolygon>(std::move(s));
}

// keys[i] and shapes[i] describe the same item, which lets check_scene turn a brute-force hit into
// the engine's key. The container is kept apart because its key comes from the engine.
struct Scene {
  CDEngine engine;
  std::shared_ptr<const SPolygon> container;
  std::vector<HazardKey> keys;
  std::vector<std::shared_ptr<const SPolygon>> shapes;
};

Scene make_scene(std::mt19937& rng, std::shared_ptr<const SPolygon> container,
                 const std::vector<std::shared_ptr<const SPolygon>>& pool, int n_items) {
  Scene s{CDEngine(container->bbox, {cdtest::exterior_hazard(container)}, {}), container, {}, {}};
  const beltra::Rect& b = container->bbox;
  for (int i = 0; i < n_items; ++i) {
    const auto& ref = pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(rng)];
    // The margin of 2 around the container's box lets items straddle its boundary or lie outside
    // it.
    auto shape = placed(*ref, rng, b.x_min - 2, b.x_max + 2, b.y_min - 2, b.y_max + 2);
    s.keys.push_back(s.engine.register_hazard(cdtest::item_hazard(shape, std::uint64_t(i))));
    s.shapes.push_back(shape);
  }
  return s;
}

std::vector<std::shared_ptr<const SPolygon>> make_pool(std::mt19937& rng) {
  std::vector<std::shared_ptr<const SPolygon>> pool;
  std::uniform_int_distribution<int> nv(3, 30);
  std::uniform_real_distribution<float> size(0.5f, 4.0f);
  // Null results are not counted, so the pool ends with exactly 60 small shapes followed by 4
  // large ones.
  while (pool.size() < 60)
    if (auto p = random_star(rng, nv(rng), size(rng))) pool.push_back(p);
  // A few with more than 64 edges, large enough to overlap many others.
  while (pool.size() < 64)
    if (auto p = random_star(rng, 90, 8.0f)) pool.push_back(p);
  return pool;
}

// Compares the engine with brute force for random polygons and circle sets, adding to n_colliding
// each polygon query that hits something. A failed ASSERT leaves only this function, so the
// caller's checks on the count still run.
void check_scene(Scene& s, const std::vector<std::shared_ptr<const SPolygon>>& pool, std::mt19937& rng,
                 int n_queries, int& n_colliding) {
  const beltra::Rect& b = s.container->bbox;
  for (int q = 0; q < n_queries; ++q) {
    const auto& ref = pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(rng)];
    const auto shape = placed(*ref, rng, b.x_min - 3, b.x_max + 3, b.y_min - 3, b.y_max + 3);
    // Sets of indices make the comparison independent of the order in which hazards are reported.
    std::set<std::uint32_t> expected;
    if (brute_outside_container(*shape, *s.container)) expected.insert(s.engine.exterior_key().index);
    for (std::size_t i = 0; i < s.shapes.size(); ++i)
      if (brute_shapes_collide(*shape, *s.shapes[i])) expected.insert(s.keys[i].index);
    HazardCollector c;
    s.engine.collect_poly_collisions(*shape, c);
    std::set<std::uint32_t> got;
    for (auto [k, v] : c) got.insert(k.index);
    ASSERT_EQ(got, expected) << "query " << q;
    // Detection with an empty filter must agree with collection: true exactly when at least one
    // hazard was expected.
    ASSERT_EQ(s.engine.detect_poly_collision(*shape, HazardFilter{}), !expected.empty()) << "query " << q;
    n_colliding += !expected.empty();

    // Circles: within r of an edge, or the centre inside (outside, for the container).
    std::vector<Circle> circles;
    for (int k = std::uniform_int_distribution<int>(1, 3)(rng); k > 0; --k) {
      const Point cp{std::uniform_real_distribution<float>(b.x_min - 2, b.x_max + 2)(rng),
                     std::uniform_real_distribution<float>(b.y_min - 2, b.y_max + 2)(rng)};
      circles.push_back({cp, std::uniform_real_distribution<float>(0.0f, 1.5f)(rng)});
    }
    // The circles of one query share a single expected set, so a hazard touched by two of them
    // appears once.
    std::set<std::uint32_t> expected_c;
    for (const Circle& ci : circles) {
      // The container's inside test is negated compared with the items' below: a centre within an
      // item is a hit, while one within the container is a hit only if an edge is near enough.
      if (brute_circle_near_edges(ci, s.container->vertices) || !point_inside(s.container->vertices, ci.center))
        expected_c.insert(s.engine.exterior_key().index);
      for (std::size_t i = 0; i < s.shapes.size(); ++i)
        if (brute_circle_near_edges(ci, s.shapes[i]->vertices) || point_inside(s.shapes[i]->vertices, ci.center))
          expected_c.insert(s.keys[i].index);
    }
    HazardCollector cc;
    s.engine.collect_surrogate_collisions(circles, cc);
    std::set<std::uint32_t> got_c;
    for (auto [k, v] : cc) got_c.insert(k.index);
    ASSERT_EQ(got_c, expected_c) << "circle query " << q;
    ASSERT_EQ(s.engine.detect_surrogate_collision(circles, HazardFilter{}), !expected_c.empty());
  }
}

TEST(CollisionDifferential, RandomPolygonsInAStrip) {
  std::mt19937 rng(2024);
  const auto pool = make_pool(rng);
  Scene s = make_scene(rng, cdtest::rect(0, 0, 60, 20), pool, 40);
  int colliding = 0;
  check_scene(s, pool, rng, 2500, colliding);
  // Both answers must be well represented for the comparison to mean something.
  EXPECT_GT(colliding, 500);
  // Fewer than 2400 hits out of 2500 leaves at least 101 polygon queries that touch nothing.
  EXPECT_LT(colliding, 2400);
}

TEST(CollisionDifferential, RandomPolygonsInAnIrregularContainer) {
  std::mt19937 rng(77);
  const auto pool = make_pool(rng);
  // A container with notches from above and below, many short chains.
  std::vector<Point> pts;
  // Each step lays a flat stretch and a spike reaching up to y = 4; for i = 1 the points are
  // (6,0), (8,0), (9,4), (10,0).
  for (int i = 0; i < 8; ++i) {
    const float x = 6.0f * i;
    pts.push_back({x, 0});
    pts.push_back({x + 2, 0});
    pts.push_back({x + 3, 4});
    pts.push_back({x + 4, 0});
  }
  pts.push_back({48, 0});
  pts.push_back({48, 20});
  // The top runs from right to left so that the outline continues round from (48,20) without
  // crossing itself. Its spikes reach down to y = 13 at the same x as the lower ones, leaving a
  // gap 9 high between the tips.
  for (int i = 7; i >= 0; --i) {
    const float x = 6.0f * i;
    pts.push_back({x + 5, 20});
    pts.push_back({x + 3, 13});
    pts.push_back({x + 1, 20});
  }
  pts.push_back({0, 20});
  Scene s = make_scene(rng, cdtest::poly(pts), pool, 30);
  int colliding = 0;
  check_scene(s, pool, rng, 1500, colliding);
  EXPECT_GT(colliding, 300);
  // At least 51 of the 1500 polygon queries must be free of collisions.
  EXPECT_LT(colliding, 1450);
}

}  // namespace
