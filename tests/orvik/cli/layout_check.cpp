#include "tests/orvik/cli/layout_check.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <polyclipping/clipper.hpp>
#include <utility>
#include <variant>

#include "beltra/io/ext_records.hpp"
#include "beltra/io/json_document.hpp"

namespace orvik::testing {
namespace {

using beltra::ExtItem;
using beltra::ExtRotation;
using beltra::ExtShape;
using beltra::ExtSPInstance;
using beltra::ExtSPSolution;
using beltra::ExtTransformation;

// ---- Tolerances ----

// orvik places and writes its layouts in 32-bit floats (unit roundoff 6e-8): a written position
// has gone through the centring of the outline, the placement and the composition of the two,
// each rounding coordinates as large as the strip by up to an ulp. 1e-6 of the strip's larger
// side is some 16 ulps of that size: it absorbs those roundings, while an item that visibly
// crosses the strip's border (by 1e-4 of the strip, say) is still refused. Outlines are taken to
// be drawn near their own origin: the written rotation is a 32-bit float in degrees, whose
// rounding (up to some 3e-7 rad near 360) moves a vertex r away from that origin by 3e-7 r, which
// this tolerance does not cover for outlines drawn far from it.
constexpr double kPositionTolerance = 1e-6;

// Intersections up to this fraction of the smaller copy's area count as touching: orvik counts
// touching as colliding, so a valid layout overlaps by rounding slivers only.
constexpr double kOverlapAreaTolerance = 1e-6;

// orvik keeps the separation by growing every item by half of it. The round joins of that offset
// are arcs of chords of at most 0.1 rad whose radius is widened by 1 / cos(half a chord's angle),
// so their vertices lie outside the circle and no chord falls short of it; the simplification and
// the closing of concavities after the offset only inflate. The grown shapes therefore keep the
// full separation apart up to the float rounding of the grown outlines and of their placement,
// some 1e-7 of the coordinates, and the inflating steps in fact leave gaps 0.1 % or more wider
// than asked. A shortfall of 0.1 % of the separation covers that rounding wherever the
// separation exceeds about 1e-4 of the strip's size, while a separation broken by a visible
// fraction (1 % too close) still fails.
constexpr double kSeparationTolerance = 1e-3;

// The written rotation is a 32-bit float in degrees: 1e-3 degrees is far above its rounding near
// 360 (3e-5) and far below any step an instance would allow.
constexpr double kAngleToleranceDeg = 1e-3;

// Clipper is exact on integer coordinates; the copies are scaled by one power of two per
// document that maps the largest |coordinate| to below 2^45: a grid far finer than the floats
// orvik computed in, and well inside Clipper's range (2^62), which switches to 128-bit products
// above 2^30 by itself.
constexpr int kGridBits = 45;

// ---- Plain geometry in doubles ----

struct Vec {
  double x = 0.0;
  double y = 0.0;
};
using Ring = std::vector<Vec>;  // a closed outline, its first vertex not repeated

struct Box {
  double x_min = 0.0;
  double y_min = 0.0;
  double x_max = 0.0;
  double y_max = 0.0;
};

Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }

double ring_area(const Ring& ring) {
  double twice = 0.0;
  for (std::size_t k = 0; k < ring.size(); ++k) twice += cross(ring[k], ring[(k + 1) % ring.size()]);
  return 0.5 * std::fabs(twice);
}

Box box_of(const Ring& ring) {
  Box b{ring.front().x, ring.front().y, ring.front().x, ring.front().y};
  for (const Vec& p : ring) {
    b.x_min = std::min(b.x_min, p.x);
    b.y_min = std::min(b.y_min, p.y);
    b.x_max = std::max(b.x_max, p.x);
    b.y_max = std::max(b.y_max, p.y);
  }
  return b;
}

bool boxes_overlap(const Box& a, const Box& b) {
  return a.x_min <= b.x_max && b.x_min <= a.x_max && a.y_min <= b.y_max && b.y_min <= a.y_max;
}

bool all_finite(const Ring& ring) {
  return std::all_of(ring.begin(), ring.end(), [](Vec p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

double point_segment_distance(Vec p, Vec a, Vec b) {
  const Vec ab = b - a;
  const double len_sq = dot(ab, ab);
  const double t = len_sq > 0.0 ? std::clamp(dot(p - a, ab) / len_sq, 0.0, 1.0) : 0.0;
  const Vec q{a.x + t * ab.x, a.y + t * ab.y};
  return std::hypot(p.x - q.x, p.y - q.y);
}

// True when the segments cross at a point inside both; touching ends and collinear overlaps are
// found as distance zero by the point-segment distances instead.
bool segments_cross(Vec a0, Vec a1, Vec b0, Vec b1) {
  const double d0 = cross(b1 - b0, a0 - b0);
  const double d1 = cross(b1 - b0, a1 - b0);
  const double d2 = cross(a1 - a0, b0 - a0);
  const double d3 = cross(a1 - a0, b1 - a0);
  return ((d0 < 0.0 && d1 > 0.0) || (d0 > 0.0 && d1 < 0.0)) && ((d2 < 0.0 && d3 > 0.0) || (d2 > 0.0 && d3 < 0.0));
}

double segment_distance(Vec a0, Vec a1, Vec b0, Vec b1) {
  if (segments_cross(a0, a1, b0, b1)) return 0.0;
  return std::min({point_segment_distance(a0, b0, b1), point_segment_distance(a1, b0, b1),
                   point_segment_distance(b0, a0, a1), point_segment_distance(b1, a0, a1)});
}

// Distance between two outlines: the least distance between their edges, zero where they cross.
// For two polygons that do not overlap it is the distance between the regions, as neither can
// hold the other.
double outline_distance(const Ring& a, const Ring& b) {
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t j = 0; j < b.size(); ++j) {
      best = std::min(best, segment_distance(a[i], a[(i + 1) % a.size()], b[j], b[(j + 1) % b.size()]));
      if (best == 0.0) return 0.0;
    }
  }
  return best;
}

// ---- Angles, in degrees ----

double circular_distance_deg(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360.0 - d);
}

// True when `rotation`, taken modulo 360, is one of the rotations the item allows (`offset` is
// added to each of them first: 2t for a copy mirrored about the axis t).
bool rotation_allowed(const ExtRotation& allowed, double rotation, double offset) {
  if (!std::isfinite(rotation)) return false;
  if (std::holds_alternative<ExtRotation::Continuous>(allowed.value)) return true;
  if (const auto* stepped = std::get_if<ExtRotation::Stepped>(&allowed.value)) {
    const double step = stepped->step;
    if (!(step > 0.0)) return false;
    const double k = std::round((rotation - offset) / step);
    return circular_distance_deg(rotation, offset + k * step) <= kAngleToleranceDeg;
  }
  const auto& angles = std::get<ExtRotation::Discrete>(allowed.value).angles;
  return std::any_of(angles.begin(), angles.end(), [&](float a) {
    return circular_distance_deg(rotation, offset + a) <= kAngleToleranceDeg;
  });
}

// A mirror about the axis at angle t is the mirror about the x axis followed by a rotation by 2t.
bool mirrored_rotation_allowed(const beltra::ExtOrientation& orientation, double rotation) {
  return std::any_of(orientation.reflection_axes.begin(), orientation.reflection_axes.end(),
                     [&](float axis) { return rotation_allowed(orientation.rotation, rotation, 2.0 * axis); });
}

// ---- Copies ----

// The item's outline in input coordinates; nothing for an outline with holes or several parts,
// or with fewer than three vertices.
std::optional<Ring> outline_of(const ExtShape& shape) {
  if (const auto* r = std::get_if<ExtShape::Rectangle>(&shape.value)) {
    const double x_max = r->x_min + r->width;
    const double y_max = r->y_min + r->height;
    return Ring{{r->x_min, r->y_min}, {x_max, r->y_min}, {x_max, y_max}, {r->x_min, y_max}};
  }
  const std::vector<beltra::ExtPoint>* points = nullptr;
  if (const auto* s = std::get_if<ExtShape::SimplePolygon>(&shape.value)) points = &s->points;
  if (const auto* p = std::get_if<ExtShape::Polygon>(&shape.value); p && p->inner.empty()) points = &p->outer;
  if (points == nullptr) return std::nullopt;
  Ring ring;
  for (const auto& p : *points) ring.push_back({p.x, p.y});
  if (ring.size() >= 2 && ring.front().x == ring.back().x && ring.front().y == ring.back().y) ring.pop_back();
  if (ring.size() < 3) return std::nullopt;
  return ring;
}

Ring transformed(const Ring& outline, const ExtTransformation& t) {
  const double angle = static_cast<double>(t.rotation) * std::numbers::pi / 180.0;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  Ring out;
  out.reserve(outline.size());
  for (const Vec& p : outline) {
    const double y = t.reflected ? -p.y : p.y;
    out.push_back({c * p.x - s * y + t.translation.x, s * p.x + c * y + t.translation.y});
  }
  return out;
}

// One placed copy of an item.
struct Copy {
  std::size_t index = 0;  // in placed_items
  std::uint64_t item_id = 0;
  Ring ring;
  Box box;
  double area = 0.0;
};

std::string name(const Copy& c) { return fmt::format("{} (item {})", c.index, c.item_id); }

// The instance's items by id.
std::map<std::uint64_t, const ExtItem*> items_by_id(const ExtSPInstance& instance) {
  std::map<std::uint64_t, const ExtItem*> items;
  for (const ExtItem& item : instance.items) items.emplace(item.base.id, &item);
  return items;
}

// ---- The checks; each appends its problems ----

using Problems = std::vector<LayoutProblem>;

void check_width(double width, Problems& out) {
  if (!(std::isfinite(width) && width > 0.0))
    out.push_back({"width", fmt::format("strip width {} is not a positive finite number", width)});
}

void check_demand(const ExtSPInstance& instance, const ExtSPSolution& solution, Problems& out) {
  const auto items = items_by_id(instance);
  std::map<std::uint64_t, std::uint64_t> placed;
  const auto& copies = solution.layout.placed_items;
  for (std::size_t k = 0; k < copies.size(); ++k) {
    if (items.contains(copies[k].item_id))
      ++placed[copies[k].item_id];
    else
      out.push_back(
          {"unknown-id", fmt::format("copy {} (item {}): the instance has no such item", k, copies[k].item_id)});
  }
  for (const ExtItem& item : instance.items) {
    const std::uint64_t count = placed[item.base.id];
    if (count != item.demand)
      out.push_back(
          {"demand", fmt::format("item {} is placed {} times, its demand is {}", item.base.id, count, item.demand)});
  }
}

void check_rotations(const ExtSPInstance& instance, const ExtSPSolution& solution, Problems& out) {
  const auto items = items_by_id(instance);
  const auto& copies = solution.layout.placed_items;
  for (std::size_t k = 0; k < copies.size(); ++k) {
    const auto it = items.find(copies[k].item_id);
    if (it == items.end()) continue;
    const auto& orientation = it->second->base.orientation;
    const ExtTransformation& t = copies[k].transformation;
    const double rotation = t.rotation;
    const std::string copy = fmt::format("copy {} (item {})", k, copies[k].item_id);
    if (!t.reflected && !rotation_allowed(orientation.rotation, rotation, 0.0)) {
      out.push_back({"rotation", fmt::format("{} is rotated by {} degrees, not an allowed rotation", copy, rotation)});
    } else if (t.reflected && orientation.reflection_axes.empty()) {
      out.push_back({"rotation", fmt::format("{} is mirrored, but the item has no reflection axes", copy)});
    } else if (t.reflected && !mirrored_rotation_allowed(orientation, rotation)) {
      out.push_back({"rotation", fmt::format("{} is mirrored and rotated by {} degrees, which is not 2t + r for an "
                                             "axis t and an allowed rotation r", copy, rotation)});
    }
  }
}

// The copies whose outline can be placed; copies of unknown items are left out (check_demand
// reports them), and so are those with a non-finite position, reported here as outside.
std::vector<Copy> placed_copies(const ExtSPInstance& instance, const ExtSPSolution& solution, Problems& out) {
  std::map<std::uint64_t, std::optional<Ring>> outlines;
  for (const ExtItem& item : instance.items) {
    std::optional<Ring> outline = outline_of(item.base.shape);
    if (!outline && item.demand > 0)
      out.push_back({"unsupported", fmt::format("item {}: its outline (holes, several parts or fewer than 3 vertices) "
                                                "is not checked", item.base.id)});
    outlines.emplace(item.base.id, std::move(outline));
  }
  std::vector<Copy> copies;
  const auto& placed = solution.layout.placed_items;
  for (std::size_t k = 0; k < placed.size(); ++k) {
    const auto it = outlines.find(placed[k].item_id);
    if (it == outlines.end() || !it->second) continue;
    Copy copy{k, placed[k].item_id, transformed(*it->second, placed[k].transformation), {}, ring_area(*it->second)};
    if (!all_finite(copy.ring)) {
      out.push_back({"outside", fmt::format("copy {} has a non-finite position", name(copy))});
      continue;
    }
    copy.box = box_of(copy.ring);
    copies.push_back(std::move(copy));
  }
  return copies;
}

void check_inside(const std::vector<Copy>& copies, double width, double height, Problems& out) {
  const double tolerance = kPositionTolerance * std::max(width, height);
  for (const Copy& c : copies) {
    const Box& b = c.box;
    if (b.x_min >= -tolerance && b.y_min >= -tolerance && b.x_max <= width + tolerance && b.y_max <= height + tolerance)
      continue;
    out.push_back({"outside", fmt::format("copy {} spans [{}, {}] x [{}, {}], outside the strip [0, {}] x [0, {}]",
                                          name(c), b.x_min, b.x_max, b.y_min, b.y_max, width, height)});
  }
}

// Pairs of copies (indices into `copies`, the smaller first) whose boxes, grown by `margin`,
// overlap or touch: a sweep over the boxes in the order of their left sides.
std::vector<std::pair<std::size_t, std::size_t>> candidate_pairs(const std::vector<Copy>& copies, double margin) {
  std::vector<std::size_t> order(copies.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return copies[a].box.x_min < copies[b].box.x_min; });
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t p = 0; p < order.size(); ++p) {
    const Box& a = copies[order[p]].box;
    for (std::size_t q = p + 1; q < order.size() && copies[order[q]].box.x_min <= a.x_max + margin; ++q) {
      const Box& b = copies[order[q]].box;
      if (b.y_min <= a.y_max + margin && a.y_min <= b.y_max + margin)
        pairs.emplace_back(std::min(order[p], order[q]), std::max(order[p], order[q]));
    }
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

// A power of two that maps the largest |coordinate| of the copies to below 2^kGridBits.
double grid_scale(const std::vector<Copy>& copies) {
  double reach = 0.0;
  for (const Copy& c : copies)
    reach = std::max(
        {reach, std::fabs(c.box.x_min), std::fabs(c.box.x_max), std::fabs(c.box.y_min), std::fabs(c.box.y_max)});
  if (!(reach > 0.0)) return 1.0;
  int exponent = 0;
  std::frexp(reach, &exponent);  // reach < 2^exponent
  return std::ldexp(1.0, kGridBits - exponent);
}

ClipperLib::Path to_grid(const Ring& ring, double scale) {
  ClipperLib::Path path;
  path.reserve(ring.size());
  for (const Vec& p : ring)
    path.push_back({static_cast<ClipperLib::cInt>(std::llround(p.x * scale)),
                    static_cast<ClipperLib::cInt>(std::llround(p.y * scale))});
  return path;
}

// The area of the intersection of two outlines, in grid units.
double intersection_area(const ClipperLib::Path& a, const ClipperLib::Path& b) {
  ClipperLib::Clipper clipper;
  clipper.AddPath(a, ClipperLib::ptSubject, true);
  clipper.AddPath(b, ClipperLib::ptClip, true);
  ClipperLib::Paths result;
  clipper.Execute(ClipperLib::ctIntersection, result, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  double area = 0.0;
  for (const ClipperLib::Path& p : result) area += ClipperLib::Area(p);  // holes count negative
  return area;
}

// Each pair of copies near each other: an overlap, or else a distance short of the separation
// (a pair that overlaps is not reported again for its separation).
void check_pairs(const std::vector<Copy>& copies, double separation, Problems& out) {
  const double scale = grid_scale(copies);
  std::vector<ClipperLib::Path> paths;
  paths.reserve(copies.size());
  for (const Copy& c : copies) paths.push_back(to_grid(c.ring, scale));
  const double least = separation * (1.0 - kSeparationTolerance);
  for (const auto& [i, j] : candidate_pairs(copies, separation)) {
    const Copy& a = copies[i];
    const Copy& b = copies[j];
    const double area = boxes_overlap(a.box, b.box) ? intersection_area(paths[i], paths[j]) / (scale * scale) : 0.0;
    if (area > kOverlapAreaTolerance * std::min(a.area, b.area)) {
      out.push_back({"overlap", fmt::format("copies {} and {} overlap by area {}", name(a), name(b), area)});
      continue;
    }
    if (!(separation > 0.0)) continue;
    const double distance = outline_distance(a.ring, b.ring);
    if (distance < least)
      out.push_back({"separation", fmt::format("copies {} and {} are {} apart, the separation is {}", name(a), name(b),
                                               distance, separation)});
  }
}

// What makes the instance one orvik would refuse, in the values the checks rely on.
std::optional<std::string> instance_fault(const ExtSPInstance& instance) {
  const double height = instance.strip_height;
  const double separation = instance.min_item_separation;
  if (!(std::isfinite(height) && height > 0.0))
    return fmt::format("strip height {} is not a positive finite number", height);
  if (!(std::isfinite(separation) && separation >= 0.0))
    return fmt::format("min_item_separation {} is not a finite number >= 0", separation);
  return std::nullopt;
}

}  // namespace

std::vector<LayoutProblem> check_layout(std::string_view instance_json, std::string_view solution_json) {
  const beltra::Result<ExtSPInstance> instance = beltra::parse_instance(instance_json);
  if (!instance) return {{"unreadable", "instance: " + instance.error().message()}};
  if (const auto fault = instance_fault(*instance)) return {{"unreadable", "instance: " + *fault}};
  const beltra::Result<beltra::ExtSPOutput> document = beltra::parse_solution_document(solution_json);
  if (!document) return {{"unreadable", "solution: " + document.error().message()}};
  const ExtSPSolution& solution = document->solution;

  Problems problems;
  const double width = solution.strip_width;
  const double height = instance->strip_height;
  check_width(width, problems);
  check_demand(*instance, solution, problems);
  check_rotations(*instance, solution, problems);
  const std::vector<Copy> copies = placed_copies(*instance, solution, problems);
  if (std::isfinite(width)) check_inside(copies, width, height, problems);
  check_pairs(copies, instance->min_item_separation, problems);
  return problems;
}

std::string describe(const std::vector<LayoutProblem>& problems) {
  std::string text;
  for (const LayoutProblem& p : problems) text += p.kind + ": " + p.message + "\n";
  return text;
}

}  // namespace orvik::testing
