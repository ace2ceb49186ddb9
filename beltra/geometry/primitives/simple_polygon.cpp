/*
 * Builds validated polygons and moves them by transformations. Construction runs its checks in a
 * fixed order, each relying on the earlier ones: finite points, thinning, exact duplicates,
 * crossing edges, area, then existence of a pole. try_new adds the pole itself through
 * complete_pole. The transforms either change a polygon in place or rewrite it from a reference;
 * both reverse the vertex order for mirrors, so the outline stays counter-clockwise, and renumber
 * the surrogate's hull indices to match.
 */
#include "beltra/geometry/primitives/simple_polygon.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "beltra/geometry/convex_hull.hpp"
#include "beltra/geometry/fail_fast/pole.hpp"
#include "beltra/geometry/near_duplicates.hpp"
#include "beltra/log/log.hpp"
#include "beltra/util/invariant.hpp"

namespace beltra {
namespace {

constexpr const char* kLogTarget = "beltra::geometry::primitives::simple_polygon";

// Bounding box of the vertices; NaN coordinates are skipped.
Rect bounds(const std::vector<Point>& vertices) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  // The box starts inverted, so with no vertices it stays inverted and check_bbox refuses it.
  Rect r{inf, inf, -inf, -inf};
  for (const Point& v : vertices) {
    if (v.x < r.x_min) r.x_min = v.x;
    if (v.x > r.x_max) r.x_max = v.x;
    if (v.y < r.y_min) r.y_min = v.y;
    if (v.y > r.y_max) r.y_max = v.y;
  }
  return r;
}

// A box without width or height stops the program here instead of being returned as an error.
void check_bbox(const Rect& r) {
  const auto checked = Rect::try_new(r.x_min, r.y_min, r.x_max, r.y_max);
  BELTRA_INVARIANT(checked.ok(), "{}", checked.error().display());
}

// The first pair (i, j), i < j, in lexicographic order whose points have equal x and equal y by
// float comparison (0.0 equals -0.0; a NaN equals nothing). Sorted by value, then by index, the
// points of each value come in ascending index; the pair that starts at the smallest index is the
// first two of its value's run.
std::optional<std::pair<std::size_t, std::size_t>> first_equal_pair(const std::vector<Point>& pts) {
  struct Entry {
    std::uint64_t value;
    std::size_t index;
  };
  std::vector<Entry> entries;
  entries.reserve(pts.size());
  // Both zeros map to the bits of 0.0, so points that differ just in the sign of a zero share a
  // key. Key order is not numeric order; the sort is needed to group equal points.
  const auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f == 0.0f ? 0.0f : f); };
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const Point& p = pts[i];
    if (std::isnan(p.x) || std::isnan(p.y)) continue;
    entries.push_back({std::uint64_t{bits(p.x)} << 32 | bits(p.y), i});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.value != b.value ? a.value < b.value : a.index < b.index;
  });
  std::optional<std::pair<std::size_t, std::size_t>> first;
  for (std::size_t k = 0; k + 1 < entries.size(); ++k) {
    // For points A B A B A the runs are A at 0, 2, 4 and B at 1, 3. Their candidates are (0, 2)
    // and (1, 3), and the smaller start gives (0, 2).
    const bool starts_run = k == 0 || entries[k - 1].value != entries[k].value;
    if (!starts_run || entries[k].value != entries[k + 1].value) continue;
    if (!first || entries[k].index < first->first)
      first = std::pair{entries[k].index, entries[k + 1].index};
  }
  return first;
}

// Exact duplicates, hashed by bit pattern with float equality; -0.0 and 0.0 hash apart.
std::optional<GeometryError> find_duplicates(const std::vector<Point>& pts) {
  std::vector<std::uint64_t> keys;
  keys.reserve(pts.size());
  std::size_t nan_points = 0;
  for (const Point& p : pts) {
    // A NaN never equals itself, so such a point always makes its own set entry.
    if (std::isnan(p.x) || std::isnan(p.y)) {
      ++nan_points;
      continue;
    }
    keys.push_back(std::uint64_t{std::bit_cast<std::uint32_t>(p.x)} << 32 |
                   std::bit_cast<std::uint32_t>(p.y));
  }
  std::sort(keys.begin(), keys.end());
  const auto distinct =
      static_cast<std::size_t>(std::unique(keys.begin(), keys.end()) - keys.begin()) + nan_points;
  if (distinct == pts.size()) return std::nullopt;
  // Equal bit patterns without NaN are also equal as floats, so a repeated key guarantees that
  // this search finds a pair.
  if (const auto pair = first_equal_pair(pts))
    return GeometryError(GeometryError::DuplicatePoints{pair->first, pair->second});
  invariant_failure("a duplicate point exists");
}

// The first pair (i, j), i < j, of non-adjacent edges in lexicographic order that intersect.
// Edges whose extents along the sweep axis are disjoint fail the box test of edges_intersect, so
// only pairs overlapping along that axis are tested: sorted by their lower end, each edge is
// compared with the following ones until their lower end passes its upper end. Pairs that come
// after the first one found so far are not tested.
std::optional<std::pair<std::size_t, std::size_t>> first_intersection(const SPolygon& p) {
  const std::size_t n = p.vertices.size();
  const Rect spread = bounds(p.vertices);
  // Sweeping along the longer side of the box tends to leave fewer overlapping extents to test.
  const bool along_x = spread.width() >= spread.height();
  struct Extent {
    float lo, hi;
    std::size_t edge;
  };
  std::vector<Extent> extents(n);
  for (std::size_t k = 0; k < n; ++k) {
    const Edge e = p.edge(k);
    const float a = along_x ? e.start.x : e.start.y;
    const float b = along_x ? e.end.x : e.end.y;
    extents[k] = {std::min(a, b), std::max(a, b), k};
  }
  std::sort(extents.begin(), extents.end(),
            [](const Extent& a, const Extent& b) { return a.lo < b.lo; });
  std::optional<std::pair<std::size_t, std::size_t>> first;
  for (std::size_t u = 0; u < n; ++u) {
    // Extents that just touch are still compared, because edges_intersect counts shared end
    // points.
    for (std::size_t w = u + 1; w < n && !(extents[w].lo > extents[u].hi); ++w) {
      const std::size_t i = std::min(extents[u].edge, extents[w].edge);
      const std::size_t j = std::max(extents[u].edge, extents[w].edge);
      // Neighbouring edges share a vertex and would be reported as crossing. In a triangle all
      // pairs are neighbours, so nothing is tested.
      if (j == i + 1 || (i == 0 && j == n - 1)) continue;  // adjacent
      if (first && std::pair{i, j} >= *first) continue;
      if (edges_intersect(p.edge(i), p.edge(j))) first = std::pair{i, j};
    }
  }
  return first;
}

std::optional<GeometryError> find_intersection(const SPolygon& p) {
  if (const auto pair = first_intersection(p))
    return GeometryError(GeometryError::IntersectingEdges{pair->first, pair->second});
  return std::nullopt;
}

// Twice the signed area, positive for counter-clockwise order. The unit square (0,0), (1,0),
// (1,1), (0,1) gives 0 + 0 + 2 + 0 = 2, so its area is 1.
float shoelace_sum(const std::vector<Point>& v) {
  float s = 0.0f;
  const std::size_t n = v.size();
  for (std::size_t k = 0; k < n; ++k) {
    const Point a = v[k];
    const Point b = v[k + 1 == n ? 0 : k + 1];
    s += (a.x - b.x) * (a.y + b.y);
  }
  return s;
}

// Once the vertex list is reversed, old vertex k sits at n - 1 - k. With n = 5 the hull 0, 1, 3
// becomes 1, 3, 4; a second call restores it and the flag.
void reverse_hull_indices(SPSurrogate& s, std::size_t n) {
  std::reverse(s.convex_hull_indices.begin(), s.convex_hull_indices.end());
  for (std::size_t& k : s.convex_hull_indices) k = n - 1 - k;
  s.hull_indices_reversed = !s.hull_indices_reversed;
}

}  // namespace

namespace {

// Subdivision depths tried in turn for the pole of inaccessibility.
constexpr unsigned kPoleDepths[] = {10, 14, 18, 22};

}  // namespace

Result<SPolygon> SPolygon::try_new(std::vector<Point> points) {
  Result<SPolygon> poly = try_new_without_pole(std::move(points));
  if (poly.ok()) poly->complete_pole();
  return poly;
}

// Tries the same depths as the existence check in try_new_without_pole, shallowest first, and
// keeps the first pole found. The polygon must have passed that check, since running out of depths
// stops the program.
void SPolygon::complete_pole() {
  for (unsigned depth : kPoleDepths) {
    if (auto pole = compute_pole(*this, {}, depth)) {
      pole_of_inaccessibility = *pole;
      return;
    }
  }
  invariant_failure("a polygon known to have a pole has none");
}

Result<SPolygon> SPolygon::try_new_without_pole(std::vector<Point> points) {
  if (points.size() < 3) return GeometryError(GeometryError::TooFewPoints{points.size()}).to_error();
  for (std::size_t i = 0; i < points.size(); ++i)
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y))
      return GeometryError(GeometryError::NonFinitePoint{i, points[i]}).to_error();

  // The tolerance comes from the diameter, so the points must already be known to be finite. From
  // here on, indices in errors refer to the thinned list, not to the caller's input.
  const DuplicateRemovalReport report = eliminate_near_duplicates(points);
  if (!report.removed.empty()) LOG_DEBUG(kLogTarget, "[SP] {}", report.display());
  // Thinning can leave fewer than three vertices, so the count is checked again.
  if (points.size() < 3) return GeometryError(GeometryError::TooFewPoints{points.size()}).to_error();

  // Thinning compares neighbours along the outline; this catches equal points further apart, such
  // as an outline that returns to one of its vertices.
  if (auto dup = find_duplicates(points)) return dup->to_error();

  SPolygon poly;
  poly.vertices = std::move(points);
  if (auto cross = find_intersection(poly)) return cross->to_error();

  float area = 0.5f * shoelace_sum(poly.vertices);
  if (area == 0.0f) return GeometryError(GeometryError::NoArea{}).to_error();
  if (!std::isfinite(area)) return GeometryError(GeometryError::NonFiniteArea{}).to_error();
  // A negative sum means clockwise input. Edge indices reported above refer to the order before
  // this reversal.
  if (area < 0.0f) {
    std::reverse(poly.vertices.begin(), poly.vertices.end());
    area = -area;
  }
  poly.area = area;
  poly.diameter = polygon_diameter(poly.vertices);
  poly.bbox = bounds(poly.vertices);
  check_bbox(poly.bbox);

  // Existence at one depth is enough here; the pole field keeps its default until complete_pole
  // runs.
  for (unsigned depth : kPoleDepths)
    if (pole_exists(poly, depth)) return poly;
  return Error(fmt::format(
      "no pole found with up to {} levels of recursion. Please check the input shape: {}",
      kPoleDepths[3], debug_points(poly.vertices)));
}

void transform(SPolygon& polygon, const Transformation& t) {
  const bool mirrored = t.is_mirrored();
  for (Point& v : polygon.vertices) v = t.apply(v);
  if (mirrored && polygon.vertices.size() >= 2)
    std::reverse(polygon.vertices.begin(), polygon.vertices.end());
  // The centre moves but the radius stays, as do area and diameter, which fits transformations
  // that preserve distances.
  polygon.pole_of_inaccessibility.center = t.apply(polygon.pole_of_inaccessibility.center);
  if (polygon.surrogate) {
    for (Circle& c : polygon.surrogate->poles) c.center = t.apply(c.center);
    if (mirrored) reverse_hull_indices(*polygon.surrogate, polygon.vertices.size());
  }
  polygon.bbox = bounds(polygon.vertices);
  check_bbox(polygon.bbox);
}

// The polygon and the reference must be separate objects: in the mirrored loop, shared storage
// would be read after being overwritten. The box is gathered while the vertices are written, which
// saves a second pass.
bool try_transform_from(SPolygon& polygon, const SPolygon& reference, const Transformation& t) {
  const std::size_t n = polygon.vertices.size();
  BELTRA_INVARIANT(n == reference.vertices.size(),
                   "transform_from needs equal vertex counts, {} != {}", n,
                   reference.vertices.size());
  const bool mirrored = t.is_mirrored();
  constexpr float inf = std::numeric_limits<float>::infinity();
  float x_min = inf, y_min = inf, x_max = -inf, y_max = -inf;
  Point* dst = polygon.vertices.data();
  const Point* src = reference.vertices.data();
  auto put = [&](std::size_t i, Point v) {
    dst[i] = v;
    x_min = v.x < x_min ? v.x : x_min;
    x_max = v.x > x_max ? v.x : x_max;
    y_min = v.y < y_min ? v.y : y_min;
    y_max = v.y > y_max ? v.y : y_max;
  };
  if (mirrored) {
    // Reading from the back reverses the order while copying: with n = 4, slot 0 takes source
    // vertex 3.
    for (std::size_t i = 0; i < n; ++i) put(i, t.apply(src[n - 1 - i]));
  } else {
    for (std::size_t i = 0; i < n; ++i) put(i, t.apply(src[i]));
  }
  polygon.pole_of_inaccessibility.center = t.apply(reference.pole_of_inaccessibility.center);
  if (polygon.surrogate) {
    BELTRA_INVARIANT(reference.surrogate.has_value(), "surrogate not generated");
    SPSurrogate& s = *polygon.surrogate;
    const SPSurrogate& r = *reference.surrogate;
    const std::size_t m = std::min(s.poles.size(), r.poles.size());
    for (std::size_t i = 0; i < m; ++i) s.poles[i].center = t.apply(r.poles[i].center);
    // Afterwards the two flags differ exactly when t mirrors. Equal flags with a mirror need a
    // reversal, and so do differing flags without one; otherwise the list is already right.
    if (mirrored == (s.hull_indices_reversed == r.hull_indices_reversed)) reverse_hull_indices(s, n);
  }
  polygon.bbox = {x_min, y_min, x_max, y_max};
  // A NaN-only axis also gives false, because its bounds stay inverted.
  return x_min < x_max && y_min < y_max;
}

void transform_from(SPolygon& polygon, const SPolygon& reference, const Transformation& t) {
  // check_bbox repeats the same test on the stored box, so a collapsed box stops the program with
  // the rectangle's error text.
  if (!try_transform_from(polygon, reference, t)) [[unlikely]]
    check_bbox(polygon.bbox);
}

}  // namespace beltra
