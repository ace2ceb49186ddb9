#include "beltra/geometry/convex_hull.hpp"

#include <algorithm>
#include <cmath>

#include "beltra/util/invariant.hpp"

namespace beltra {
namespace {

// Ascending by x, ties by y; NaN sorts last so that the order stays strict and weak.
bool before(float a, float b) {
  if (std::isnan(a)) return false;
  return std::isnan(b) || a < b;
}
bool point_before(const Point& a, const Point& b) {
  if (before(a.x, b.x)) return true;
  if (before(b.x, a.x)) return false;
  return before(a.y, b.y);
}

void sort_points(std::vector<Point>& pts) {
  if (pts.size() <= 20) {
    for (std::size_t i = 1; i < pts.size(); ++i) {
      const Point p = pts[i];
      std::size_t j = i;
      for (; j > 0 && point_before(p, pts[j - 1]); --j) pts[j] = pts[j - 1];
      pts[j] = p;
    }
  } else {
    std::stable_sort(pts.begin(), pts.end(), point_before);
  }
}

template <class It>
void chain(It first, It last, std::vector<Point>& out) {
  for (It it = first; it != last; ++it) {
    const Point p = *it;
    // A NaN cross product ends the removal (the comparison fails).
    while (out.size() >= 2 &&
           cross(out[out.size() - 1] - out[out.size() - 2], p - out[out.size() - 2]) <= 0.0f)
      out.pop_back();
    out.push_back(p);
  }
}

}  // namespace

std::vector<Point> convex_hull(std::vector<Point> points) {
  if (points.empty()) return {};
  sort_points(points);
  std::vector<Point> lower;
  chain(points.begin(), points.end(), lower);
  std::vector<Point> upper;
  chain(points.rbegin(), points.rend(), upper);
  lower.pop_back();
  lower.insert(lower.end(), upper.begin(), upper.end());
  return lower;
}

float polygon_diameter(std::span<const Point> points) {
  const std::vector<Point> hull = convex_hull({points.begin(), points.end()});
  float best = 0.0f;
  for (std::size_t i = 0; i < hull.size(); ++i) {
    for (std::size_t j = i + 1; j < hull.size(); ++j) {
      const float d = sq_distance(hull[i], hull[j]);
      BELTRA_INVARIANT(!std::isnan(d), "NaN distance between {} and {} in the diameter",
                       hull[i].debug(), hull[j].debug());
      best = std::max(best, d);
    }
  }
  return std::sqrt(best);
}

}  // namespace beltra
