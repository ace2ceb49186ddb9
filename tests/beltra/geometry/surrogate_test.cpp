#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <deque>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

#include "beltra/geometry/convex_hull.hpp"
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

// Long outlines look their hull points up in sorted vertices: the indices must be those of the
// first equal vertex, as a linear search finds them, also for coordinates of -0.0.
TEST(Surrogate, HullIndicesOfLongOutlinesAreTheFirstEqualVertices) {
  std::mt19937 rng(3);
  int checked = 0;
  for (int trial = 0; trial < 8; ++trial) {
    const std::size_t n = 33 + rng() % 150;
    Pts pts;
    for (std::size_t i = 0; i < n; ++i) {
      const float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(n);
      const float r = 1.0f + 0.3f * static_cast<float>(rng() % 2);
      pts.push_back({std::round(40 * r * std::cos(a)) / 4, std::round(40 * r * std::sin(a)) / 4});
    }
    for (Point& p : pts) {
      if (p.x == 0.0f) p.x = -0.0f;
    }
    auto built = SPolygon::try_new(pts);
    if (!built.ok()) continue;
    const SPolygon poly = std::move(built).value();
    const SPSurrogate sur = generate_surrogate(poly, item_config());
    const std::vector<Point> hull = convex_hull(poly.vertices);
    ASSERT_EQ(sur.convex_hull_indices.size(), hull.size());
    for (std::size_t k = 0; k < hull.size(); ++k) {
      const auto it = std::find(poly.vertices.begin(), poly.vertices.end(), hull[k]);
      EXPECT_EQ(sur.convex_hull_indices[k], static_cast<std::size_t>(it - poly.vertices.begin()));
    }
    ++checked;
  }
  EXPECT_GE(checked, 4);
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

// The square cell the search starts from: the bounding box grown on its shorter side.
Rect square_start_cell(const SPolygon& p) {
  Rect r = p.bbox;
  const float w = r.width(), h = r.height();
  if (w > h) {
    r.y_min -= (w - h) / 2.0f;
    r.y_max += (w - h) / 2.0f;
  } else if (h > w) {
    r.x_min -= (h - w) / 2.0f;
    r.x_max += (h - w) / 2.0f;
  }
  return r;
}

// A cell's centre, as the search computes it.
Point cell_centre(Rect cell) {
  return {static_cast<float>((double{cell.x_min} + double{cell.x_max}) * 0.5),
          static_cast<float>((double{cell.y_min} + double{cell.y_max}) * 0.5)};
}

// The search without any shortcut: every queued cell evaluated in full when it is queued.
std::optional<Circle> reference_pole(const SPolygon& p, const std::vector<Circle>& poles,
                                     unsigned max_depth) {
  struct Node {
    Rect cell;
    Point c;
    unsigned depth;
    float half_diagonal, distance;
  };
  auto evaluate = [&](Rect cell, unsigned depth) {
    const Point c = cell_centre(cell);
    bool usable = collides_with_point(p, c);
    float d = std::numeric_limits<float>::max();
    for (std::size_t k = 0; k < p.n_vertices(); ++k) {
      const Edge e = p.edge(k);
      const Point ab = e.end - e.start;
      const float len2 = dot(ab, ab);
      Point q = e.start;
      if (len2 != 0.0f) {
        const float t = dot(c - e.start, ab) / len2;
        if (t > 1.0f) q = e.end;
        else if (t >= 0.0f) q = e.start + ab * t;
      }
      const float dist = distance(c, q);
      if (dist < d) d = dist;
    }
    for (const Circle& pole : poles) {
      if (!(sq_distance(c, pole.center) > pole.radius * pole.radius)) usable = false;
      const float dist = std::fabs(pole.radius - distance(c, pole.center));
      if (dist < d) d = dist;
    }
    const float hd = distance({cell.x_max, cell.y_max}, {cell.x_min, cell.y_min}) * 0.5f;
    return Node{cell, c, depth, hd, usable ? d : -d};
  };
  std::deque<Node> queue{evaluate(square_start_cell(p), max_depth)};
  std::optional<Circle> best;
  while (!queue.empty()) {
    const Node n = queue.front();
    queue.pop_front();
    float threshold = best ? best->radius : 0.0f;
    if (n.distance > threshold) {
      best = Circle{n.c, n.distance};
      threshold = n.distance;
    }
    const Rect& r = n.cell;
    if (n.distance + n.half_diagonal > threshold && n.depth > 0 && r.x_min < n.c.x &&
        n.c.x < r.x_max && r.y_min < n.c.y && n.c.y < r.y_max) {
      const unsigned d = n.depth - 1;
      queue.push_back(evaluate({n.c.x, n.c.y, r.x_max, r.y_max}, d));
      queue.push_back(evaluate({r.x_min, n.c.y, n.c.x, r.y_max}, d));
      queue.push_back(evaluate({r.x_min, r.y_min, n.c.x, n.c.y}, d));
      queue.push_back(evaluate({n.c.x, r.y_min, r.x_max, n.c.y}, d));
    }
  }
  return best;
}

bool same_bits(const std::optional<Circle>& a, const std::optional<Circle>& b) {
  if (a.has_value() != b.has_value()) return false;
  auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
  return !a || (bits(a->center.x) == bits(b->center.x) && bits(a->center.y) == bits(b->center.y) &&
                bits(a->radius) == bits(b->radius));
}

// The search skips cells that cannot matter; the poles must come out exactly as from the plain
// search, for shapes at very different scales and with many earlier poles.
TEST(PoleSearch, SameBitsAsThePlainSearch) {
  std::vector<Shape> shapes(std::begin(kShapes), std::end(kShapes));
  std::mt19937 rng(11);
  for (int i = 0; i < 20; ++i) {
    const int n = std::uniform_int_distribution<int>(3, i % 4 == 0 ? 120 : 30)(rng);
    const double scale = std::pow(10.0, std::uniform_real_distribution<double>(-3.0, 5.0)(rng));
    const double offset = i % 3 == 0 ? 700.0 * scale : 0.0;
    std::uniform_real_distribution<double> radius(i % 2 == 0 ? 0.1 : 0.5, 1.0);
    Pts pts;
    for (int k = 0; k < n; ++k) {
      const double a = 2 * std::numbers::pi * k / n, r = scale * radius(rng);
      pts.push_back({static_cast<float>(offset + 3 * r * std::cos(a)),
                     static_cast<float>(r * std::sin(a))});
    }
    shapes.push_back({"random star", pts});
  }
  // Long outlines, where the search skips whole groups of far edges: stars of hundreds of
  // vertices, stretched up to 40 times, and a comb far from the origin.
  for (int i = 0; i < 4; ++i) {
    const int n = 300 + 400 * i;
    const double stretch = 1 + 13 * i;
    Pts pts;
    for (int k = 0; k < n; ++k) {
      const double a = 2 * std::numbers::pi * k / n, r = 0.4 + 0.6 * std::uniform_real_distribution<double>(0, 1)(rng);
      pts.push_back({static_cast<float>(stretch * r * std::cos(a)), static_cast<float>(r * std::sin(a))});
    }
    shapes.push_back({"long star", pts});
  }
  Pts comb{{5000, 100}, {5000 + 3 * 120, 100}};
  for (int t = 120; t-- > 0;) {
    const float x = 5000 + 3.0f * static_cast<float>(t);
    comb.push_back({x + 2, 108 + static_cast<float>(t % 5)});
    comb.push_back({x + 1, 108 + static_cast<float>(t % 5)});
    if (t > 0) {
      comb.push_back({x + 1, 102});
      comb.push_back({x, 102});
    }
  }
  shapes.push_back({"comb", comb});
  for (const Shape& s : shapes) {
    auto made = SPolygon::try_new(s.pts);
    if (!made.ok()) continue;
    const SPolygon p = std::move(made).value();
    for (const unsigned depth : {0u, 3u, 14u}) {
      const auto expected = reference_pole(p, {}, depth);
      EXPECT_TRUE(same_bits(compute_pole(p, {}, depth), expected)) << s.name << " depth " << depth;
      EXPECT_EQ(pole_exists(p, depth), expected.has_value()) << s.name << " depth " << depth;
    }
    std::vector<Circle> poles;
    for (int k = 0; k < 32; ++k) {
      const auto expected = reference_pole(p, poles, 10);
      ASSERT_TRUE(same_bits(compute_pole(p, poles, 10), expected)) << s.name << " pole " << k;
      if (!expected) break;
      poles.push_back(*expected);
    }
  }
}


// The start cell's centre, as the search computes it.
Point start_centre(const SPolygon& p) { return cell_centre(square_start_cell(p)); }

// The squared distance from c to a point as the search computes it, and exactly.
float float_sq(Point c, Point q) {
  const float dx = c.x - q.x, dy = c.y - q.y;
  return dx * dx + dy * dy;
}
double exact_sq(Point c, Point q) {
  const double dx = double{c.x} - q.x, dy = double{c.y} - q.y;
  return dx * dx + dy * dy;
}

// A square with two notches pointing at its centre. The first block of edges lies below and
// left of the tip A, so the block's box is nearest to the centre at A and its distance is the
// exact one, while the float distance to A comes out a whole float below it. The tip B, in the
// next block (whose box holds the centre, so it is searched first), lies exactly one float
// farther: a block skipped by a bound without margin above float rounding, or by a bound slightly
// too large, leaves B's distance as the pole's radius.
TEST(PoleSearch, NearestEdgeInABlockJustBeyondTheSkipBound) {
  auto up = [](float f) { return std::nextafter(f, INFINITY); };
  auto down = [](float f) { return std::nextafter(f, -INFINITY); };
  for (const int exponent : {0, -40, 40}) {
    SCOPED_TRACE(testing::Message() << "scaled by 2^" << exponent);
    auto at = [&](float x, float y) {
      return Point{std::ldexp(x, exponent), std::ldexp(y, exponent)};
    };
    const Point c =
        start_centre(make({at(-0.3f, -0.3f), at(8.1f, -0.3f), at(8.1f, 8.1f), at(-0.3f, 8.1f)}));
    // A: a tip near (1, 1) whose float squared distance lies a whole float below the exact one,
    // with a different square root one float up.
    std::optional<Point> a, b;
    float target = 0;
    float x = at(1, 1).x;
    for (int i = 0; i < 256 && !a; ++i, x = down(x)) {
      float y = at(1, 1).y;
      for (int j = 0; j < 256 && !a; ++j, y = down(y)) {
        const float d2 = float_sq(c, {x, y});
        if (double{up(d2)} <= exact_sq(c, {x, y}) && std::sqrt(up(d2)) != std::sqrt(d2)) {
          a = Point{x, y};
          target = up(d2);
        }
      }
    }
    ASSERT_TRUE(a.has_value());
    // B: a tip near A's mirror image at the float squared distance one float up.
    x = c.x + (c.x - a->x);
    for (int i = 0; i < 512 && !b; ++i, x = up(x)) {
      float y = c.y + (c.y - a->y);
      for (int j = 0; j < 64; ++j) y = down(y);
      for (int j = 0; j < 128 && !b; ++j, y = up(y))
        if (float_sq(c, {x, y}) == target) b = Point{x, y};
    }
    ASSERT_TRUE(b.has_value());
    const SPolygon p =
        make({at(-0.3f, 0.95f), at(-0.3f, 0.9f), at(-0.3f, 0.8f), *a, at(0.8f, -0.3f),
              at(0.9f, -0.3f), at(0.95f, -0.3f), at(0.97f, -0.3f), at(0.99f, -0.3f),
              at(8.1f, -0.3f), at(8.1f, 7.2f), *b, at(7.2f, 8.1f), at(-0.3f, 8.1f)});
    ASSERT_EQ(start_centre(p), c);
    for (const unsigned depth : {0u, 3u}) {
      const auto expected = reference_pole(p, {}, depth);
      ASSERT_TRUE(expected.has_value());
      EXPECT_EQ(expected->radius, std::sqrt(float_sq(c, *a))) << "depth " << depth;
      EXPECT_TRUE(same_bits(compute_pole(p, {}, depth), expected)) << "depth " << depth;
    }
  }
}

// Shortcuts that matter only rarely: the early end of a cell's evaluation in the last levels of
// a deep search; the skip of cells whose centre is unusable (outside the shape or inside an
// earlier pole), which in these C-shapes would drop the cell holding a later pole; and the first
// pole of pole_exists where the start cell's centre is the inner corner of an L (inside, but at
// distance 0, so no pole at depth 0).
TEST(PoleSearch, DeepSearchesCrowdedPolesAndACentreOnTheBoundary) {
  const Pts deep[] = {star(5, 3.0f, 1.0f), star(7, 2.0f, 1.9f), {{0, 0}, {3, 0.2f}, {1, 2.5f}}};
  for (const Pts& pts : deep) {
    const SPolygon p = make(pts);
    for (const unsigned depth : {18u, 22u})
      EXPECT_TRUE(same_bits(compute_pole(p, {}, depth), reference_pole(p, {}, depth)))
          << p.n_vertices() << " vertices, depth " << depth;
  }

  struct CShape {
    int n;
    double gap, inner;  // half the opening angle, radius of the inner arc
  };
  const CShape shapes[] = {{26, 0.35, 0.5}, {8, 0.105, 0.3}, {43, 0.335, 0.585}, {30, 0.12, 0.67}};
  for (const CShape& s : shapes) {
    Pts pts;
    for (int k = 0; k <= s.n; ++k) {
      const double a = s.gap + (2 * std::numbers::pi - 2 * s.gap) * k / s.n;
      pts.push_back({static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))});
    }
    for (int k = s.n; k >= 0; --k) {
      const double a = s.gap + (2 * std::numbers::pi - 2 * s.gap) * k / s.n;
      pts.push_back({static_cast<float>(s.inner * std::cos(a)),
                     static_cast<float>(s.inner * std::sin(a))});
    }
    const SPolygon p = make(pts);
    std::vector<Circle> poles;
    for (int k = 0; k < 24; ++k) {
      const unsigned depth = k % 3 == 0 ? 10 : (k % 3 == 1 ? 4 : 6);
      const auto expected = reference_pole(p, poles, depth);
      const bool same = same_bits(compute_pole(p, poles, depth), expected);
      EXPECT_TRUE(same) << "C-shape " << s.n << " pole " << k;
      if (!same || !expected) break;
      poles.push_back(*expected);
    }
  }

  const SPolygon l = make({{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {0, 2}});
  ASSERT_TRUE(collides_with_point(l, start_centre(l)));
  EXPECT_FALSE(reference_pole(l, {}, 0).has_value());
  EXPECT_FALSE(compute_pole(l, {}, 0).has_value());
  EXPECT_FALSE(pole_exists(l, 0));
  EXPECT_TRUE(pole_exists(l, 1));
}

}  // namespace
