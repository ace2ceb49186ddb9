#pragma once
// A copy of an item placed in a layout.
#include <memory>

#include "beltra/entities/item.hpp"
#include "beltra/geometry/d_transformation.hpp"
#include "beltra/geometry/primitives/simple_polygon.hpp"

namespace beltra {

struct PlacedItem {
  std::shared_ptr<const Item> item;
  // The item's prepared shape transformed by d_transf; also the shape of the item's hazard.
  std::shared_ptr<const SPolygon> shape;
  DTransformation d_transf;
};

}  // namespace beltra
