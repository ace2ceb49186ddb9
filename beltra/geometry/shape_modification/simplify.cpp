#include "beltra/geometry/shape_modification/simplify.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "beltra/geometry/convex_hull.hpp"
#include "beltra/geometry/float_form.hpp"
#include "beltra/geometry/primitives/edge.hpp"
#include "beltra/log/log.hpp"
#include "beltra/util/invariant.hpp"

namespace beltra {
namespace {

constexpr const char* kTarget = "beltra::geometry::shape_modification";
constexpr std::size_t kFirstTried = 8;

float triangle_area(Point p, Point q, Point r) {
  return std::fabs(0.5f * (p.y * r.x + q.x * r.y + p.x * q.y - p.x * r.y - p.y * q.x - q.y * r.x));
}

// Signed shoelace area, counter-clockwise positive.
float shoelace_area(std::span<const Point> v) {
  float s = 0.0f;
  for (std::size_t k = 0; k < v.size(); ++k) {
    const Point a = v[k];
    const Point b = v[k + 1 == v.size() ? 0 : k + 1];
    s += (a.x - b.x) * (a.y + b.y);
  }
  return 0.5f * s;
}

// True when an edge of v that avoids all excluded points crosses one of the new edges.
bool crosses_boundary(std::span<const Point> v, std::initializer_list<Point> excluded,
                      std::initializer_list<Edge> new_edges) {
  // Edges outside the new edges' bounding box cannot cross them; testing that first is cheaper.
  float x_min = new_edges.begin()->start.x, x_max = x_min;
  float y_min = new_edges.begin()->start.y, y_max = y_min;
  for (const Edge& ne : new_edges) {
    for (const Point p : {ne.start, ne.end}) {
      x_min = std::min(x_min, p.x);
      x_max = std::max(x_max, p.x);
      y_min = std::min(y_min, p.y);
      y_max = std::max(y_max, p.y);
    }
  }
  const std::size_t n = v.size();
  for (std::size_t k = 0; k < n; ++k) {
    const Edge e{v[k], v[k + 1 == n ? 0 : k + 1]};
    BELTRA_INVARIANT(e.start != e.end, "polygon edge {} is degenerate: {}", k, e.start.debug());
    if (std::max(e.start.x, e.end.x) < x_min || std::min(e.start.x, e.end.x) > x_max ||
        std::max(e.start.y, e.end.y) < y_min || std::min(e.start.y, e.end.y) > y_max)
      continue;
    if (std::any_of(excluded.begin(), excluded.end(),
                    [&](Point p) { return p == e.start || p == e.end; }))
      continue;
    for (const Edge& ne : new_edges)
      if (edges_intersect(e, ne)) return true;
  }
  return false;
}

bool is_valid(std::span<const Point> v, const Rect& bbox, const Candidate& c) {
  switch (c.kind) {
    case Candidate::Kind::Collinear:
      return true;
    case Candidate::Kind::Concave: {
      const Point a = v[c.corner.previous], b = v[c.corner.current], cc = v[c.corner.next];
      if (a == cc) return false;
      return !crosses_boundary(v, {a, b, cc}, {Edge{a, cc}});
    }
    case Candidate::Kind::ConvexConvex: {
      const auto x = convex_convex_vertex(v, c.corner, c.second);
      const Point* xp = std::get_if<Point>(&x);
      if (xp == nullptr) return false;
      const Point p = *xp;
      if (!(p.x >= bbox.x_min && p.x <= bbox.x_max && p.y >= bbox.y_min && p.y <= bbox.y_max))
        return false;
      const Point a = v[c.corner.previous], b = v[c.corner.current], cc = v[c.corner.next],
                  d = v[c.second.next];
      if (p == a || p == d) return false;
      return !crosses_boundary(v, {a, b, cc, d}, {Edge{a, p}, Edge{p, d}});
    }
  }
  return false;
}

void execute(std::span<const Point> v, const Candidate& c, std::vector<Point>& out) {
  out.assign(v.begin(), v.end());
  const std::size_t b = c.corner.current;
  if (c.kind != Candidate::Kind::ConvexConvex) {
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(b));
    return;
  }
  const auto x = convex_convex_vertex(v, c.corner, c.second);
  BELTRA_INVARIANT(std::holds_alternative<Point>(x), "invalid candidate cannot be executed");
  const std::size_t cc = c.corner.next;
  out.erase(out.begin() + static_cast<std::ptrdiff_t>(b));
  out[b < cc ? cc - 1 : cc] = std::get<Point>(x);
}

// No edge shorter than 1e-5 x the diameter, as SPolygon::try_new would otherwise drop vertices.
// The bbox diagonal bounds the diameter from above (also in float rounding), so the hull is only
// needed when the shortest edge fails that cheaper test.
bool well_spaced(std::span<const Point> v) {
  float shortest_sq = std::numeric_limits<float>::infinity();
  float x_min = v[0].x, x_max = v[0].x, y_min = v[0].y, y_max = v[0].y;
  for (std::size_t k = 0; k < v.size(); ++k) {
    shortest_sq = std::min(shortest_sq, sq_distance(v[k], v[k + 1 == v.size() ? 0 : k + 1]));
    x_min = std::min(x_min, v[k].x);
    x_max = std::max(x_max, v[k].x);
    y_min = std::min(y_min, v[k].y);
    y_max = std::max(y_max, v[k].y);
  }
  const float w = x_max - x_min;
  const float h = y_max - y_min;
  const float bound = std::sqrt(w * w + h * h) * 1e-5f;
  if (shortest_sq >= bound * bound) return true;
  const float min_len = polygon_diameter(v) * 1e-5f;
  return shortest_sq >= min_len * min_len;
}

}  // namespace

std::string Corner::debug() const {
  return fmt::format("Corner({}, {}, {})", previous, current, next);
}

std::string Candidate::debug() const {
  switch (kind) {
    case Kind::Concave:
      return fmt::format("Concave({})", corner.debug());
    case Kind::ConvexConvex:
      return fmt::format("ConvexConvex({}, {})", corner.debug(), second.debug());
    case Kind::Collinear:
      return fmt::format("Collinear({})", corner.debug());
  }
  return {};
}

float candidate_score(std::span<const Point> v, const Candidate& c) {
  switch (c.kind) {
    case Candidate::Kind::Concave:
      return triangle_area(v[c.corner.previous], v[c.corner.current], v[c.corner.next]);
    case Candidate::Kind::Collinear:
      return 0.0f;
    case Candidate::Kind::ConvexConvex: {
      const auto x = convex_convex_vertex(v, c.corner, c.second);
      if (const Point* p = std::get_if<Point>(&x))
        return triangle_area(v[c.corner.current], *p, v[c.corner.next]);
      return std::numeric_limits<float>::infinity();
    }
  }
  return std::numeric_limits<float>::infinity();
}

std::variant<Point, InvalidCandidate> convex_convex_vertex(std::span<const Point> v,
                                                           const Corner& first,
                                                           const Corner& second) {
  BELTRA_INVARIANT(second.previous == first.current && second.current == first.next,
                   "non-consecutive corners {},{}", first.debug(), second.debug());
  const Point p = v[first.previous];
  const Point q = v[first.current];
  const Point s = v[second.next];
  const Point t = v[second.current];
  BELTRA_INVARIANT(p != q, "degenerate edge, {} == {}", p.debug(), q.debug());
  BELTRA_INVARIANT(s != t, "degenerate edge, {} == {}", s.debug(), t.debug());
  const float denom = (q.x - p.x) * (t.y - s.y) - (t.x - s.x) * (q.y - p.y);
  if (denom == 0.0f) return InvalidCandidate{};
  const float u = ((t.y - s.y) * (q.x - t.x) - (t.x - s.x) * (q.y - t.y)) / denom;
  const float w = ((q.y - p.y) * (q.x - t.x) - (q.x - p.x) * (q.y - t.y)) / denom;
  // Both extensions must reach beyond their corners; a NaN fails the test too.
  if (u < 0.0f && w < 0.0f) return Point{u * (p.x - q.x) + q.x, u * (p.y - q.y) + q.y};
  return InvalidCandidate{};
}

SPolygon simplify_shape(const SPolygon& polygon, ShapeModifyMode mode, float max_area_change) {
  const float a0 = polygon.area;
  const Rect bbox = polygon.bbox;
  const std::size_t n0 = polygon.vertices.size();
  std::vector<Point> v = polygon.vertices;

  std::vector<Corner> corners;
  std::vector<float> turns;
  std::vector<Candidate> candidates;
  std::vector<std::pair<float, std::size_t>> ranked;  // (score, append position)
  std::vector<Point> trial;
  for (std::size_t pass = 0; pass < n0 && v.size() > 3; ++pass) {
    const std::size_t n = v.size();
    // Corners in the listing orientation: the polygon's own order for Inflate, reversed for
    // Deflate, so that a concave corner is always one whose removal moves area the allowed way.
    corners.clear();
    if (mode == ShapeModifyMode::Inflate) {
      for (std::size_t i = 0; i < n; ++i)
        corners.push_back({i == 0 ? n - 1 : i - 1, i, i + 1 == n ? 0 : i + 1});
    } else {
      for (std::size_t i = n; i-- > 0;)
        corners.push_back({i + 1 == n ? 0 : i + 1, i, i == 0 ? n - 1 : i - 1});
    }
    turns.clear();
    for (const Corner& c : corners) {
      const float k = cross(v[c.current] - v[c.previous], v[c.next] - v[c.previous]);
      BELTRA_INVARIANT(!std::isnan(k), "cross product is NaN");
      turns.push_back(k);
    }
    candidates.clear();
    for (std::size_t t = 0; t < n; ++t) {
      const float k = turns[t];
      const std::size_t prev = t == 0 ? n - 1 : t - 1;
      if (k < 0.0f)
        candidates.push_back({Candidate::Kind::Concave, corners[t]});
      else if (k == 0.0f)
        candidates.push_back({Candidate::Kind::Collinear, corners[t]});
      else if (turns[prev] > 0.0f)
        candidates.push_back({Candidate::Kind::ConvexConvex, corners[prev], corners[t]});
    }
    // Trial order: ascending score, append order among equal scores. As (score, index) keys are
    // unique, any sort yields that order; usually one of the first few candidates is accepted,
    // so only those are sorted at first.
    ranked.clear();
    for (std::size_t k = 0; k < candidates.size(); ++k) {
      const float s = candidate_score(v, candidates[k]);
      ranked.push_back({std::isnan(s) ? std::numeric_limits<float>::infinity() : s, k});
    }
    const std::size_t head = std::min<std::size_t>(kFirstTried, ranked.size());
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(head),
                      ranked.end());

    const Candidate* accepted = nullptr;
    for (std::size_t r = 0; r < ranked.size(); ++r) {
      if (r == head) std::sort(ranked.begin() + static_cast<std::ptrdiff_t>(head), ranked.end());
      const Candidate& candidate = candidates[ranked[r].second];
      if (!is_valid(v, bbox, candidate)) continue;
      execute(v, candidate, trial);
      if (!well_spaced(trial)) continue;
      accepted = &candidate;
      break;
    }
    if (accepted == nullptr) break;

    const float change = std::fabs(shoelace_area(trial) - a0) / a0;
    if (!(change <= max_area_change)) break;
    LOG_DEBUG(kTarget, "[PS] executed {} simplification causing {}% area change", accepted->debug(),
              display_float(change * 100.0f, 2));
    v.swap(trial);
  }

  Result<SPolygon> result = SPolygon::try_new(std::move(v));
  BELTRA_INVARIANT(result.ok(), "simplification produced an invalid polygon: {}",
                   result.error().message());
  SPolygon simplified = std::move(result).value();
  if (simplified.vertices.size() < n0) {
    LOG_INFO(kTarget, "[PS] simplified from {} to {} edges with {}% area difference", n0,
             simplified.vertices.size(), display_float((simplified.area - a0) / a0 * 100.0f, 3));
  } else {
    LOG_INFO(kTarget, "[PS] no simplification possible within area change constraints");
  }
  return simplified;
}

}  // namespace beltra
