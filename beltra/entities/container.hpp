#pragma once
// The space a layout places items in: its outline, zones and the engine of its static hazards.
// Immutable once built; copies share the outline and the base engine.
#include <array>
#include <memory>
#include <optional>

#include "beltra/collision_detection/cd_engine.hpp"
#include "beltra/entities/item.hpp"
#include "beltra/entities/quality_zone.hpp"
#include "beltra/entities/source_shape.hpp"
#include "beltra/geometry/fail_fast/sp_surrogate.hpp"
#include "beltra/geometry/primitives/simple_polygon.hpp"

namespace beltra {

struct Container {
  std::array<std::optional<QualityZone>, N_QUALITIES> quality_zones;  // slot q: quality q
  std::shared_ptr<const SourceShape> outer_source;
  std::shared_ptr<const SPolygon> outer;  // prepared outline: the exterior hazard's shape
  std::shared_ptr<const CDEngine> base_cde;  // static hazards only; never changed

  // Identity of the base engine: containers built separately never share it, equal or not.
  bool shares_static_base(const Container& other) const { return base_cde == other.base_cde; }
};

// A container with its base engine: the exterior on `outer`, then one hazard per zone shape
// (zones in slot order, shapes in order: Hole for quality 0, else InferiorQualityZone).
Container make_container(std::array<std::optional<QualityZone>, N_QUALITIES> quality_zones,
                         std::shared_ptr<const SourceShape> outer_source,
                         std::shared_ptr<const SPolygon> outer,
                         const SPSurrogateConfig& surrogate_config);

}  // namespace beltra
