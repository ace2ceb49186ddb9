#pragma once
// Settings and direction of the shape preparation pipeline.
#include <optional>
#include <utility>

namespace beltra {

// Inflate steps may only add area (the result covers the input, used for items); Deflate steps
// may only remove area (used for the container).
enum class ShapeModifyMode : int { Inflate = 0, Deflate = 1 };

struct ShapeModifyConfig {
  // Largest relative area change of the simplification (0.001 = 0.1 %). Absent: neither
  // simplification nor concavity closing.
  std::optional<float> simplify_tolerance;
  // Distance by which the outline is moved. Absent or exactly 0: no offsetting.
  std::optional<float> offset;
  // (max_bridge_ratio, max_area_ratio): the longest bridge as a fraction of the diameter and the
  // largest area a closing may change as a fraction of the area. Needs simplify_tolerance.
  std::optional<std::pair<float, float>> concavity_closing;

  friend bool operator==(const ShapeModifyConfig&, const ShapeModifyConfig&) = default;
};

}  // namespace beltra
