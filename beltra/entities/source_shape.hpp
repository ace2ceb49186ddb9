#pragma once
// A shape as read from the input, with the four inputs that prepare its collision shape.
#include "beltra/geometry/d_transformation.hpp"
#include "beltra/geometry/primitives/simple_polygon.hpp"
#include "beltra/geometry/shape_modification/shape_modify_config.hpp"

namespace beltra {

struct SourceShape {
  SPolygon shape;                 // input coordinates, not moved
  DTransformation pre_transform;  // applied before the modification (items: minus the centroid)
  ShapeModifyConfig modify_config;
  ShapeModifyMode mode = ShapeModifyMode::Inflate;
};

}  // namespace beltra
