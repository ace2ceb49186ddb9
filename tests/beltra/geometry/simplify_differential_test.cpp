// The incremental simplification against the plain one on tables of random polygons: the same
// vertices bit for bit and the same log lines, in both modes. The first table covers the common
// shapes, the second the cases where the incremental spacing check and crossing scan decide.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "beltra/geometry/convex_hull.hpp"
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

// A star with a few edges 1 to 1.5 times 1e-5 x 20 long, 20 bounding the diameter: they never
// come below 1e-5 x the diameter, so the spacing check always passes, but often only by the
// bound from the farthest vertex pair, the bounding box's diagonal being too long to tell.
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

// A convex polygon with n corners at random angles on an ellipse with semi-axes rx and ry,
// turned by `turn` radians.
Points convex_ellipse(std::mt19937& rng, std::size_t n, float rx, float ry, float turn) {
  std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
  std::vector<float> angles(n);
  for (float& a : angles) a = angle(rng);
  std::sort(angles.begin(), angles.end());
  const float c = std::cos(turn), s = std::sin(turn);
  Points p;
  for (float a : angles) {
    const float x = rx * std::cos(a), y = ry * std::sin(a);
    p.push_back({c * x - s * y, s * x + c * y});
  }
  return p;
}

// Narrow V-shaped notches cut into some edges of a convex outline and narrow V-shaped spikes
// raised on others, each opening 0.6 to 1.6 times 1e-5 x the outline's diameter wide. Removing a
// V's tip (the cheapest change: a notch in Inflate mode, a spike in Deflate mode) leaves its
// opening as an edge, so the spacing check decides on both sides of its bound; removing a spike
// that spans the diameter shrinks it.
Points with_notches_and_spikes(std::mt19937& rng, const Points& convex, float spike_share) {
  const float d = beltra::polygon_diameter(convex);
  Point centre{0, 0};
  for (const Point& q : convex) centre = centre + q * (1.0f / static_cast<float>(convex.size()));
  std::uniform_real_distribution<float> unit(0.0f, 1.0f), opening(0.6f, 1.6f), where(0.3f, 0.7f),
      depth(0.05f, 0.6f);
  Points p;
  for (std::size_t k = 0; k < convex.size(); ++k) {
    const Point a = convex[k], b = convex[(k + 1) % convex.size()];
    p.push_back(a);
    if (rng() % 3 == 0) continue;
    const float len = beltra::distance(a, b);
    const Point u = (b - a) * (1.0f / len);
    const Point m = a + (b - a) * where(rng);
    const Point half = u * (0.5f * opening(rng) * 1e-5f * d);
    const Point tip = unit(rng) < spike_share ? m + Point{u.y, -u.x} * (len * depth(rng))
                                              : m + (centre - m) * depth(rng);
    p.push_back(m - half);
    p.push_back(tip);
    p.push_back(m + half);
  }
  return p;
}

// A box with all four corners cut off, the top right and bottom left ones only a little, and
// short upright sticks on its top and bottom sides. The diameter runs between the two slightly
// cut corners, and restoring either of them (a ConvexConvex change in Inflate mode) grows it; the
// sticks' flat ends are 1e-5 x a diameter long that lies between the input's and a little past
// the one with both corners restored, so the spacing check lets some restorations through and
// stops others. A stick's sides are exactly parallel, so Inflate mode has no cheap change that
// removes its end.
Points chamfered_box_with_sticks(std::mt19937& rng) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const float w = 8.0f + 12.0f * unit(rng), h = 3.0f + 7.0f * unit(rng);
  const float side = std::min(w, h);
  const float cut_tr = (0.02f + 0.25f * unit(rng)) * side;
  const float cut_bl = (0.02f + 0.25f * unit(rng)) * side;
  const float cut_tl = (0.35f + 0.3f * unit(rng)) * side;
  const float cut_br = (0.35f + 0.3f * unit(rng)) * side;
  struct Stick {
    float x, height, end;  // end: where between the two diameters its length lies
  };
  auto sticks = [&](int count, float from, float to) {
    std::vector<Stick> out;
    for (int i = 0; i < count; ++i) {
      const float x = from + (to - from) * (static_cast<float>(i) + 0.2f + 0.6f * unit(rng)) /
                                 static_cast<float>(count);
      out.push_back({x, h * (0.02f + 0.1f * unit(rng)), 1.1f * unit(rng)});
    }
    return out;
  };
  const std::vector<Stick> bottom = sticks(1 + static_cast<int>(rng() % 2), cut_bl, w - cut_br);
  const std::vector<Stick> top = sticks(1 + static_cast<int>(rng() % 3), cut_tl, w - cut_tr);
  // The outline with stick ends 1e-5 x (d0 + end x (d1 - d0)) long.
  auto outline = [&](float d0, float d1, bool restored) {
    auto end_of = [&](const Stick& s) { return s.x + 1e-5f * (d0 + s.end * (d1 - d0)); };
    Points p;
    if (restored) p.push_back({0, 0});
    else p.insert(p.end(), {{0, cut_bl}, {cut_bl, 0}});
    for (const Stick& s : bottom)
      p.insert(p.end(), {{s.x, 0}, {s.x, -s.height}, {end_of(s), -s.height}, {end_of(s), 0}});
    p.insert(p.end(), {{w - cut_br, 0}, {w, cut_br}});
    if (restored) p.push_back({w, h});
    else p.insert(p.end(), {{w, h - cut_tr}, {w - cut_tr, h}});
    for (std::size_t i = top.size(); i-- > 0;) {
      const Stick& s = top[i];
      p.insert(p.end(),
               {{end_of(s), h}, {end_of(s), h + s.height}, {s.x, h + s.height}, {s.x, h}});
    }
    p.insert(p.end(), {{cut_tl, h}, {0, h - cut_tl}});
    return p;
  };
  const float d0 = beltra::polygon_diameter(outline(0.0f, 0.0f, false));
  const float d1 = beltra::polygon_diameter(outline(0.0f, 0.0f, true));
  return outline(d0, d1, false);
}

// A box whose top right corner is cut off, with a hook rising from its top side whose finger
// reaches down into the cut-off triangle. Restoring the corner (a ConvexConvex change in Inflate
// mode) would run the new edge along the top side through the finger, while the new edge along
// the right side stays clear; mirrored across the diagonal, it is the other way round.
Points hooked_corner(std::mt19937& rng, bool mirrored) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const float w = 6.0f + 6.0f * unit(rng), h = 4.0f + 6.0f * unit(rng);
  const float cut = (0.1f + 0.3f * unit(rng)) * std::min(w, h);
  const float x1 = w - cut * (0.3f + 0.4f * unit(rng));
  const float x2 = x1 + (w - x1) * (0.1f + 0.6f * unit(rng));
  const float tip = h - (x1 - (w - cut)) * (0.2f + 0.6f * unit(rng));
  const float post_right = (w - cut) * (0.3f + 0.5f * unit(rng));
  const float post_left = post_right * (0.3f + 0.5f * unit(rng));
  const float gap = 0.3f + 1.7f * unit(rng), arm = 0.3f + 1.2f * unit(rng);
  Points p{{0, 0}};
  // Bumps under the bottom side, some of them flat (collinear vertices).
  for (int i = 0, n = static_cast<int>(rng() % 4); i < n; ++i)
    p.push_back({w * (static_cast<float>(i) + 0.5f) / static_cast<float>(n),
                 rng() % 2 ? 0.0f : -0.3f * unit(rng)});
  p.insert(p.end(), {{w, 0}, {w, h - cut}, {w - cut, h}, {post_right, h}, {post_right, h + gap},
                     {x1, h + gap}, {x1, tip}, {x2, tip}, {x2, h + gap + arm},
                     {post_left, h + gap + arm}, {post_left, h}, {0, h}});
  if (mirrored)
    for (Point& q : p) q = {q.y, q.x};
  return p;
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

// Both simplifications of `input` in both modes: the same vertices bit for bit and the same log
// lines. `label` names the case in a failure.
void expect_same_as_plain(const SPolygon& input, float tol, const std::string& label) {
  for (ShapeModifyMode mode : {ShapeModifyMode::Inflate, ShapeModifyMode::Deflate}) {
    SCOPED_TRACE(testing::Message() << label << " (" << input.vertices.size() << " vertices) tol "
                                    << tol << " mode " << static_cast<int>(mode));
    Points expected, actual;
    const auto expected_log = run_logged(input, mode, tol, true, expected);
    const auto actual_log = run_logged(input, mode, tol, false, actual);
    ASSERT_EQ(shape_prep_test::bits(actual), shape_prep_test::bits(expected));
    ASSERT_EQ(actual_log, expected_log);
  }
}

struct Family {
  const char* name;
  int count;
  Points (*make)(std::mt19937&, int);
};

const float kTolerances[] = {0.001f, 0.01f, 0.1f, 0.6f};

TEST(SimplifyDifferential, SameVerticesAndLogLinesAsThePlainAlgorithm) {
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
  std::mt19937 rng(77);
  int compared = 0;
  for (const Family& f : families) {
    for (int k = 0; k < f.count; ++k) {
      auto built = SPolygon::try_new(f.make(rng, k));
      if (!built.ok()) continue;
      const float tol = kTolerances[(k + rng() % 2) % 4];
      expect_same_as_plain(built.value(), tol, fmt::format("{} #{}", f.name, k));
      if (HasFatalFailure()) return;
      compared += 2;
    }
  }
  EXPECT_GT(compared, 1000);
}

// Families in which the spacing check rejects changes and asks for the exact diameter, its
// bounds decide close to where they stop holding, and each new edge of a ConvexConvex change
// alone crosses the boundary. Every fourth outline is moved far from the origin (and grown, so
// that its narrow features stay a few dozen float steps wide there), every fourth shrunk to
// 1e-12 and every fourth grown to 1e12.
TEST(SimplifyDifferential, SameResultWhereSpacingAndCrossingsDecide) {
  const Family families[] = {
      {"narrow notches and spikes", 80, [](std::mt19937& r, int k) {
         std::uniform_real_distribution<float> unit(0.0f, 1.0f);
         const float ry = 10.0f * (0.4f + 0.6f * unit(r));
         const float turn = 6.0f * unit(r);
         return with_notches_and_spikes(r, convex_ellipse(r, 5 + k % 24, 10.0f, ry, turn), 0.5f);
       }},
      // The x extent is close to the diameter, which shrinks as Deflate mode removes spikes.
      {"elongated with notches and spikes", 80, [](std::mt19937& r, int k) {
         std::uniform_real_distribution<float> unit(0.0f, 1.0f);
         const float ry = 10.0f * (0.1f + 0.3f * unit(r));
         return with_notches_and_spikes(r, convex_ellipse(r, 5 + k % 24, 10.0f, ry, 0.0f), 0.7f);
       }},
      {"chamfered box with sticks", 80,
       [](std::mt19937& r, int) { return chamfered_box_with_sticks(r); }},
      {"hooked corner", 80,
       [](std::mt19937& r, int k) { return hooked_corner(r, k / 4 % 2 == 1); }},
  };
  struct Placement {
    float scale;
    Point shift;
  };
  const Placement placements[] = {
      {1.0f, {0, 0}}, {200.0f, {2e4f, -2e4f}}, {1e-12f, {0, 0}}, {1e12f, {0, 0}}};
  std::mt19937 rng(78);
  int compared = 0;
  for (const Family& f : families) {
    for (int k = 0; k < f.count; ++k) {
      const Placement& at = placements[k % 4];
      Points placed = f.make(rng, k);
      for (Point& q : placed) q = q * at.scale + at.shift;
      auto built = SPolygon::try_new(std::move(placed));
      if (!built.ok()) continue;
      const float tol = kTolerances[(k / 4 + rng() % 2) % 4];
      expect_same_as_plain(built.value(), tol,
                           fmt::format("{} #{} scaled by {} shifted by {}", f.name, k, at.scale,
                                       at.shift.debug()));
      if (HasFatalFailure()) return;
      compared += 2;
    }
  }
  EXPECT_GT(compared, 500);
}

}  // namespace
