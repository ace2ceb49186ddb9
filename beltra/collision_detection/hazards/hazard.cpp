/*
 * Builds the geometry that the narrow phase reads and defines when two hazard entities are equal.
 * The entity decides which form is prepared: the exterior gets its edges grouped into vertically
 * monotone chains plus a rectangle flag, while other hazards get one bounding box per edge, stored
 * in columns. The result is held through shared pointers to const, so copies of a hazard share it.
 */
#include "beltra/collision_detection/hazards/hazard.hpp"

#include "beltra/util/invariant.hpp"

#include <bit>
#include <cmath>
#include <utility>

namespace beltra {

namespace {

struct EntityEq {
  bool operator()(const HazardEntity::PlacedItem& a, const HazardEntity::PlacedItem& b) const {
    return a.id == b.id && a.pk == b.pk && a.dt.rotation == b.dt.rotation &&
           a.dt.translation.first == b.dt.translation.first &&
           a.dt.translation.second == b.dt.translation.second && a.dt.reflected == b.dt.reflected;
  }
  bool operator()(HazardEntity::Exterior, HazardEntity::Exterior) const { return true; }
  bool operator()(HazardEntity::Hole a, HazardEntity::Hole b) const { return a.idx == b.idx; }
  bool operator()(HazardEntity::InferiorQualityZone a, HazardEntity::InferiorQualityZone b) const {
    return a.quality == b.quality && a.idx == b.idx;
  }
  // Chosen for two different variants, since the exact overloads above win when the types match.
  template <class A, class B>
  bool operator()(const A&, const B&) const {
    return false;
  }
};

// One allocation holds four columns of n floats: with n = 4, x_min starts at 0, y_min at 4, x_max
// at 8 and y_max at 12. The last edge wraps round to vertex 0.
std::shared_ptr<const float[]> build_edge_boxes(const SPolygon& shape) {
  const auto& v = shape.vertices;
  const std::size_t n = v.size();
  auto boxes = std::make_shared<float[]>(4 * n);
  float* x_min = boxes.get();
  float* y_min = x_min + n;
  float* x_max = y_min + n;
  float* y_max = x_max + n;
  for (std::size_t i = 0; i < n; ++i) {
    const Point a = v[i], b = v[i + 1 == n ? 0 : i + 1];
    x_min[i] = std::fmin(a.x, b.x);
    y_min[i] = std::fmin(a.y, b.y);
    x_max[i] = std::fmax(a.x, b.x);
    y_max[i] = std::fmax(a.y, b.y);
  }
  return boxes;
}

Rect edge_bbox(const Edge& e) {
  return Rect{std::fmin(e.start.x, e.end.x), std::fmin(e.start.y, e.end.y),
              std::fmax(e.start.x, e.end.x), std::fmax(e.start.y, e.end.y)};
}

// -1, 0 or +1: the vertical direction of an edge; only identical bit patterns are horizontal,
// and -0.0 lies below +0.0 (the total order of floats).
int vertical_direction(float y0, float y1) {
  // Negative floats have all bits flipped, so a larger magnitude ranks lower; the others get the
  // top bit set and rank above them. For example, -0.0 becomes 0x7FFFFFFF and +0.0 becomes
  // 0x80000000.
  const auto key = [](float f) {
    const auto bits = std::bit_cast<std::int32_t>(f);
    return bits < 0 ? ~bits : bits | std::numeric_limits<std::int32_t>::min();
  };
  // Map to unsigned order preserving keys.
  const auto k0 = static_cast<std::uint32_t>(key(y0)), k1 = static_cast<std::uint32_t>(key(y1));
  return k1 > k0 ? 1 : (k1 < k0 ? -1 : 0);
}

std::shared_ptr<const ExteriorGeometry> build_exterior_geometry(const SPolygon& shape) {
  auto geo = std::make_shared<ExteriorGeometry>();
  for (Edge e : polygon_edges(shape)) geo->edges.push_back(e);
  int d = 0;
  for (std::uint32_t i = 0; i < geo->edges.size(); ++i) {
    const Edge& e = geo->edges[i];
    const int dir = vertical_direction(e.start.y, e.end.y);
    const Rect eb = edge_bbox(e);
    // Fetched anew for each edge, since push_back may move the chains.
    EdgeChain* cur = geo->chains.empty() ? nullptr : &geo->chains.back();
    // A full chain or a reversal starts a new one; horizontal edges join either direction. Edges
    // going up, flat, up, down give the chains [0, 3) and [3, 4).
    if (cur == nullptr || cur->end - cur->start == k_max_chain_edges || (dir != 0 && d != 0 && dir != d)) {
      geo->chains.push_back(EdgeChain{i, i + 1, eb, e.start.y, e.end.y});
      d = dir;
    } else {
      cur->end = i + 1;
      cur->bbox = Rect{std::fmin(cur->bbox.x_min, eb.x_min), std::fmin(cur->bbox.y_min, eb.y_min),
                       std::fmax(cur->bbox.x_max, eb.x_max), std::fmax(cur->bbox.y_max, eb.y_max)};
      cur->y_end = e.end.y;
      // A chain that opens with horizontal edges takes its direction from the first edge that is
      // not.
      if (d == 0) d = dir;
    }
  }
  return geo;
}

bool is_axis_rectangle(const SPolygon& shape) {
  if (shape.vertices.size() != 4) return false;
  const Rect& b = shape.bbox;
  // The comparison is exact, so a vertex even one rounding step off the box's sides gives false.
  for (const Point& p : shape.vertices) {
    if (!(p.x == b.x_min || p.x == b.x_max) || !(p.y == b.y_min || p.y == b.y_max)) return false;
  }
  return true;
}

}  // namespace

bool operator==(const HazardEntity& a, const HazardEntity& b) { return std::visit(EntityEq{}, a.v, b.v); }

const HazardGeometry::Exterior& Hazard::exterior_geometry() const {
  const HazardGeometry::Exterior* ext = geometry.exterior();
  BELTRA_INVARIANT(ext != nullptr,
                   "internal error: entered unreachable code: the exterior has exterior geometry");
  return *ext;
}

HazardGeometry build_hazard_geometry(const SPolygon& shape, bool exterior) {
  if (exterior) {
    return HazardGeometry{HazardGeometry::Exterior{build_exterior_geometry(shape), is_axis_rectangle(shape)}};
  }
  return HazardGeometry{HazardGeometry::EdgeBoxes{build_edge_boxes(shape), 4 * shape.vertices.size()}};
}

Hazard new_hazard(HazardEntity entity, std::shared_ptr<const SPolygon> shape) {
  // Must come before the return, which moves from both the entity and the shape read here.
  HazardGeometry g = build_hazard_geometry(*shape, entity.is_exterior());
  return Hazard{std::move(g), std::move(entity), std::move(shape)};
}

}  // namespace beltra
