#pragma once
// A region of a container in which only items of sufficient quality may lie (quality 0: a hole).
#include <cstddef>
#include <memory>
#include <vector>

#include "beltra/geometry/primitives/simple_polygon.hpp"

namespace beltra {

struct QualityZone {
  std::vector<std::shared_ptr<const SPolygon>> source_shapes;  // as read
  std::vector<std::shared_ptr<const SPolygon>> shapes;         // prepared; entry i matches source i
  std::size_t quality = 0;                                     // also the zone's slot
};

}  // namespace beltra
