#include "beltra/geometry/shape_modification/offset.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <polyclipping/clipper.hpp>
#include <vector>

#include "beltra/geometry/float_form.hpp"
#include "beltra/log/log.hpp"
#include "beltra/util/invariant.hpp"

namespace beltra {
namespace {

constexpr const char* kTarget = "beltra::geometry::shape_modification";
constexpr const char* kEmpty = "Offset resulted in an empty polygon";

// Angular step of the round joins, and its cosine: corners that turn by less get no arc.
constexpr double kArcStepsPerRad = 10.0;
constexpr double kCosArcStep = 0.9950041652780258;

// The offsetter works on a 64-bit integer grid. Scaling the largest reachable coordinate to
// below 2^29 keeps the grid far finer than 32-bit floats and inside the offsetter's fast range.
constexpr int kGridBits = 29;

struct DPoint {
  double x, y;
};

// Power of two, so that scaling to the grid and back is exact in double precision.
double grid_scale(std::span<const Point> vertices, double delta) {
  double reach = 0.0;
  for (const Point& p : vertices)
    reach = std::fmax(reach, std::fmax(std::fabs(double{p.x}), std::fabs(double{p.y})));
  reach += std::fabs(delta);
  if (!(reach > 0.0) || !std::isfinite(reach)) return 0.0;
  int exponent = 0;
  std::frexp(reach, &exponent);  // reach < 2^exponent
  return std::ldexp(1.0, kGridBits - exponent);
}

ClipperLib::IntPoint to_grid(double x, double y) {
  return {static_cast<ClipperLib::cInt>(std::llround(x)),
          static_cast<ClipperLib::cInt>(std::llround(y))};
}

// Chords of a full circle: the fewest of at most 0.1 rad each.
long circle_steps() { return std::lround(std::ceil(2.0 * M_PI * kArcStepsPerRad)); }

// A full circle about c of the given radius, counter-clockwise.
ClipperLib::Path circle(const DPoint& c, double radius) {
  const long steps = circle_steps();
  ClipperLib::Path out;
  out.reserve(static_cast<std::size_t>(steps));
  for (long i = 0; i < steps; ++i) {
    const double t = 2.0 * M_PI * static_cast<double>(i) / static_cast<double>(steps);
    out.push_back(to_grid(c.x + radius * std::cos(t), c.y + radius * std::sin(t)));
  }
  return out;
}

// normals[k]: outward unit normal of edge k -> k + 1 (zero for a zero-length edge).
std::vector<DPoint> edge_normals(const std::vector<DPoint>& v) {
  const std::size_t n = v.size();
  std::vector<DPoint> normals(n);
  for (std::size_t k = 0; k < n; ++k) {
    const DPoint& a = v[k];
    const DPoint& b = v[k + 1 == n ? 0 : k + 1];
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double len = std::hypot(dx, dy);
    normals[k] = len > 0.0 ? DPoint{dy / len, -dx / len} : DPoint{0.0, 0.0};
  }
  return normals;
}

// Chords drawn at radius r lie inside the circle, down to r x cos(half the chord's angle). The
// outline is therefore moved by |delta| / cos(half the widest chord angle it will contain),
// which keeps every point of it at least |delta| from the source outline while each corner keeps
// its number of chords. Scale-invariant, so it may be computed before the grid scaling.
double chord_radius_factor(const std::vector<DPoint>& v, double delta) {
  const std::size_t n = v.size();
  const std::vector<DPoint> normals = edge_normals(v);
  double widest = 0.0;
  for (std::size_t j = 0; j < n; ++j) {
    const DPoint& nk = normals[j == 0 ? n - 1 : j - 1];
    const DPoint& nj = normals[j];
    const double sin_a = nk.x * nj.y - nk.y * nj.x;
    const double cos_a = nk.x * nj.x + nk.y * nj.y;
    if (sin_a * delta > 0.0) {
      // The moved edges separate: one chord across a flat corner, else the arc's equal chords.
      const double angle = std::atan2(std::fabs(sin_a), cos_a);
      const long steps = cos_a <= kCosArcStep ? std::max(1L, std::lround(angle * kArcStepsPerRad)) : 1L;
      widest = std::fmax(widest, angle / static_cast<double>(steps));
    } else if (delta > 0.0 && cos_a < 0.0) {  // a cap, see raw_outline
      widest = std::fmax(widest, 2.0 * M_PI / static_cast<double>(circle_steps()));
    }
  }
  return 1.0 / std::cos(0.5 * widest);
}

// The offset outline before its self-overlaps are resolved, in grid units: each edge moved by
// delta (already widened for the chords) along its outward normal; at a corner where the moved edges separate, an arc about the
// vertex of round(angle x 10) equal chords; where they cross, a detour through the vertex (the
// loop it forms has negative winding and disappears in the union).
// A near-degenerate sliver rounded to floats can cross itself by a hair, so that its tip turns
// the wrong way and looks like the end of a crack. When growing, such a reversing corner also
// gets a circle (`caps`) joined to the result: every point within delta of a vertex belongs to
// the grown shape anyway, so the circle is swallowed at a true crack and restores the tip.
struct RawOffset {
  ClipperLib::Path outline;
  ClipperLib::Paths caps;
};

RawOffset raw_outline(const std::vector<DPoint>& v, double delta) {
  const std::size_t n = v.size();
  const std::vector<DPoint> normals = edge_normals(v);
  RawOffset raw;
  ClipperLib::Path& out = raw.outline;
  out.reserve(3 * n);
  for (std::size_t j = 0; j < n; ++j) {
    const DPoint& p = v[j];
    const DPoint& nk = normals[j == 0 ? n - 1 : j - 1];  // edge arriving at p
    const DPoint& nj = normals[j];                       // edge leaving p
    const double sin_a = nk.x * nj.y - nk.y * nj.x;
    const double cos_a = nk.x * nj.x + nk.y * nj.y;
    out.push_back(to_grid(p.x + nk.x * delta, p.y + nk.y * delta));
    if (cos_a <= kCosArcStep) {
      if (sin_a * delta > 0.0) {
        const double angle = std::atan2(std::fabs(sin_a), cos_a);
        const long steps = std::lround(angle * kArcStepsPerRad);
        const double step = (sin_a > 0.0 ? angle : -angle) / static_cast<double>(steps);
        for (long i = 1; i < steps; ++i) {
          const double c = std::cos(step * static_cast<double>(i));
          const double s = std::sin(step * static_cast<double>(i));
          const double rx = nk.x * c - nk.y * s;
          const double ry = nk.x * s + nk.y * c;
          out.push_back(to_grid(p.x + rx * delta, p.y + ry * delta));
        }
      } else {
        out.push_back(to_grid(p.x, p.y));
        if (delta > 0.0 && cos_a < 0.0) raw.caps.push_back(circle(p, delta));
      }
    }
    out.push_back(to_grid(p.x + nj.x * delta, p.y + nj.y * delta));
  }
  return raw;
}

// A polygon with holes as the union returns it; rings closed (first point repeated last), in
// the system's own units.
using Ring = std::vector<DPoint>;
struct OffsetPart {
  Ring outer;
  std::vector<Ring> holes;
};

Ring ring_from_grid(const ClipperLib::Path& path, double scale) {
  Ring ring;
  ring.reserve(path.size() + 1);
  for (const auto& q : path)
    ring.push_back({static_cast<double>(q.X) / scale, static_cast<double>(q.Y) / scale});
  if (!ring.empty()) ring.push_back(ring.front());
  return ring;
}

double ring_area(const Ring& r) {
  if (r.size() < 3 || r.front().x != r.back().x || r.front().y != r.back().y) return 0.0;
  double s = 0.0;
  for (std::size_t k = 0; k + 1 < r.size(); ++k) s += r[k].x * r[k + 1].y - r[k + 1].x * r[k].y;
  return std::fabs(0.5 * s);
}

double part_area(const OffsetPart& part) {
  double holes = 0.0;
  for (const Ring& h : part.holes) holes += ring_area(h);
  return std::fabs(ring_area(part.outer) - holes);
}

// The region of positive winding of the outline, joined with the caps, as outer rings with
// their holes. Touching parts come out as separate polygons.
std::vector<OffsetPart> resolve(const ClipperLib::Path& outline, const ClipperLib::Paths& caps,
                                double scale) {
  ClipperLib::Clipper clipper;
  clipper.StrictlySimple(true);
  clipper.AddPath(outline, ClipperLib::ptSubject, true);
  if (!caps.empty()) clipper.AddPaths(caps, ClipperLib::ptClip, true);
  ClipperLib::PolyTree tree;
  clipper.Execute(ClipperLib::ctUnion, tree, ClipperLib::pftPositive, ClipperLib::pftPositive);
  std::vector<OffsetPart> parts;
  for (const ClipperLib::PolyNode* node = tree.GetFirst(); node != nullptr;
       node = node->GetNext()) {
    if (node->IsHole()) continue;
    OffsetPart part{ring_from_grid(node->Contour, scale), {}};
    for (const ClipperLib::PolyNode* hole : node->Childs)
      part.holes.push_back(ring_from_grid(hole->Contour, scale));
    parts.push_back(std::move(part));
  }
  return parts;
}

}  // namespace

Result<SPolygon> offset_shape(std::span<const Point> vertices, ShapeModifyMode mode,
                              float distance) {
  BELTRA_INVARIANT(std::isfinite(distance), "offset distance {} is not finite", distance);
  const float signed_distance = mode == ShapeModifyMode::Inflate ? distance : -distance;
  if (vertices.size() < 3) return Error(kEmpty);
  std::vector<DPoint> source;
  source.reserve(vertices.size());
  for (const Point& p : vertices) source.push_back({p.x, p.y});
  // A closing vertex equal to the first adds nothing to the ring.
  if (source.size() > 3 && source.front().x == source.back().x &&
      source.front().y == source.back().y)
    source.pop_back();
  const double delta = signed_distance * chord_radius_factor(source, signed_distance);

  const double scale = grid_scale(vertices, delta);
  if (scale == 0.0) return Error(kEmpty);
  std::vector<DPoint> grid_vertices = std::move(source);
  for (DPoint& p : grid_vertices) p = {p.x * scale, p.y * scale};

  std::vector<OffsetPart> parts;
  try {
    const RawOffset raw = raw_outline(grid_vertices, delta * scale);
    parts = resolve(raw.outline, raw.caps, scale);
  } catch (const std::exception& e) {
    return Error(fmt::format("offset failed: {}", e.what()));
  }
  if (parts.empty()) return Error(kEmpty);

  std::size_t kept = 0;
  if (parts.size() > 1) {
    double kept_area = -1.0;
    double total = 0.0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
      const double area = part_area(parts[k]);
      total += area;
      if (area >= kept_area) {  // the last of equal largest parts wins
        kept_area = area;
        kept = k;
      }
    }
    LOG_ERROR(
        kTarget,
        "Offset split the shape into {} disconnected parts, keeping the largest (area {}) "
        "and dropping {} (total area {})",
        parts.size(), display_double(kept_area, 3), parts.size() - 1, display_double(total - kept_area, 3));
  }

  const Ring& outer = parts[kept].outer;  // holes are ignored
  std::vector<Point> points;
  points.reserve(outer.size());
  for (const DPoint& q : outer)
    points.push_back({static_cast<float>(q.x), static_cast<float>(q.y)});
  if (!points.empty() && points.back() == points.front()) points.pop_back();
  return SPolygon::try_new(std::move(points));
}

}  // namespace beltra
