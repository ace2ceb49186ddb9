#pragma once
// The description of the strip: its fixed height, its current width and how its container is
// built.
#include "beltra/geometry/fail_fast/sp_surrogate.hpp"
#include "beltra/geometry/shape_modification/shape_modify_config.hpp"

namespace beltra {

struct Strip {
  SPSurrogateConfig surrogate_config;  // kept by the container's engine
  float height = 0.0f;
  float width = 0.0f;
  // Applied to the strip outline in Deflate mode.
  ShapeModifyConfig container_modify_config;
};

}  // namespace beltra
