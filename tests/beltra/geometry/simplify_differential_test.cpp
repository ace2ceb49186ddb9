// The incremental simplification against the plain one on a large table of random polygons:
// the same vertices bit for bit and the same log lines, in both modes.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "beltra/geometry/shape_modification/offset.hpp"
#include "beltra/geometry/shape_modification/simplify.hpp"
#include "shape_prep_support.hpp"
#include "simplify_reference.hpp"

namespace {

using beltra::Point;
using beltra::ShapeModifyMode;
using beltra::SPolygon;
using shape_prep_test::LogCapture;

using Points = std::vector<Point>;

// Coarse integer coordinates: many equal scores and exactly collinear vertices.
Points snapped_star(std::mt19937& rng, std::size_t n) {
  Points p = shape_prep_test::random_star(rng, n, {0, 0}, 12.0f);
  for (Point& q : p) q = {std::round(q.x), std::round(q.y)};
  return p;
}

// A star whose edges carry runs of exactly collinear vertices (integer steps along them).
Points star_with_collinear_runs(std::mt19937& rng, std::size_t n) {
  const Points corners = snapped_star(rng, n);
  Points p;
  for (std::size_t k = 0; k < corners.size(); ++k) {
    const Point a = corners[k];
    const Point b = corners[(k + 1) % corners.size()];
    p.push_back(a);
    if (rng() % 3 != 0) continue;
    const int steps = 1 + static_cast<int>(rng() % 4);
    for (int s = 1; s <= steps; ++s) {
      const float t = static_cast<float>(s) / static_cast<float>(steps + 1);
      p.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    }
  }
  return p;
}

// A skyline over a base: columns of random heights, some equal (collinear tops), some thin tall
// spikes next to deep narrow notches (candidates whose new edge would cut a spike). `jitter`
// moves every top vertex a little off the grid.
Points skyline(std::mt19937& rng, std::size_t columns, float jitter) {
  std::uniform_real_distribution<float> wobble(-jitter, jitter);
  std::vector<float> heights;
  float h = 5.0f;
  for (std::size_t c = 0; c < columns; ++c) {
    switch (rng() % 5) {
      case 0: break;                                              // same height
      case 1: h = 1.0f + static_cast<float>(rng() % 3); break;    // notch
      case 2: h = 12.0f + static_cast<float>(rng() % 6); break;   // spike
      default: h = 3.0f + static_cast<float>(rng() % 6); break;
    }
    heights.push_back(h);
  }
  const float width = static_cast<float>(columns);
  Points p{{0, 0}, {width, 0}};
  for (std::size_t c = columns; c-- > 0;) {
    const float x0 = static_cast<float>(c), x1 = x0 + 1.0f;
    const float top = heights[c];
    p.push_back({x1 + (c + 1 < columns ? wobble(rng) * 0.2f : 0.0f), top + wobble(rng)});
    p.push_back({x0 + (c > 0 ? wobble(rng) * 0.2f : 0.0f), top + wobble(rng)});
  }
  return p;
}

// A star with a few edges only just longer than 1e-5 x the diameter: the spacing check decides
// near its bound, where the diameter grows or shrinks with each change.
Points star_with_short_edges(std::mt19937& rng, std::size_t n) {
  Points star = shape_prep_test::random_star(rng, n, {0, 0}, 10.0f);
  std::uniform_real_distribution<float> factor(1.0f, 1.5f);
  Points p;
  for (std::size_t k = 0; k < star.size(); ++k) {
    p.push_back(star[k]);
    if (rng() % 4 != 0) continue;
    const Point a = star[k], b = star[(k + 1) % star.size()];
    const float len = beltra::distance(a, b);
    const float step = 20.0f * 1e-5f * factor(rng) / len;  // the diameter is at most 20
    p.push_back({a.x + (b.x - a.x) * step, a.y + (b.y - a.y) * step});
  }
  return p;
}

// A bumpy ellipse with noise: long runs of small changes, as after a finely divided arc.
Points bumpy_ellipse(std::mt19937& rng, std::size_t n) {
  std::uniform_real_distribution<double> noise(-0.002, 0.002);
  const int bumps = 3 + static_cast<int>(rng() % 20);
  Points p;
  for (std::size_t i = 0; i < n; ++i) {
    const double a = 2 * M_PI * static_cast<double>(i) / static_cast<double>(n);
    const double r = 1 + 0.05 * std::sin(bumps * a) + noise(rng);
    p.push_back({static_cast<float>(40 * r * std::cos(a)), static_cast<float>(25 * r * std::sin(a))});
  }
  return p;
}

// A star grown by an offset: round joins, many nearly collinear vertices.
Points offset_star(std::mt19937& rng, std::size_t n) {
  auto grown = beltra::offset_shape(shape_prep_test::random_star(rng, n, {3, -2}, 10.0f),
                                    ShapeModifyMode::Inflate, 0.4f);
  return grown.ok() ? grown->vertices : Points{};
}

std::vector<std::string> run_logged(const SPolygon& input, ShapeModifyMode mode, float tol,
                                    bool reference, Points& out) {
  LogCapture log;
  out = (reference ? simplify_reference::simplify_shape(input, mode, tol)
                   : beltra::simplify_shape(input, mode, tol))
            .vertices;
  std::vector<std::string> lines;
  for (const auto& l : log.lines()) lines.push_back(l.message);
  return lines;
}

TEST(SimplifyDifferential, SameVerticesAndLogLinesAsThePlainAlgorithm) {
  struct Family {
    const char* name;
    int count;
    Points (*make)(std::mt19937&, int);
  };
  const Family families[] = {
      {"star", 160, [](std::mt19937& r, int k) { return shape_prep_test::random_star(r, 5 + k % 120, {1, 2}, 10.0f); }},
      {"snapped star", 120, [](std::mt19937& r, int k) { return snapped_star(r, 5 + k % 40); }},
      {"collinear runs", 120, [](std::mt19937& r, int k) { return star_with_collinear_runs(r, 4 + k % 30); }},
      {"skyline", 100, [](std::mt19937& r, int k) { return skyline(r, 3 + k % 60, 0.0f); }},
      {"jittered skyline", 100, [](std::mt19937& r, int k) { return skyline(r, 3 + k % 60, 0.05f); }},
      {"short edges", 120, [](std::mt19937& r, int k) { return star_with_short_edges(r, 5 + k % 60); }},
      {"offset star", 40, [](std::mt19937& r, int k) { return offset_star(r, 5 + k % 25); }},
      {"bumpy ellipse", 12, [](std::mt19937& r, int k) { return bumpy_ellipse(r, 200 + 150 * k); }},
  };
  const float tolerances[] = {0.001f, 0.01f, 0.1f, 0.6f};
  std::mt19937 rng(77);
  int compared = 0;
  for (const Family& f : families) {
    for (int k = 0; k < f.count; ++k) {
      auto built = SPolygon::try_new(f.make(rng, k));
      if (!built.ok()) continue;
      const SPolygon input = std::move(built).value();
      const float tol = tolerances[(k + rng() % 2) % 4];
      for (ShapeModifyMode mode : {ShapeModifyMode::Inflate, ShapeModifyMode::Deflate}) {
        SCOPED_TRACE(testing::Message() << f.name << " #" << k << " (" << input.vertices.size()
                                        << " vertices) tol " << tol << " mode "
                                        << static_cast<int>(mode));
        Points expected, actual;
        const auto expected_log = run_logged(input, mode, tol, true, expected);
        const auto actual_log = run_logged(input, mode, tol, false, actual);
        ASSERT_EQ(shape_prep_test::bits(actual), shape_prep_test::bits(expected));
        ASSERT_EQ(actual_log, expected_log);
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 1000);
}

}  // namespace
