#include "beltra/geometry/convex_hull.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

namespace {

float plain_diameter_sq(std::span<const Point> hull) {
  float best = 0.0f;
  for (std::size_t i = 0; i < hull.size(); ++i) {
    for (std::size_t j = i + 1; j < hull.size(); ++j) {
      const float d = sq_distance(hull[i], hull[j]);
      BELTRA_INVARIANT(!std::isnan(d), "NaN distance between {} and {} in the diameter",
                       hull[i].debug(), hull[j].debug());
      best = std::max(best, d);
    }
  }
  return best;
}

// The largest float squared distance over all pairs of points, found by branch and bound over a
// tree of boxes of consecutive points (tight when neighbours lie close, as along a hull). A pair of boxes whose farthest corners are
// closer (with a margin far above the float rounding of sq_distance) than the best pair found so
// far holds no pair that could beat it, so the result equals the maximum over all pairs.
float farthest_pair_sq(std::span<const Point> hull) {
  constexpr std::size_t kLeaf = 16;
  struct Node {
    std::uint32_t lo, hi;          // hull points [lo, hi)
    std::int32_t left = -1, right = -1;
    double x_min = 0.0, y_min = 0.0, x_max = 0.0, y_max = 0.0;
  };
  std::vector<Node> nodes;
  nodes.reserve(2 * (hull.size() / kLeaf + 1) * 2);
  auto build = [&](auto&& self, std::uint32_t lo, std::uint32_t hi) -> std::int32_t {
    const auto id = static_cast<std::int32_t>(nodes.size());
    nodes.push_back({lo, hi});
    if (hi - lo > kLeaf) {
      const std::uint32_t mid = lo + (hi - lo) / 2;
      const std::int32_t l = self(self, lo, mid);
      const std::int32_t r = self(self, mid, hi);
      Node& n = nodes[static_cast<std::size_t>(id)];
      n.left = l;
      n.right = r;
      const Node& a = nodes[static_cast<std::size_t>(l)];
      const Node& b = nodes[static_cast<std::size_t>(r)];
      n.x_min = std::min(a.x_min, b.x_min);
      n.y_min = std::min(a.y_min, b.y_min);
      n.x_max = std::max(a.x_max, b.x_max);
      n.y_max = std::max(a.y_max, b.y_max);
    } else {
      Node& n = nodes[static_cast<std::size_t>(id)];
      n.x_min = n.x_max = hull[lo].x;
      n.y_min = n.y_max = hull[lo].y;
      for (std::uint32_t k = lo + 1; k < hi; ++k) {
        n.x_min = std::min<double>(n.x_min, hull[k].x);
        n.x_max = std::max<double>(n.x_max, hull[k].x);
        n.y_min = std::min<double>(n.y_min, hull[k].y);
        n.y_max = std::max<double>(n.y_max, hull[k].y);
      }
    }
    return id;
  };
  build(build, 0, static_cast<std::uint32_t>(hull.size()));

  // A first best pair from the extreme points in eight directions.
  std::size_t extreme[8] = {};
  auto key = [](const Point& p, int d) {
    switch (d) {
      case 0: return static_cast<double>(p.x);
      case 1: return static_cast<double>(p.y);
      case 2: return static_cast<double>(p.x) + p.y;
      default: return static_cast<double>(p.x) - p.y;
    }
  };
  for (std::size_t k = 1; k < hull.size(); ++k)
    for (int d = 0; d < 4; ++d) {
      if (key(hull[k], d) < key(hull[extreme[2 * d]], d)) extreme[2 * d] = k;
      if (key(hull[k], d) > key(hull[extreme[2 * d + 1]], d)) extreme[2 * d + 1] = k;
    }
  float best = 0.0f;
  for (int d = 0; d < 4; ++d)
    best = std::max(best, sq_distance(hull[extreme[2 * d]], hull[extreme[2 * d + 1]]));

  auto bound = [&](const Node& a, const Node& b) {
    const double dx = std::max(a.x_max - b.x_min, b.x_max - a.x_min);
    const double dy = std::max(a.y_max - b.y_min, b.y_max - a.y_min);
    return (dx * dx + dy * dy) * (1.0 + 1e-6);
  };
  struct Pair {
    std::int32_t a, b;
    double bound;
  };
  std::vector<Pair> stack{{0, 0, bound(nodes[0], nodes[0])}};
  while (!stack.empty()) {
    const Pair top = stack.back();
    stack.pop_back();
    if (top.bound < best) continue;
    const Node& a = nodes[static_cast<std::size_t>(top.a)];
    const Node& b = nodes[static_cast<std::size_t>(top.b)];
    if (a.left < 0 && b.left < 0) {
      for (std::uint32_t i = a.lo; i < a.hi; ++i)
        for (std::uint32_t j = top.a == top.b ? i + 1 : b.lo; j < b.hi; ++j)
          best = std::max(best, sq_distance(hull[i], hull[j]));
      continue;
    }
    Pair parts[3];
    int count = 0;
    if (top.a == top.b) {
      parts[count++] = {a.left, a.left, 0.0};
      parts[count++] = {a.left, a.right, 0.0};
      parts[count++] = {a.right, a.right, 0.0};
    } else if (b.left < 0 || (a.left >= 0 && a.hi - a.lo >= b.hi - b.lo)) {
      parts[count++] = {a.left, top.b, 0.0};
      parts[count++] = {a.right, top.b, 0.0};
    } else {
      parts[count++] = {top.a, b.left, 0.0};
      parts[count++] = {top.a, b.right, 0.0};
    }
    for (int k = 0; k < count; ++k)
      parts[k].bound = bound(nodes[static_cast<std::size_t>(parts[k].a)],
                             nodes[static_cast<std::size_t>(parts[k].b)]);
    // The most promising part last, so that it is taken first.
    std::sort(parts, parts + count, [](const Pair& x, const Pair& y) { return x.bound < y.bound; });
    for (int k = 0; k < count; ++k)
      if (!(parts[k].bound < best)) stack.push_back(parts[k]);
  }
  return best;
}

}  // namespace

float max_sq_distance(std::span<const Point> points) {
  // Few points, and coordinates that are not finite, take the plain nested loop over all pairs
  // (float squared distances, like the bounded search). With finite coordinates a float squared
  // distance is never NaN, and one that overflows to infinity is a best pair the search keeps:
  // its bounds, in double, stay finite and no larger pair exists, so every other pair is pruned.
  constexpr std::size_t kPlain = 64;
  bool finite = points.size() > kPlain;
  for (std::size_t k = 0; finite && k < points.size(); ++k)
    finite = std::isfinite(points[k].x) && std::isfinite(points[k].y);
  return finite ? farthest_pair_sq(points) : plain_diameter_sq(points);
}

float polygon_diameter(std::span<const Point> points) {
  return std::sqrt(max_sq_distance(convex_hull({points.begin(), points.end()})));
}

}  // namespace beltra
