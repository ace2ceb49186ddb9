/*
 * Thins a vertex list before polygon validation. The tolerance is a fixed fraction of the
 * outline's diameter, so it scales with the shape. A forward pass compares each point with the
 * last kept one, then a closing pass compares the end of the list with its start, because the
 * outline is a closed ring. The report holds one record per dropped vertex, with input indices.
 */
#include "beltra/geometry/near_duplicates.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "beltra/geometry/convex_hull.hpp"
#include "beltra/geometry/float_form.hpp"

namespace beltra {

DuplicateRemovalReport eliminate_near_duplicates(std::vector<Point>& points) {
  DuplicateRemovalReport report;
  const float eps = 1e-5f * polygon_diameter(points);
  report.eps = eps;
  std::vector<std::pair<std::size_t, Point>> kept;
  kept.reserve(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Point p = points[i];
    // Comparing with the last kept vertex stops drift: at 0, 0.6 eps and 1.2 eps along a line, the
    // second goes and the third stays. With eps 0 nothing is removed, not even equal points.
    if (!kept.empty() && sq_distance(p, kept.back().second) < eps * eps) {
      report.removed.push_back(
          {i, p, kept.back().first, kept.back().second, distance(p, kept.back().second)});
    } else {
      kept.emplace_back(i, p);
    }
  }
  // Dropping the last vertex may expose another one close to the first, hence the loop; the first
  // vertex always stays.
  while (kept.size() >= 2 && distance(kept.back().second, kept.front().second) < eps) {
    const auto [i, p] = kept.back();
    report.removed.push_back(
        {i, p, kept.front().first, kept.front().second, distance(p, kept.front().second)});
    kept.pop_back();
  }
  // The closing pass records from back to front, so removals 3, 9, 8 become 3, 8, 9.
  std::stable_sort(report.removed.begin(), report.removed.end(),
                   [](const auto& a, const auto& b) { return a.removed_index < b.removed_index; });
  points.clear();
  for (const auto& [i, p] : kept) points.push_back(p);
  return report;
}

std::string DuplicateRemovalReport::display() const {
  const std::size_t n = removed.size();
  std::string out = fmt::format("removed {} {} closer than {} ({} times the diameter) to the previous "
                                "kept vertex: ",
                                n, n == 1 ? "vertex" : "vertices", debug_float(eps),
                                debug_float(1e-5f));
  for (std::size_t k = 0; k < n && k < 10; ++k) {
    const Record& r = removed[k];
    if (k > 0) out += ", ";
    out += fmt::format("vertex {} [{}, {}] is {} from vertex {} [{}, {}]", r.removed_index,
                       debug_float(r.removed_point.x), debug_float(r.removed_point.y),
                       debug_float(r.distance), r.kept_index, debug_float(r.kept_point.x),
                       debug_float(r.kept_point.y));
  }
  if (n > 10) out += fmt::format(" and {} more", n - 10);
  return out;
}

std::string debug_points(std::span<const Point> points) {
  std::string out = "[";
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i > 0) out += ", ";
    out += points[i].debug();
  }
  return out + "]";
}

}  // namespace beltra
