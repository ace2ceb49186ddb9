#pragma once
// An item of an instance: its prepared collision shape, its input shape and its orientations.
// Shared read-only after import.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "beltra/entities/rotation_set.hpp"
#include "beltra/entities/source_shape.hpp"
#include "beltra/geometry/fail_fast/sp_surrogate.hpp"
#include "beltra/geometry/primitives/simple_polygon.hpp"

namespace beltra {

// Quality levels of container zones are 0 .. N_QUALITIES - 1.
inline constexpr std::size_t N_QUALITIES = 10;

struct Item {
  // Zones of at least this quality are no obstacle to the item; none: every zone is.
  std::optional<std::size_t> min_quality;
  RotationSet allowed_rotations;
  // Rotations of mirrored placements; none: the item is never mirrored.
  std::optional<RotationSet> allowed_reflected_rotations;
  std::shared_ptr<const SourceShape> source_shape;
  // The prepared shape with its surrogate; the input shape's centroid lies at the origin.
  std::shared_ptr<const SPolygon> shape;
  std::size_t id = 0;  // position in the instance's item list
  std::uint64_t external_id = 0;
  SPSurrogateConfig surrogate_config;
};

}  // namespace beltra
