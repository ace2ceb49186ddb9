#pragma once
// Hazards: what a placed shape must not overlap, with geometry prepared once for the narrow
// phase. Shapes and prepared geometry are immutable and shared, so copying a hazard copies
// pointers only.
#include "beltra/collision_detection/hazards/hazard_key.hpp"
#include "beltra/geometry/d_transformation.hpp"
#include "beltra/geometry/primitives/edge.hpp"
#include "beltra/geometry/primitives/rect.hpp"
#include "beltra/geometry/primitives/simple_polygon.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <variant>
#include <vector>

namespace beltra {

// The variants of a hazard entity (HazardEntity::PlacedItem etc.).
// A placed item: dynamic, registered and removed as items come and go.
struct PlacedItemEntity {
  std::uint64_t id = 0;  // position of the item in the instance's item list
  PlacedItemKey pk;
  DTransformation dt;
};
// The outside of the container.
struct ExteriorEntity {};
// A shape of the container's quality-0 zone; idx counts the zone's shapes from 0.
struct HoleEntity {
  std::size_t idx = 0;
};
// A shape of a zone of quality above 0.
struct InferiorQualityZoneEntity {
  std::size_t quality = 0;
  std::size_t idx = 0;
};

// What a hazard stands for.
struct HazardEntity {
  using PlacedItem = PlacedItemEntity;
  using Exterior = ExteriorEntity;
  using Hole = HoleEntity;
  using InferiorQualityZone = InferiorQualityZoneEntity;

  std::variant<PlacedItem, Exterior, Hole, InferiorQualityZone> v;

  HazardEntity() = default;
  HazardEntity(PlacedItem p) : v(p) {}
  HazardEntity(Exterior e) : v(e) {}
  HazardEntity(Hole h) : v(h) {}
  HazardEntity(InferiorQualityZone z) : v(z) {}

  bool is_exterior() const { return std::holds_alternative<Exterior>(v); }
  const PlacedItem* placed_item() const { return std::get_if<PlacedItem>(&v); }
  const InferiorQualityZone* quality_zone() const { return std::get_if<InferiorQualityZone>(&v); }

  // Same variant and equal fields; the placement's floats compare with ==, so a NaN never
  // matches and 0.0 matches -0.0.
  friend bool operator==(const HazardEntity& a, const HazardEntity& b);
};

// A run of consecutive exterior edges whose non-horizontal edges all go the same way in y.
struct EdgeChain {
  std::uint32_t start = 0;  // first edge
  std::uint32_t end = 0;    // one past the last edge
  Rect bbox;
  float y_start = 0.0f;  // y of the first edge's start
  float y_end = 0.0f;    // y of the last edge's end
};

struct ExteriorGeometry {
  std::vector<Edge> edges;
  std::vector<EdgeChain> chains;  // cover all edges in order, 1 to 16 edges each
};

inline constexpr std::uint32_t k_max_chain_edges = 16;

struct HazardGeometry {
  // Edge bounding boxes in four columns of n: all x_min, all y_min, all x_max, all y_max.
  struct EdgeBoxes {
    std::shared_ptr<const float[]> edge_boxes;
    std::size_t len = 0;  // 4n
  };
  struct Exterior {
    std::shared_ptr<const ExteriorGeometry> geometry;
    bool is_rectangle = false;
  };

  std::variant<EdgeBoxes, Exterior> v;

  const EdgeBoxes* edge_boxes() const { return std::get_if<EdgeBoxes>(&v); }
  const Exterior* exterior() const { return std::get_if<Exterior>(&v); }
};

struct Hazard {
  HazardGeometry geometry;
  HazardEntity entity;
  std::shared_ptr<const SPolygon> shape;

  const Rect& bbox() const { return shape->bbox; }
  // The exterior geometry of the exterior hazard; stops when the hazard carries edge boxes.
  const HazardGeometry::Exterior& exterior_geometry() const;
};

Hazard new_hazard(HazardEntity entity, std::shared_ptr<const SPolygon> shape);
HazardGeometry build_hazard_geometry(const SPolygon& shape, bool exterior);

// The edges of a polygon in numbering order: edge i runs from vertex i to vertex (i + 1) mod n.
class PolygonEdges {
 public:
  explicit PolygonEdges(std::span<const Point> vertices) : v_(vertices) {}
  class Iter {
   public:
    Iter(std::span<const Point> v, std::size_t i) : v_(v), i_(i) {}
    Edge operator*() const { return Edge{v_[i_], v_[i_ + 1 == v_.size() ? 0 : i_ + 1]}; }
    Iter& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const Iter& o) const { return i_ == o.i_; }

   private:
    std::span<const Point> v_;
    std::size_t i_;
  };
  Iter begin() const { return {v_, 0}; }
  Iter end() const { return {v_, v_.size()}; }
  std::size_t size() const { return v_.size(); }

 private:
  std::span<const Point> v_;
};
inline PolygonEdges polygon_edges(const SPolygon& shape) { return PolygonEdges(shape.vertices); }

}  // namespace beltra
