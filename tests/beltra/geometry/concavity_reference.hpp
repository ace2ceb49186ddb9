/*
 * Repeatedly cuts off the stretch of outline behind one short chord, until no chord qualifies.
 * close_narrow_concavities asks best_bridge for the chord that removes the most vertices from the
 * current polygon, rebuilds the polygon without them and asks again, so each pass searches the
 * result of the one before. best_bridge filters by length, side and crossings first, then uses
 * stretch_area for the direction and size of what would be cut.
 */
#pragma once
// The plain closing of narrow concavities, kept as the reference for the faster one: every pass
// scans every ordered vertex pair in order and tests each fully against every edge.
#include <cmath>
#include <optional>
#include <vector>

#include "beltra/geometry/float_form.hpp"
#include "beltra/geometry/primitives/edge.hpp"
#include "beltra/geometry/shape_modification/concavity_closing.hpp"
#include "beltra/log/log.hpp"
#include "beltra/util/invariant.hpp"

namespace concavity_reference {

using namespace beltra;
constexpr const char* kTarget = "beltra::geometry::shape_modification";

// Indices into the vertex list that was searched, so they go stale once the polygon is rebuilt.
// The vertices strictly between i and j, going forward, are the ones eliminated.
struct Bridge {
  std::size_t i, j;
  std::size_t eliminated;
};

// Signed area enclosed by the stretch p[i], p[i+1], ..., p[j] (forward, wrapping) and the bridge
// back from p[j] to p[i]; counter-clockwise positive.
inline float stretch_area(const std::vector<Point>& p, std::size_t i, std::size_t j) {
  const std::size_t n = p.size();
  float s = 0.0f;
  for (std::size_t k = i; k != j; k = k + 1 == n ? 0 : k + 1) {
    const Point e = p[k];
    const Point f = p[k + 1 == n ? 0 : k + 1];
    // Each term is twice a signed trapezoid area. For the unit square from (0, 0) with i = 0, j =
    // 2 both edges add 0, the closing term adds (1 - 0) * (0 + 1) = 1, and the result is 0.5.
    s += (e.x - f.x) * (e.y + f.y);
  }
  const Point first = p[i];
  const Point last = p[j];
  s += (last.x - first.x) * (first.y + last.y);
  return 0.5f * s;
}

inline std::optional<Bridge> best_bridge(const SPolygon& poly, ShapeModifyMode mode, float rb, float ra) {
  const std::vector<Point>& p = poly.vertices;
  const std::size_t n = p.size();
  const float l_max = rb * poly.diameter;
  const float l_min = poly.diameter * 1e-5f;
  const float a_max = poly.area * ra;
  // Shrinking the bridge about its midpoint to 0.9999 of its length keeps its ends off the edges
  // meeting at p[i] and p[j].
  const float shrink_factor = 1.0f - 0.9999f;

  std::optional<Bridge> best;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      // Neighbours in either direction are skipped, so a bridge eliminates at least one vertex and
      // a triangle has no candidates.
      if (j == i || j == (i + 1) % n || i == (j + 1) % n) continue;
      BELTRA_INVARIANT(p[i] != p[j], "invalid edge in string candidate");
      const Point w = p[j] - p[i];
      const Point h = w * shrink_factor * 0.5f;
      const Point s = p[i] + h;
      const Point e = p[j] - h;
      const float len = distance(s, e);
      if (len > l_max || len < l_min) continue;

      // The bridge must run outside the shape when inflating and inside it otherwise; the ends
      // decide this, since the edge test below rules out a change of side between them.
      if (mode == ShapeModifyMode::Inflate) {
        if (collides_with_point(poly, s) || collides_with_point(poly, e)) continue;
      } else {
        if (!collides_with_point(poly, s) || !collides_with_point(poly, e)) continue;
      }

      const Edge shrunk{s, e};
      bool crosses = false;
      for (std::size_t k = 0; k < n && !crosses; ++k)
        crosses = edges_intersect(poly.edge(k), shrunk);
      if (crosses) continue;

      const float a = stretch_area(p, i, j);
      // (i, j) and (j, i) are the same segment but cut off different stretches; the sign picks the
      // stretch. Zero or NaN area fails in both modes.
      if (mode == ShapeModifyMode::Inflate ? !(a < 0.0f) : !(a > 0.0f)) continue;
      if (std::fabs(a) > a_max) continue;

      // With n = 8, i = 6, j = 1 the stretch wraps over vertices 7 and 0: 1 + 8 - 6 - 1 = 2.
      const std::size_t eliminated = j > i ? j - i - 1 : j + n - i - 1;
      // The strict comparison lets the first pair found win a tie, so the scan order is part of
      // the result.
      if (!best || eliminated > best->eliminated) best = Bridge{i, j, eliminated};
    }
  }
  return best;
}

inline beltra::Result<beltra::ClosedConcavities> close_narrow_concavities(const SPolygon& polygon, ShapeModifyMode mode,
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
    // If the stretch wraps past the end of the list, the kept vertices are the single run j to i;
    // otherwise they are the two runs around it.
    if (i < j) {
      remaining.insert(remaining.end(), p.begin(), p.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      remaining.insert(remaining.end(), p.begin() + static_cast<std::ptrdiff_t>(j), p.end());
    } else {
      remaining.insert(remaining.end(), p.begin() + static_cast<std::ptrdiff_t>(j),
                       p.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
    Result<SPolygon> rebuilt = SPolygon::try_new(std::move(remaining));
    // One failed rebuild fails the whole call, and closings from earlier passes are dropped with
    // it.
    if (!rebuilt.ok()) return beltra::Error("invalid shape after closing concavity");
    current = std::move(rebuilt).value();
    ++count;
  }
  if (count > 0) {
    LOG_INFO(kTarget,
             "[PS] [EXPERIMENTAL] closed {} concavities closer than {}% of diameter and less than "
             "{}% of area, reducing vertices from {} to {}",
             count, display_float(max_bridge_ratio * 100.0f, 3),
             display_float(max_area_ratio * 100.0f, 3), n_input, current.vertices.size());
  }
  return beltra::ClosedConcavities{std::move(current), count};
}

}  // namespace concavity_reference
