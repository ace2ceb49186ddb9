/*
 * Shortens a polygon by one vertex per pass until no change is valid, the area would drift past
 * the tolerance or three vertices are left. A pass turns the current vertex list into corners, the
 * corners into candidates, and sends those through a validity test, the building of the changed
 * list and the spacing test. That order matters, because building the list reads a restored vertex
 * with std::get, which throws unless the validity test found one. Candidates hold indices into the
 * current list, so they mean nothing once it is replaced.
 */
#pragma once
// The plain greedy simplification, kept as the reference for the incremental one: every pass
// lists all candidates, sorts them by (score, list position), tries them in that order with a
// full crossing scan and a full spacing check (diameter over every pair of hull points) and sums
// the shoelace area of the whole changed vertex list.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>
#include <variant>
#include <vector>

#include "beltra/geometry/convex_hull.hpp"
#include "beltra/geometry/float_form.hpp"
#include "beltra/geometry/primitives/edge.hpp"
#include "beltra/geometry/shape_modification/simplify.hpp"
#include "beltra/log/log.hpp"

namespace simplify_reference {

using beltra::Candidate;
using beltra::Corner;
using beltra::Edge;
using beltra::Point;
using beltra::ShapeModifyMode;
using beltra::SPolygon;

inline float plain_diameter(const std::vector<Point>& points) {
  const std::vector<Point> hull = beltra::convex_hull(points);
  float best = 0.0f;
  for (std::size_t i = 0; i < hull.size(); ++i)
    for (std::size_t j = i + 1; j < hull.size(); ++j)
      best = std::max(best, beltra::sq_distance(hull[i], hull[j]));
  return std::sqrt(best);
}

// Positive for counterclockwise outlines: the unit square from the origin sums to 2 and gives 1.
inline float shoelace_area(const std::vector<Point>& v) {
  float s = 0.0f;
  for (std::size_t k = 0; k < v.size(); ++k) {
    const Point a = v[k];
    const Point b = v[k + 1 == v.size() ? 0 : k + 1];
    s += (a.x - b.x) * (a.y + b.y);
  }
  return 0.5f * s;
}

inline bool crosses_boundary(const std::vector<Point>& v, std::initializer_list<Point> excluded,
                             std::initializer_list<Edge> new_edges) {
  const std::size_t n = v.size();
  for (std::size_t k = 0; k < n; ++k) {
    const Edge e{v[k], v[k + 1 == n ? 0 : k + 1]};
    // Old edges touching a replaced or neighbouring vertex are skipped, since they meet the new
    // edges there anyway. The match is by coordinates, not by index.
    if (std::any_of(excluded.begin(), excluded.end(),
                    [&](Point p) { return p == e.start || p == e.end; }))
      continue;
    for (const Edge& ne : new_edges)
      if (beltra::edges_intersect(e, ne)) return true;
  }
  return false;
}

inline bool is_valid(const std::vector<Point>& v, const beltra::Rect& bbox, const Candidate& c) {
  switch (c.kind) {
    case Candidate::Kind::Collinear:
      return true;
    case Candidate::Kind::Concave: {
      const Point a = v[c.corner.previous], b = v[c.corner.current], cc = v[c.corner.next];
      if (a == cc) return false;
      return !crosses_boundary(v, {a, b, cc}, {Edge{a, cc}});
    }
    case Candidate::Kind::ConvexConvex: {
      const auto x = beltra::convex_convex_vertex(v, c.corner, c.second);
      const Point* xp = std::get_if<Point>(&x);
      if (xp == nullptr) return false;
      const Point p = *xp;
      // Negated as a whole so that a NaN coordinate is rejected too.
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

inline std::vector<Point> execute(const std::vector<Point>& v, const Candidate& c) {
  std::vector<Point> out = v;
  const std::size_t b = c.corner.current;
  out.erase(out.begin() + static_cast<std::ptrdiff_t>(b));
  if (c.kind == Candidate::Kind::ConvexConvex) {
    const std::size_t cc = c.corner.next;
    // Erasing b moves later indices down by one: with b = 1 and next = 2 the restored vertex goes
    // to slot 1, while with b = 4 wrapping to next = 0 it stays at 0. It is computed from v
    // because the corner indices refer to that list.
    out[b < cc ? cc - 1 : cc] = std::get<Point>(beltra::convex_convex_vertex(v, c.corner, c.second));
  }
  return out;
}

inline bool well_spaced(const std::vector<Point>& v) {
  const float min_len = plain_diameter(v) * 1e-5f;
  for (std::size_t k = 0; k < v.size(); ++k)
    if (beltra::sq_distance(v[k], v[k + 1 == v.size() ? 0 : k + 1]) < min_len * min_len)
      return false;
  return true;
}

inline SPolygon simplify_shape(const SPolygon& polygon, ShapeModifyMode mode, float tol) {
  constexpr const char* kTarget = "beltra::geometry::shape_modification";
  const float a0 = polygon.area;
  const std::size_t n0 = polygon.vertices.size();
  std::vector<Point> v = polygon.vertices;
  for (std::size_t pass = 0; pass < n0 && v.size() > 3; ++pass) {
    const std::size_t n = v.size();
    std::vector<Corner> corners;
    // Deflate walks backwards with previous and next swapped, which flips the sign of each turn,
    // so the code below serves both modes.
    if (mode == ShapeModifyMode::Inflate) {
      for (std::size_t i = 0; i < n; ++i)
        corners.push_back({i == 0 ? n - 1 : i - 1, i, i + 1 == n ? 0 : i + 1});
    } else {
      for (std::size_t i = n; i-- > 0;)
        corners.push_back({i + 1 == n ? 0 : i + 1, i, i == 0 ? n - 1 : i - 1});
    }
    std::vector<float> turns;
    for (const Corner& c : corners)
      turns.push_back(beltra::cross(v[c.current] - v[c.previous], v[c.next] - v[c.previous]));
    std::vector<Candidate> candidates;
    for (std::size_t t = 0; t < n; ++t) {
      // The predecessor in walking order, so in both modes its next vertex is the current one of
      // corner t.
      const std::size_t prev = t == 0 ? n - 1 : t - 1;
      if (turns[t] < 0.0f)
        candidates.push_back({Candidate::Kind::Concave, corners[t]});
      else if (turns[t] == 0.0f)
        candidates.push_back({Candidate::Kind::Collinear, corners[t]});
      else if (turns[prev] > 0.0f)
        candidates.push_back({Candidate::Kind::ConvexConvex, corners[prev], corners[t]});
    }
    std::vector<std::pair<float, std::size_t>> ranked;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
      const float s = beltra::candidate_score(v, candidates[k]);
      // NaN would break the ordering the sort relies on; as infinity such candidates come last but
      // can still be tried.
      ranked.push_back({std::isnan(s) ? std::numeric_limits<float>::infinity() : s, k});
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const Candidate* accepted = nullptr;
    std::vector<Point> trial;
    for (const auto& [score, k] : ranked) {
      if (!is_valid(v, polygon.bbox, candidates[k])) continue;
      trial = execute(v, candidates[k]);
      if (!well_spaced(trial)) continue;
      accepted = &candidates[k];
      break;
    }
    if (accepted == nullptr) break;
    const float change = std::fabs(shoelace_area(trial) - a0) / a0;
    // Drift is measured from the input's area, not the last pass: with a0 = 100 and tol = 0.1, a
    // trial of 91 is kept and a following one of 89 ends the run. Costlier candidates are not
    // tried then, and a NaN change stops it as well.
    if (!(change <= tol)) break;
    LOG_DEBUG(kTarget, "[PS] executed {} simplification causing {}% area change",
              accepted->debug(), beltra::display_float(change * 100.0f, 2));
    v = trial;
  }
  SPolygon simplified = std::move(SPolygon::try_new(std::move(v))).value();
  if (simplified.vertices.size() < n0) {
    // Signed, unlike the per-pass change: shrinking from 100 to 98 logs a negative percentage.
    LOG_INFO(kTarget, "[PS] simplified from {} to {} edges with {}% area difference", n0,
             simplified.vertices.size(),
             beltra::display_float((simplified.area - a0) / a0 * 100.0f, 3));
  } else {
    LOG_INFO(kTarget, "[PS] no simplification possible within area change constraints");
  }
  return simplified;
}

}  // namespace simplify_reference
