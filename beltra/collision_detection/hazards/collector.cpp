/*
 * Drops a collected hazard by scanning for an equal entity, because the map can look up only by
 * hazard key.
 */
#include "beltra/collision_detection/hazards/collector.hpp"

#include "beltra/util/invariant.hpp"

namespace beltra {

void HazardCollector::remove_by_entity(const HazardEntity& entity) {
  const auto key = entries_.find_if([&](const HazardEntity& e) { return e == entity; });
  BELTRA_INVARIANT(key.has_value(), "entity not found in collector");
  entries_.remove(*key);
}

}  // namespace beltra
