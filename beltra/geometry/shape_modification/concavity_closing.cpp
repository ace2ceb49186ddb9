#include "beltra/geometry/shape_modification/concavity_closing.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <optional>
#include <vector>

#include "beltra/geometry/float_form.hpp"
#include "beltra/geometry/primitives/edge.hpp"
#include "beltra/geometry/shape_modification/edge_box_tree.hpp"
#include "beltra/log/log.hpp"
#include "beltra/util/invariant.hpp"

namespace beltra {
namespace {

constexpr const char* kTarget = "beltra::geometry::shape_modification";

struct Bridge {
  std::size_t i, j;
  std::size_t eliminated;
};

// Signed area enclosed by the stretch p[i], p[i+1], ..., p[j] (forward, wrapping) and the bridge
// back from p[j] to p[i]; counter-clockwise positive.
float stretch_area(const std::vector<Point>& p, std::size_t i, std::size_t j) {
  const std::size_t n = p.size();
  float s = 0.0f;
  for (std::size_t k = i; k != j; k = k + 1 == n ? 0 : k + 1) {
    const Point e = p[k];
    const Point f = p[k + 1 == n ? 0 : k + 1];
    s += (e.x - f.x) * (e.y + f.y);
  }
  const Point first = p[i];
  const Point last = p[j];
  s += (last.x - first.x) * (first.y + last.y);
  return 0.5f * s;
}

// The bridge the full scan of every ordered pair (i ascending, then j ascending) would keep: the
// accepted one eliminating the most vertices, the earliest in scan order among equals. Only pairs
// whose ends lie close enough in x to pass the length bound are listed (the x-distance margin is
// far above the float rounding of the shrunk length); they are tried by eliminated count, most
// first, then in scan order, and the first accepted one is that bridge. The tests of a pair are
// independent of each other, so the cheap ones (length, stretch area, crossing scan through a
// box tree of the edges) run before the two point-in-polygon tests.
std::optional<Bridge> best_bridge(const SPolygon& poly, ShapeModifyMode mode, float rb, float ra) {
  const std::vector<Point>& p = poly.vertices;
  const std::size_t n = p.size();
  const float l_max = rb * poly.diameter;
  const float l_min = poly.diameter * 1e-5f;
  const float a_max = poly.area * ra;
  // Shrinking the bridge about its midpoint to 0.9999 of its length keeps its ends off the edges
  // meeting at p[i] and p[j].
  const float shrink_factor = 1.0f - 0.9999f;

  double reach = 0.0;
  for (const Point& q : p) reach = std::max({reach, std::fabs(double{q.x}), std::fabs(double{q.y})});
  const double window = (double{l_max} * (1.0 + 1e-5) + 1e-5 * reach) / 0.9998;

  std::vector<std::uint32_t> by_x(n);
  for (std::uint32_t k = 0; k < n; ++k) by_x[k] = k;
  std::sort(by_x.begin(), by_x.end(), [&](std::uint32_t a, std::uint32_t b) {
    return p[a].x < p[b].x || (p[a].x == p[b].x && a < b);
  });
  // The stretch areas in double from prefix sums of the float terms, with a bound of the float
  // summation's error: pairs whose area is certainly on the wrong side or too large are rejected
  // without summing their stretch.
  std::vector<double> sum(2 * n + 1, 0.0), magnitude(2 * n + 1, 0.0);
  for (std::size_t k = 0; k < 2 * n; ++k) {
    const Point e = p[k % n];
    const Point f = p[(k + 1) % n];
    const double t = (e.x - f.x) * (e.y + f.y);
    sum[k + 1] = sum[k] + t;
    magnitude[k + 1] = magnitude[k] + std::fabs(t);
  }
  // Error bounds: the float sum of m terms lies within gamma(m) x (sum of |terms|) of their exact
  // sum, gamma(m) = m u / (1 - m u) with u the float rounding unit; the double prefix sums add at
  // most 4n x 2^-53 x the sum of all |terms|.
  constexpr double kUnit = 0x1p-24;
  const double prefix_error = 4.0 * static_cast<double>(n) * 0x1p-53 * magnitude[2 * n];
  auto surely_rejected = [&](std::size_t i, std::size_t j) {
    const std::size_t end = j > i ? j : j + n;  // the stretch's terms are k = i .. end - 1
    const double mu = static_cast<double>(end - i + 2) * kUnit;
    if (mu >= 0.5) return false;
    const Point first = p[i];
    const Point last = p[j];
    const double closing = (last.x - first.x) * (first.y + last.y);
    const double a = 0.5 * (sum[end] - sum[i] + closing);
    const double error =
        0.5 * ((magnitude[end] - magnitude[i] + std::fabs(closing)) * (mu / (1.0 - mu)) * 1.01 +
               prefix_error) +
        1e-40;  // float rounding near zero (subnormals)
    if (mode == ShapeModifyMode::Inflate ? a - error >= 0.0 : a + error <= 0.0) return true;
    return std::fabs(a) - error > double{a_max};
  };

  auto shrunk_bridge = [&](std::size_t i, std::size_t j) {
    const Point w = p[j] - p[i];
    const Point h = w * shrink_factor * 0.5f;
    return Edge{p[i] + h, p[j] - h};
  };
  std::vector<Bridge> listed;
  for (std::size_t u = 0; u < n; ++u) {
    for (std::size_t w = u + 1; w < n; ++w) {
      const std::uint32_t a = by_x[u], b = by_x[w];
      if (double{p[b].x} - double{p[a].x} > window) break;
      if (std::fabs(double{p[b].y} - double{p[a].y}) > window) continue;
      for (const auto& [i, j] : {std::pair{a, b}, std::pair{b, a}}) {
        if (j == (i + 1) % n || i == (j + 1) % n) continue;
        BELTRA_INVARIANT(p[i] != p[j], "invalid edge in string candidate");
        const Edge shrunk = shrunk_bridge(i, j);
        const float len = distance(shrunk.start, shrunk.end);
        if (len > l_max || len < l_min || surely_rejected(i, j)) continue;
        listed.push_back({i, j, j > i ? j - i - 1 : j + n - i - 1});
      }
    }
  }
  // Taken from a heap in the order tried: usually one of the first few is accepted.
  auto tried_later = [](const Bridge& x, const Bridge& y) {
    if (x.eliminated != y.eliminated) return x.eliminated < y.eliminated;
    return x.i > y.i || (x.i == y.i && x.j > y.j);
  };
  std::make_heap(listed.begin(), listed.end(), tried_later);

  std::optional<EdgeBoxTree> edges;
  while (!listed.empty()) {
    std::pop_heap(listed.begin(), listed.end(), tried_later);
    const Bridge bridge = listed.back();
    listed.pop_back();
    const std::size_t i = bridge.i, j = bridge.j;
    const Edge shrunk = shrunk_bridge(i, j);
    const Point s = shrunk.start, e = shrunk.end;
    const float a = stretch_area(p, i, j);
    if (mode == ShapeModifyMode::Inflate ? !(a < 0.0f) : !(a > 0.0f)) continue;
    if (std::fabs(a) > a_max) continue;

    if (!edges) {
      edges.emplace(n);
      for (std::size_t k = 0; k < n; ++k) edges->put(k, EdgeBoxTree::entry_of(p[k], p[k + 1 == n ? 0 : k + 1]));
      edges->rebuild();
    }
    const Rect box{std::min(s.x, e.x), std::min(s.y, e.y), std::max(s.x, e.x), std::max(s.y, e.y)};
    if (edges->any_meeting(box, [&](std::size_t k) { return edges_intersect(poly.edge(k), shrunk); }))
      continue;

    if (mode == ShapeModifyMode::Inflate) {
      if (collides_with_point(poly, s) || collides_with_point(poly, e)) continue;
    } else {
      if (!collides_with_point(poly, s) || !collides_with_point(poly, e)) continue;
    }
    return bridge;
  }
  return std::nullopt;
}

}  // namespace

Result<ClosedConcavities> close_narrow_concavities(const SPolygon& polygon, ShapeModifyMode mode,
                                                   float max_bridge_ratio, float max_area_ratio) {
  SPolygon current = polygon;
  const std::size_t n_input = polygon.vertices.size();
  std::size_t count = 0;
  for (std::size_t pass = 0; pass < n_input; ++pass) {
    const std::optional<Bridge> bridge =
        best_bridge(current, mode, max_bridge_ratio, max_area_ratio);
    if (!bridge) break;
    const std::vector<Point>& p = current.vertices;
    const std::size_t n = p.size();
    const auto [i, j, eliminated] = *bridge;
    LOG_DEBUG(kTarget,
              "[PS] closing concavity between points (idx: {}, {}) and (idx: {}, {}) with edge "
              "length {} ({} vertices eliminated)",
              i, p[i].debug(), j, p[j].debug(), display_float(distance(p[i], p[j]), 3), eliminated);
    std::vector<Point> remaining;
    remaining.reserve(n - eliminated);
    if (i < j) {
      remaining.insert(remaining.end(), p.begin(), p.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      remaining.insert(remaining.end(), p.begin() + static_cast<std::ptrdiff_t>(j), p.end());
    } else {
      remaining.insert(remaining.end(), p.begin() + static_cast<std::ptrdiff_t>(j),
                       p.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
    // The passes read only the diameter and area; the pole is set once, for the result.
    Result<SPolygon> rebuilt = SPolygon::try_new_without_pole(std::move(remaining));
    if (!rebuilt.ok()) return Error("invalid shape after closing concavity");
    current = std::move(rebuilt).value();
    ++count;
  }
  if (count > 0) {
    current.complete_pole();
    LOG_INFO(kTarget,
             "[PS] [EXPERIMENTAL] closed {} concavities closer than {}% of diameter and less than "
             "{}% of area, reducing vertices from {} to {}",
             count, display_float(max_bridge_ratio * 100.0f, 3),
             display_float(max_area_ratio * 100.0f, 3), n_input, current.vertices.size());
  }
  return ClosedConcavities{std::move(current), count};
}

}  // namespace beltra
