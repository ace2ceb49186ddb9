/*
 * Builds the surrogate of a polygon in one pass. The convex hull is computed as points, mapped
 * back to vertex indices and summed into an area. Circles are then added one at a time, with every
 * earlier circle passed to the next search, until a coverage limit or a failed search ends the
 * loop. The fail-fast count is a prefix of that list, so the order of discovery matters.
 */
#include "beltra/geometry/fail_fast/sp_surrogate.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

#include "beltra/geometry/convex_hull.hpp"
#include "beltra/geometry/fail_fast/pole.hpp"
#include "beltra/geometry/primitives/simple_polygon.hpp"
#include "beltra/log/log.hpp"
#include "beltra/util/invariant.hpp"

namespace beltra {
namespace {

constexpr float kPi = 3.1415927f;

float circle_area(const Circle& c) { return c.radius * c.radius * kPi; }

// For each point, the index of the first vertex equal to it. Long outlines look the points up
// in the vertices sorted by coordinates (equal floats share a key: -0.0 counts as 0.0).
std::vector<std::size_t> first_indices_of(const std::vector<Point>& points,
                                          const std::vector<Point>& vertices) {
  std::vector<std::size_t> out;
  out.reserve(points.size());
  if (vertices.size() <= 32) {
    for (const Point& h : points) {
      const auto it = std::find(vertices.begin(), vertices.end(), h);
      BELTRA_INVARIANT(it != vertices.end(), "convex hull point {} is not a vertex", h.debug());
      out.push_back(static_cast<std::size_t>(it - vertices.begin()));
    }
    return out;
  }
  // Bit order is not numeric order for negative values, but sorting and searching need just one
  // consistent order.
  auto key = [](const Point& p) {
    return std::pair{std::bit_cast<std::uint32_t>(p.x + 0.0f), std::bit_cast<std::uint32_t>(p.y + 0.0f)};
  };
  std::vector<std::pair<std::pair<std::uint32_t, std::uint32_t>, std::size_t>> sorted;
  sorted.reserve(vertices.size());
  for (std::size_t i = 0; i < vertices.size(); ++i) sorted.push_back({key(vertices[i]), i});
  std::sort(sorted.begin(), sorted.end());
  for (const Point& h : points) {
    const auto k = key(h);
    // Equal keys are sorted by index, so searching with index 0 lands on the smallest one, as
    // std::find does above.
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), std::pair{k, std::size_t{0}});
    BELTRA_INVARIANT(it != sorted.end() && it->first == k && vertices[it->second] == h,
                     "convex hull point {} is not a vertex", h.debug());
    out.push_back(it->second);
  }
  return out;
}

}  // namespace

SPSurrogate generate_surrogate(const SPolygon& polygon, const SPSurrogateConfig& config) {
  const auto& vertices = polygon.vertices;
  const std::vector<Point> hull = convex_hull(vertices);
  std::vector<std::size_t> hull_indices = first_indices_of(hull, vertices);
  // Twice the signed area, positive for a counter-clockwise hull: (0,0), (1,0), (0,1) sums to 0 +
  // 1 + 0, hence area 0.5. The repeated end point makes the wrap-around edge zero-length, adding
  // nothing.
  float hull_sum = 0.0f;
  for (std::size_t k = 0; k < hull.size(); ++k) {
    const Point a = hull[k];
    const Point b = hull[k + 1 == hull.size() ? 0 : k + 1];
    hull_sum += (a.x - b.x) * (a.y + b.y);
  }

  std::vector<Circle> poles{polygon.pole_of_inaccessibility};
  float covered = circle_area(polygon.pole_of_inaccessibility);
  while (true) {
    const std::size_t k = poles.size();
    const float coverage = covered / polygon.area;
    std::optional<std::size_t> max_poles;
    // The smallest cap among the thresholds already passed applies: with caps 100 above 0.0, 20
    // above 0.75 and 10 above 0.9, coverage 0.8 gives 20. With no threshold passed there is no
    // cap.
    for (const auto& limit : config.pole_limits)
      if (limit.coverage_threshold < coverage)
        max_poles = std::min(max_poles.value_or(limit.max_poles), limit.max_poles);
    if (max_poles && k >= *max_poles) break;
    const auto pole = compute_pole(polygon, poles, 10);
    if (!pole) {
      LOG_DEBUG("beltra::geometry::fail_fast::pole", "[POLE] no further pole found after {}", k);
      break;
    }
    poles.push_back(*pole);
    BELTRA_INVARIANT(poles.size() < 1000,
                     "More than 1000 poles were generated, please check the SPSurrogateConfig");
    covered += circle_area(*pole);
  }

  // Ratio 0 selects no poles. Otherwise the shortest prefix reaching the target is taken, or all
  // poles if they fall short: target 50 with areas 30, 15, 10 gives 3.
  std::size_t n_ff = 0;
  if (config.fail_fast_pole_area_ratio != 0.0f) {
    const float target = config.fail_fast_pole_area_ratio * polygon.area;
    float sum = 0.0f;
    n_ff = poles.size();
    for (std::size_t i = 0; i < poles.size(); ++i) {
      sum += circle_area(poles[i]);
      if (sum >= target) {
        n_ff = i + 1;
        break;
      }
    }
  }

  SPSurrogate s;
  s.poles = std::move(poles);
  s.convex_hull_indices = std::move(hull_indices);
  s.config = config;
  s.n_fail_fast_poles = n_ff;
  s.convex_hull_area = 0.5f * hull_sum;
  s.hull_indices_reversed = false;
  return s;
}

}  // namespace beltra
