// The faster closing of narrow concavities against the plain scan of every ordered pair: the same
// polygon bit for bit, the same number of closings and the same log lines, in both modes.
#include <gtest/gtest.h>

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
        const Outcome expected = close(input, mode, rb, ra, true);
        const Outcome actual = close(input, mode, rb, ra, false);
        ASSERT_EQ(actual.ok, expected.ok);
        ASSERT_EQ(actual.error, expected.error);
        ASSERT_EQ(shape_prep_test::bits(actual.vertices), shape_prep_test::bits(expected.vertices));
        ASSERT_EQ(actual.count, expected.count);
        ASSERT_EQ(shape_prep_test::bits(actual.pole), shape_prep_test::bits(expected.pole));
        ASSERT_EQ(actual.log, expected.log);
        ++compared;
        closed += expected.count > 0;
      }
    }
  }
  EXPECT_GT(compared, 400);
  EXPECT_GT(closed, 100);  // the table exercises closings, not only polygons without any
}

}  // namespace
