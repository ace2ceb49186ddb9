#pragma once
// The collision detection engine: every hazard of one layout (the container's static hazards
// and the placed items' dynamic ones) and the queries on them. A query runs the broad phase
// (the engine's square box, the hazard index) and then the narrow phase on each candidate.
//
// Copying an engine copies the slot map of hazards, the index columns and the static key set;
// shapes and prepared geometry are shared.
#include "beltra/collision_detection/hazard_index.hpp"
#include "beltra/collision_detection/hazards/collector.hpp"
#include "beltra/collision_detection/hazards/filter.hpp"
#include "beltra/collision_detection/hazards/hazard.hpp"
#include "beltra/collision_detection/narrow_phase.hpp"
#include "beltra/geometry/fail_fast/sp_surrogate.hpp"
#include "beltra/geometry/primitives/circle.hpp"
#include "beltra/geometry/primitives/rect.hpp"
#include "beltra/geometry/primitives/simple_polygon.hpp"
#include "beltra/util/invariant.hpp"
#include "beltra/util/slot_map.hpp"

#include <span>
#include <vector>

namespace beltra {

class CDEngine {
 public:
  // Registers the static hazards in order (the first gets slot index 1); exactly one of them
  // must be the exterior. `bbox` is the container's bounding box.
  CDEngine(const Rect& bbox, std::vector<Hazard> static_hazards, SPSurrogateConfig surrogate_config);

  HazardKey register_hazard(Hazard hazard);
  // Removes the first hazard, in slot order, with an equal entity; stops with
  // "Cannot deregister hazard that is not registered" when there is none.
  void deregister_hazard(const HazardEntity& entity);
  void deregister_hazard_by_key(HazardKey key);

  // The hazard under a key, which must be valid.
  const Hazard& hazard(HazardKey key) const;
  const Hazard& exterior() const { return hazard(exterior_key_); }
  HazardKey exterior_key() const { return exterior_key_; }
  bool is_static(HazardKey key) const { return static_keys_.contains(key); }

  const SlotMap<HazardKey, Hazard>& hazards() const { return hazards_; }
  const HazardIndex& hazard_index() const { return hazard_index_; }
  // The container's box grown into a square about its centre.
  const Rect& bbox() const { return bbox_; }
  const SPSurrogateConfig& surrogate_config() const { return surrogate_config_; }

  // Copies of the dynamic hazards, in slot order.
  std::vector<Hazard> snapshot_dynamic_hazards() const;
  // Makes the dynamic hazards equal, entity for entity, to the snapshot's; hazards present in
  // both keep their keys.
  void restore(std::span<const Hazard> snapshot);
  // Becomes a copy of `new_base` carrying this engine's dynamic hazards (under new keys).
  void rebase(const CDEngine& new_base);

  // Inserts every hazard the polygon collides with and that the collector does not yet hold;
  // ends as soon as the collector asks to stop.
  template <HazardCollecting C>
  void collect_poly_collisions(const SPolygon& shape, C& collector) const;
  // The same for a list of circles (a shape's fail-fast poles).
  template <HazardCollecting C>
  void collect_surrogate_collisions(std::span<const Circle> circles, C& collector) const;

  // Whether the polygon collides with any hazard that passes the filter.
  bool detect_poly_collision(const SPolygon& shape, const HazardFilter& filter) const;
  bool detect_surrogate_collision(std::span<const Circle> circles, const HazardFilter& filter) const;

 private:
  // The exterior test of polygon queries: square-box overlap and containment, then the edges.
  bool poly_collides_with_exterior(const SPolygon& shape) const;
  const Hazard& hazard_unchecked(HazardKey key) const { return *hazards_.get(key); }

  SlotMap<HazardKey, Hazard> hazards_;
  HazardIndex hazard_index_;
  SecondaryMap<HazardKey, Unit> static_keys_;
  HazardKey exterior_key_;
  Rect bbox_;
  SPSurrogateConfig surrogate_config_;
};

template <HazardCollecting C>
void CDEngine::collect_poly_collisions(const SPolygon& shape, C& collector) const {
  if (!collector.contains(exterior_key_) && poly_collides_with_exterior(shape)) {
    collector.insert(exterior_key_, HazardEntity::Exterior{});
    if (collector.should_stop()) return;
  }
  hazard_index_.query(shape.bbox, [&](HazardKey key) {
    if (collector.contains(key)) return false;
    const Hazard& h = hazard_unchecked(key);
    if (!collides_with_hazard(shape, h)) return false;
    collector.insert(key, h.entity);
    return static_cast<bool>(collector.should_stop());
  });
}

template <HazardCollecting C>
void CDEngine::collect_surrogate_collisions(std::span<const Circle> circles, C& collector) const {
  const Hazard& ext = exterior();
  for (const Circle& c : circles) {
    if (!collector.contains(exterior_key_) && circle_collides_with_exterior(ext, c)) {
      collector.insert(exterior_key_, HazardEntity::Exterior{});
      if (collector.should_stop()) return;
    }
  }
  hazard_index_.query_circles(circles, [&](std::size_t j, HazardKey key) {
    if (collector.contains(key)) return false;
    const Hazard& h = hazard_unchecked(key);
    if (!circle_collides_with_hazard(circles[j], h)) return false;
    collector.insert(key, h.entity);
    return static_cast<bool>(collector.should_stop());
  });
}

}  // namespace beltra
