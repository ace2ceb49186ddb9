// Robustness sweep of the import and the constructive placement with random degenerate
// polygons: collinear, zero-area, self-crossing, near-duplicate, sliver, huge and tiny ones. Each
// is refused with a geometry error or packed, with a companion item, into a layout that the
// engine finds free of collisions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "beltra/io/ext_records.hpp"
#include "beltra/io/import.hpp"
#include "orvik/optimizer/lbf.hpp"
#include "orvik/quantify/tracker.hpp"
#include "orvik/util/xoshiro.hpp"
#include "tests/orvik/optimizer/separation_fixtures.hpp"

namespace orvik {
namespace {

struct P {
  double x, y;
};

class Gen {
 public:
  explicit Gen(std::uint64_t seed) : rng_(Xoshiro256pp::seed_from_u64(seed)) {}
  double uniform(double lo, double hi) { return lo + (hi - lo) * rng_.next_f64(); }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(rng_.below(n)); }
  double log_uniform(double lo, double hi) { return std::exp(uniform(std::log(lo), std::log(hi))); }

  // A simple polygon: `n` vertices at increasing angles around the origin, random radii.
  std::vector<P> star(std::size_t n, double spike = 0.7) {
    std::vector<double> angles;
    for (std::size_t k = 0; k < n; ++k) angles.push_back(uniform(0, 2 * M_PI));
    std::sort(angles.begin(), angles.end());
    std::vector<P> pts;
    for (double a : angles) {
      const double r = uniform(1 - spike, 1);
      pts.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return pts;
  }

 private:
  Xoshiro256pp rng_;
};

struct Case {
  std::string kind;
  std::vector<P> points;
};

Case degenerate_polygon(Gen& g) {
  switch (g.below(12)) {
    case 0: {  // collinear, in random order
      const std::size_t n = 2 + g.below(6);
      const double dx = g.uniform(-1, 1), dy = g.uniform(-1, 1);
      std::vector<P> pts;
      for (std::size_t k = 0; k < n; ++k) {
        const double t = g.uniform(-5, 5);
        pts.push_back({t * dx, t * dy});
      }
      return {"collinear", pts};
    }
    case 1: {  // zero area: a path walked out and back
      std::vector<P> out = g.star(2 + g.below(4));
      std::vector<P> pts = out;
      for (std::size_t k = out.size() - 1; k-- > 1;) pts.push_back(out[k]);
      return {"out and back", pts};
    }
    case 2: {  // self-crossing: a star's vertices shuffled, or a bow tie
      std::vector<P> pts = g.star(4 + g.below(8));
      if (g.below(3) == 0) return {"bow tie", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}};
      for (std::size_t k = pts.size(); k > 1; --k) std::swap(pts[k - 1], pts[g.below(k)]);
      return {"shuffled", pts};
    }
    case 3: {  // a spike of zero width: a vertex repeated after an excursion
      std::vector<P> pts = g.star(5 + g.below(6), 0.3);
      const std::size_t at = g.below(pts.size());
      const P tip{pts[at].x * 3, pts[at].y * 3};
      pts.insert(pts.begin() + at + 1, {tip, pts[at]});
      return {"zero-width spike", pts};
    }
    case 4: {  // exact or near duplicate vertices
      std::vector<P> pts = g.star(4 + g.below(10));
      const std::size_t at = g.below(pts.size());
      const double eps = g.below(2) ? 0.0 : g.log_uniform(1e-9, 1e-3);
      pts.insert(pts.begin() + at + 1, P{pts[at].x + eps, pts[at].y - eps});
      if (g.below(2)) pts.push_back(pts.front());  // closed ring as well
      return {"duplicates", pts};
    }
    case 5: {  // nearly collinear vertices along an edge
      std::vector<P> pts = {{0, 0}, {4, 0}, {4, 2}};
      const std::size_t n = 1 + g.below(6);
      for (std::size_t k = 0; k < n; ++k) {
        const double t = 4 - 4.0 * (k + 1) / (n + 1);
        pts.push_back({t, 2 * t / 4 + g.uniform(-1, 1) * g.log_uniform(1e-9, 1e-3)});
      }
      return {"nearly collinear", pts};
    }
    case 6: {  // sliver: a triangle or quadrilateral far thinner than long (thinner ones take
               // seconds in the pole search)
      const double thin = g.log_uniform(1e-4, 1e-1);
      if (g.below(2)) return {"sliver triangle", {{0, 0}, {3, 0}, {1.5, thin}}};
      return {"sliver quad", {{0, 0}, {3, thin}, {6, 0}, {3, 2 * thin}}};
    }
    case 7: {  // huge: a polygon scaled far up, up to overflowing the float range
      std::vector<P> pts = g.star(3 + g.below(10));
      const double s = g.log_uniform(1e6, 1e39);
      for (P& p : pts) p = {p.x * s, p.y * s};
      return {fmt::format("huge x{:.1e}", s), pts};
    }
    case 8: {  // tiny: scaled far down, into the subnormal floats
      std::vector<P> pts = g.star(3 + g.below(10));
      const double s = g.log_uniform(1e-45, 1e-4);
      for (P& p : pts) p = {p.x * s, p.y * s};
      return {fmt::format("tiny x{:.1e}", s), pts};
    }
    case 9: {  // far from the origin: float spacing near the size of the polygon
      std::vector<P> pts = g.star(3 + g.below(8));
      const double off = g.log_uniform(1e4, 1e9);
      for (P& p : pts) p = {p.x + off, p.y - off};
      return {fmt::format("far off {:.1e}", off), pts};
    }
    case 10: {  // clockwise, needle-sharp or with many vertices: valid but awkward
      std::vector<P> pts = g.star(3 + g.below(60), g.uniform(0, 0.99));
      if (g.below(2)) std::reverse(pts.begin(), pts.end());
      return {"awkward", pts};
    }
    default: {  // too few points
      std::vector<P> pts = g.star(3);
      pts.resize(g.below(3));
      return {"too few points", pts};
    }
  }
}

// Messages of the geometry and the shape preparation.
bool is_geometry_error(const std::string& m) {
  const char* const prefixes[] = {"simple polygon ", "no pole found", "invalid shape after closing concavity",
                                  "offset failed", "Offset resulted in an empty polygon", "degenerate edge"};
  return std::any_of(std::begin(prefixes), std::end(prefixes), [&](const char* p) { return m.rfind(p, 0) == 0; });
}

// The polygon (demand 2) beside a rectangle (demand 2) of about its size, on a strip three
// times as high as the polygon; half the cases with a separation.
beltra::ExtSPInstance instance_of(const Case& c, Gen& g) {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (const P& p : c.points) {
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  double size = std::max({x1 - x0, y1 - y0, 1e-30});
  size = std::min(size, 1e37);  // the strip stays finite even where the polygon is not
  beltra::ExtSPInstance inst;
  inst.name = "degenerate";
  inst.strip_height = static_cast<float>(3 * size);
  inst.min_item_separation = g.below(2) ? 0.0f : static_cast<float>(0.05 * size);
  beltra::ExtItem poly;
  poly.base.id = 1;
  poly.demand = 2;
  poly.base.orientation.rotation.value =
      g.below(2) ? beltra::ExtRotation::Variant{beltra::ExtDiscreteRotation{{0, 90, 180, 270}}}
                 : beltra::ExtRotation::Variant{beltra::ExtContinuousRotation{}};
  beltra::ExtSimplePolygon sp;
  for (const P& p : c.points) sp.points.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
  poly.base.shape.value = sp;
  beltra::ExtItem rect;
  rect.base.id = 2;
  rect.demand = 2;
  rect.base.orientation.rotation.value = beltra::ExtDiscreteRotation{{0, 90}};
  rect.base.shape.value = beltra::ExtRectangle{0, 0, static_cast<float>(size), static_cast<float>(size / 2)};
  inst.items = {poly, rect};
  return inst;
}

std::string describe(const Case& c) {
  std::string s = c.kind + ":";
  for (const P& p : c.points) s += fmt::format(" ({}, {})", static_cast<float>(p.x), static_cast<float>(p.y));
  return s;
}

TEST(DegeneratePolygonSweep, RefusedWithGeometryErrorOrPackedFeasibly) {
  Gen g(20240607);
  const bool trace = std::getenv("ORVIK_SWEEP_TRACE") != nullptr;
  std::size_t refused = 0, packed = 0;
  constexpr std::size_t k_cases = 300;
  for (std::size_t k = 0; k < k_cases; ++k) {
    const Case c = degenerate_polygon(g);
    const beltra::ExtSPInstance ext = instance_of(c, g);
    const std::string what = fmt::format("case {} {} separation {}", k, describe(c), ext.min_item_separation);
    if (trace) std::fprintf(stderr, "%s\n", what.c_str());

    beltra::Result<beltra::Instance> instance = beltra::import_instance(ext);
    if (!instance.ok()) {
      EXPECT_TRUE(is_geometry_error(instance.error().message())) << what << ": " << instance.error().report();
      ++refused;
      continue;
    }
    // A strip too large for the float measures of its outline is refused like the polygon.
    beltra::Result<LBFBuilder> builder = LBFBuilder::create(std::move(instance).value(), Xoshiro256pp::seed_from_u64(k));
    if (!builder.ok()) {
      EXPECT_TRUE(is_geometry_error(builder.error().message())) << what << ": " << builder.error().report();
      ++refused;
      continue;
    }
    beltra::Result<LBFBuilder> built = std::move(builder).value().construct();
    ASSERT_TRUE(built.ok()) << what << ": " << built.error().report();
    const beltra::Problem& problem = built->problem();
    EXPECT_TRUE(test::all_placed(problem)) << what;
    EXPECT_EQ(CollisionTracker(problem.layout()).get_total_loss(), 0.0f) << what;
    EXPECT_TRUE(test::feasible_by_engine(problem.save())) << what;
    EXPECT_TRUE(std::isfinite(problem.strip_width()) && problem.strip_width() > 0) << what << " width "
                                                                                   << problem.strip_width();
    ++packed;
  }
  // Both outcomes occur often enough for the sweep to mean something.
  EXPECT_GT(refused, k_cases / 5);
  EXPECT_GT(packed, k_cases / 5);
  std::printf("%zu polygons: %zu refused, %zu packed\n", k_cases, refused, packed);
}

}  // namespace
}  // namespace orvik
