#pragma once
// Closing of narrow concavities: bridges between non-adjacent vertices that fill a narrow pocket
// (Inflate) or cut off a thin spike (Deflate).
#include <cstddef>

#include "beltra/geometry/primitives/simple_polygon.hpp"
#include "beltra/geometry/shape_modification/shape_modify_config.hpp"
#include "beltra/util/error.hpp"

namespace beltra {

struct ClosedConcavities {
  SPolygon polygon;
  std::size_t count = 0;  // closings made
};

// Repeatedly replaces the boundary stretch between two non-adjacent vertices by a straight bridge
// no longer than max_bridge_ratio x diameter whose cut-off area is at most max_area_ratio x area,
// preferring the bridge that eliminates the most vertices. Fails with "invalid shape after
// closing concavity" when a closing leaves no valid polygon.
Result<ClosedConcavities> close_narrow_concavities(const SPolygon& polygon, ShapeModifyMode mode,
                                                   float max_bridge_ratio, float max_area_ratio);

}  // namespace beltra
