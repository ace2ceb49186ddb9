// The faster closing of narrow concavities against the plain scan of every ordered pair: the same
// polygon bit for bit, the same number of closings and the same log lines, in both modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "beltra/geometry/shape_modification/concavity_closing.hpp"
#include "concavity_reference.hpp"
#include "shape_prep_support.hpp"

namespace {

using beltra::Point;
using beltra::ShapeModifyMode;
using beltra::SPolygon;
using Points = std::vector<Point>;

// A gear: teeth of random depth and width, many narrow gaps (pockets) and thin teeth (spikes).
Points gear(std::mt19937& rng, int teeth) {
  std::uniform_real_distribution<double> depth(0.02, 0.3), width(0.2, 0.8);
  Points p;
  for (int i = 0; i < teeth; ++i) {
    const double w = width(rng), d = depth(rng);
    const double angles[4] = {0.0, (1 - w) / 2, (1 + w) / 2, 1.0};
    for (int k = 0; k < 3; ++k) {
      const double a = 2 * M_PI * (i + angles[k]) / teeth;
      const double r = k == 0 ? 1.0 - d : 1.0;
      p.push_back({static_cast<float>(50 * r * std::cos(a)), static_cast<float>(50 * r * std::sin(a))});
    }
  }
  return p;
}

// A comb over a base: slots of random width and depth between teeth; integer coordinates.
Points comb(std::mt19937& rng, int teeth) {
  Points p{{0, 0}};
  float x = 0;
  std::vector<std::pair<float, float>> tops;
  for (int t = 0; t < teeth; ++t) {
    const float tooth = 1.0f + static_cast<float>(rng() % 6);
    const float slot = 0.25f * static_cast<float>(1 + rng() % 6);
    tops.push_back({x, x + tooth});
    x += tooth + slot;
  }
  const float end = tops.back().second;
  p.push_back({end, 0});
  for (int t = teeth; t-- > 0;) {
    const float h = 10.0f + static_cast<float>(rng() % 8);
    const float bottom = 3.0f + static_cast<float>(rng() % 3);
    p.push_back({tops[t].second, h});
    p.push_back({tops[t].first, h});
    if (t > 0) {
      p.push_back({tops[t].first, bottom});
      p.push_back({tops[t - 1].second, bottom});
    }
  }
  return p;
}

struct Outcome {
  bool ok;
  std::string error;
  Points vertices;
  std::size_t count = 0;
  std::vector<std::string> log;
  Points pole;  // centre and (radius, 0) of the pole of inaccessibility
};

Outcome close(const SPolygon& input, ShapeModifyMode mode, float rb, float ra, bool reference) {
  shape_prep_test::LogCapture log;
  auto result = reference ? concavity_reference::close_narrow_concavities(input, mode, rb, ra)
                          : beltra::close_narrow_concavities(input, mode, rb, ra);
  Outcome o{result.ok(), result.ok() ? "" : result.error().message(), {}, 0, {}, {}};
  if (result.ok()) {
    o.vertices = result->polygon.vertices;
    o.count = result->count;
    const beltra::Circle& pole = result->polygon.pole_of_inaccessibility;
    o.pole = {pole.center, {pole.radius, 0.0f}};
  }
  for (const auto& l : log.lines()) o.log.push_back(l.message);
  return o;
}

// The faster closing and the plain scan give the same outcome; returns the number of closings.
std::size_t expect_same_closings(const SPolygon& input, ShapeModifyMode mode, float rb, float ra) {
  const Outcome expected = close(input, mode, rb, ra, true);
  const Outcome actual = close(input, mode, rb, ra, false);
  EXPECT_EQ(actual.ok, expected.ok);
  EXPECT_EQ(actual.error, expected.error);
  EXPECT_EQ(shape_prep_test::bits(actual.vertices), shape_prep_test::bits(expected.vertices));
  EXPECT_EQ(actual.count, expected.count);
  EXPECT_EQ(shape_prep_test::bits(actual.pole), shape_prep_test::bits(expected.pole));
  EXPECT_EQ(actual.log, expected.log);
  return expected.count;
}

// The smallest ratio r for which the bound total x r (as the closing computes it) reaches target.
float ratio_reaching(float total, float target) {
  float r = target / total;
  while (total * r < target) r = std::nextafter(r, 2.0f);
  while (std::nextafter(r, 0.0f) * total >= target) r = std::nextafter(r, 0.0f);
  return r;
}

std::size_t index_of(const Points& p, Point q) {
  const auto it = std::find(p.begin(), p.end(), q);
  EXPECT_NE(it, p.end()) << q.debug();
  return static_cast<std::size_t>(it - p.begin());
}

TEST(ConcavityClosingDifferential, SameClosingsAsThePlainScan) {
  struct Family {
    const char* name;
    int count;
    Points (*make)(std::mt19937&, int);
  };
  const Family families[] = {
      {"gear", 80, [](std::mt19937& r, int k) { return gear(r, 4 + k % 40); }},
      {"comb", 80, [](std::mt19937& r, int k) { return comb(r, 2 + k % 20); }},
      {"star", 80, [](std::mt19937& r, int k) { return shape_prep_test::random_star(r, 5 + k % 60, {2, -1}, 10.0f); }},
  };
  const std::pair<float, float> ratios[] = {{0.01f, 0.01f}, {0.05f, 0.02f}, {0.2f, 0.1f}, {0.5f, 0.3f}};
  std::mt19937 rng(31);
  int compared = 0, closed = 0;
  for (const Family& f : families) {
    for (int k = 0; k < f.count; ++k) {
      auto built = SPolygon::try_new(f.make(rng, k));
      if (!built.ok()) continue;
      const SPolygon input = std::move(built).value();
      const auto [rb, ra] = ratios[(k + rng() % 2) % 4];
      for (ShapeModifyMode mode : {ShapeModifyMode::Inflate, ShapeModifyMode::Deflate}) {
        SCOPED_TRACE(testing::Message() << f.name << " #" << k << " (" << input.vertices.size()
                                        << " vertices) ratios " << rb << ", " << ra << " mode "
                                        << static_cast<int>(mode));
        const std::size_t count = expect_same_closings(input, mode, rb, ra);
        ASSERT_FALSE(HasFailure());  // one mismatching case is enough to read
        ++compared;
        closed += count > 0;
      }
    }
  }
  EXPECT_GT(compared, 400);
  EXPECT_GT(closed, 100);  // the table exercises closings, not only polygons without any
}


// The length bound of the bridge across a mouth set exactly at its shrunk length, and one float
// below it: pairs are listed from a window of coordinate differences, and a mouth parallel to an
// axis differs by its full length in one coordinate, a little more than the shrunk length.
TEST(ConcavityClosingDifferential, MouthExactlyAtTheLengthBound) {
  struct Mouth {
    const char* name;
    Points pts;
    Point from, to;
    ShapeModifyMode mode;
  };
  const Mouth mouths[] = {
      {"slot", {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}, {2, 3}, {1, 3},
       ShapeModifyMode::Inflate},
      {"slot on its side", {{0, 0}, {0, -3}, {3, -3}, {3, -2}, {1, -2}, {1, -1}, {3, -1}, {3, 0}},
       {3, -2}, {3, -1}, ShapeModifyMode::Inflate},
      {"spike", {{0, 0}, {3, 0}, {3, 1}, {2, 1}, {1.5f, 3}, {1, 1}, {0, 1}}, {2, 1}, {1, 1},
       ShapeModifyMode::Deflate},
  };
  // Scale, then shift: far from the origin the shrunk ends round to the coordinate grid.
  const double transforms[][3] = {{1, 0, 0},     {7.3, 0, 0},      {1e-12, 0, 0},   {1e12, 0, 0},
                                  {100, 2e4, 2e4}, {40, -2e4, 3e4}, {1e-12, 2e-8, 0}};
  auto moved = [](Point p, const double* t) {
    return Point{static_cast<float>(p.x * t[0] + t[1]), static_cast<float>(p.y * t[0] + t[2])};
  };
  int closed_at_bound = 0;
  for (const Mouth& m : mouths) {
    for (const auto& t : transforms) {
      Points pts;
      for (const Point& p : m.pts) pts.push_back(moved(p, t));
      const SPolygon input = shape_prep_test::polygon(pts);
      const Points& p = input.vertices;
      const std::size_t i = index_of(p, moved(m.from, t)), j = index_of(p, moved(m.to, t));
      const Point h = (p[j] - p[i]) * (1.0f - 0.9999f) * 0.5f;
      const float length = beltra::distance(p[i] + h, p[j] - h);
      const float rb = ratio_reaching(input.diameter, length);
      for (const float r : {rb, std::nextafter(rb, 0.0f)}) {
        SCOPED_TRACE(testing::Message() << m.name << " x" << t[0] << " +(" << t[1] << ", " << t[2]
                                        << ") ratio " << r);
        const std::size_t closings = expect_same_closings(input, m.mode, r, 0.5f);
        closed_at_bound += r == rb && closings > 0;
      }
    }
  }
  EXPECT_GE(closed_at_bound, 16);  // the cases exercise accepted bridges at the bound
}

// Stretch areas at the area bound (set to the float area, and a float or two above it) whose
// float sum differs from the exact sum of its terms as much as rounding allows: the pre-check from
// the double prefix sums must reject no pair that the plain test accepts.
TEST(ConcavityClosingDifferential, StretchAreaAtTheAreaBound) {
  int closed = 0;
  auto compare_at_bound = [&](const Points& pts, Point from, Point to, ShapeModifyMode mode,
                              float rb, int ratios) {
    const SPolygon input = shape_prep_test::polygon(pts);
    const Points& p = input.vertices;
    const float area = concavity_reference::stretch_area(p, index_of(p, from), index_of(p, to));
    float ra = ratio_reaching(input.area, std::fabs(area));
    for (int k = 0; k < ratios; ++k, ra = std::nextafter(ra, 2.0f)) {
      SCOPED_TRACE(testing::Message() << p.size() << " vertices, stretch area " << area
                                      << ", ratio " << ra << ", mode " << static_cast<int>(mode));
      closed += expect_same_closings(input, mode, rb, ra) > 0;
    }
  };

  // A slot (Inflate) or spike (Deflate) whose long edge comes first in the stretch and is
  // followed by a saw of edges whose terms are each just under half a float step of the sum:
  // the float sum never moves while the exact one grows by every term.
  const float step = 0.99f * std::ldexp(1.0f, -21);
  for (const int teeth : {8, 100}) {
    SCOPED_TRACE(testing::Message() << teeth << " teeth");
    Points slot{{-20, 0}, {-16, 0}, {-16, 0.5f}, {0, 0.5f}};
    Points spike{{-4, -2}, {20, -2}, {20, 0}, {16, 0}, {16, 0.5f}, {0, 0.5f}};
    for (int k = 1; k <= teeth; ++k) {
      const float y = k % 2 ? 1.5f : 0.5f;
      slot.push_back({static_cast<float>(k) * step, y});
      spike.push_back({-static_cast<float>(k) * step, y});
    }
    const float end = static_cast<float>(teeth) * step;
    slot.insert(slot.end(), {{end, 0}, {4, 0}, {4, 2}, {-20, 2}});
    spike.insert(spike.end(), {{-end, 0}, {-4, 0}});
    compare_at_bound(slot, {-16, 0}, {end, 0}, ShapeModifyMode::Inflate, 0.9f, 3);
    compare_at_bound(spike, {16, 0}, {-end, 0}, ShapeModifyMode::Deflate, 0.9f, 3);
  }

  // A flat pocket (Inflate) or bulge (Deflate) near the origin, its stretch behind a far edge:
  // the double prefix sums round the huge term before the stretch by more than the float error of
  // the stretch's own sum and, for the flattest, by more than its area.
  auto flat_dent = [](ShapeModifyMode mode, double far, int corners, double flatness) {
    auto at = [](double x, double y) {
      return Point{static_cast<float>(x), static_cast<float>(y)};
    };
    const double gap = 2e-5 * far;  // well above the spacing that counts as a near duplicate
    const double depth = flatness * far * (mode == ShapeModifyMode::Inflate ? 1 : -1);
    Points p{at(40 * gap, 0), at(40 * gap, far), at(-10 * gap, far), at(-10 * gap, 0), at(gap, 0)};
    for (int k = 1; k < corners; ++k)
      p.push_back(at(gap * (1 + 1.37 * k), depth * (1 + 0.0625 * (7 * k % 5))));
    p.push_back(at(gap * (1 + 1.37 * corners), 0));
    return p;
  };
  for (const ShapeModifyMode mode : {ShapeModifyMode::Inflate, ShapeModifyMode::Deflate}) {
    for (const double far : {1e6, 1e12}) {
      for (const int corners : {2, 3}) {
        for (const double flatness : {1e-16, 1e-15, 1e-13, 1e-12, 1e-11}) {
          SCOPED_TRACE(testing::Message() << "far " << far << ", corners " << corners
                                          << ", flatness " << flatness);
          const Points p = flat_dent(mode, far, corners, flatness);
          const float rb = static_cast<float>(1.37 * 1.05 * corners * 2e-5);  // the mouth passes
          compare_at_bound(p, p[4], p.back(), mode, rb, 2);
        }
      }
    }
  }
  EXPECT_GE(closed, 80);
}

// The only edge crossing the bridge touches it at a vertex whose other edge runs along the
// bridge: rotating the vertex list puts that edge in every slot of the crossing scan's tree.
TEST(ConcavityClosingDifferential, BridgeTouchedByOneEdgeInEverySlot) {
  struct Case {
    const char* name;
    Points pts;
    ShapeModifyMode mode;
  };
  // A slot whose bridge from (1, 3) to (4, 3) runs on along the edge (3, 3) -> (4, 3) and touches
  // the end of the edge (3, 5) -> (3, 3); the spike is its Deflate counterpart.
  const Case cases[] = {
      {"slot", {{-1, 3}, {1, 3}, {1, 5}, {3, 5}, {3, 3}, {4, 3}, {6, 8}, {-1, 8}},
       ShapeModifyMode::Inflate},
      {"spike", {{-1, -2}, {6, -2}, {4, 3}, {3, 3}, {3, 5}, {1, 5}, {1, 3}, {-1, 3}},
       ShapeModifyMode::Deflate},
  };
  for (const Case& c : cases) {
    for (const int exponent : {0, -40, 40}) {
      for (std::size_t r = 0; r < c.pts.size(); ++r) {
        SCOPED_TRACE(testing::Message() << c.name << " x2^" << exponent << " rotated by " << r);
        Points pts;
        for (std::size_t k = 0; k < c.pts.size(); ++k) {
          const Point q = c.pts[(k + r) % c.pts.size()];
          pts.push_back({std::ldexp(q.x, exponent), std::ldexp(q.y, exponent)});
        }
        EXPECT_EQ(expect_same_closings(shape_prep_test::polygon(pts), c.mode, 0.5f, 0.2f), 1u);
      }
    }
  }
}

}  // namespace
