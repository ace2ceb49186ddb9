/*
 * Sums input areas, not those of the prepared collision shapes: two items of area 2 in a container
 * of 16 give 0.25.
 */
#include "beltra/entities/layout_snapshot.hpp"

namespace beltra {

float layout_density(const PlacedItems& placed_items, const Container& container) {
  float covered = 0.0f;
  for (const auto& entry : placed_items) covered += entry.value.item->source_shape->shape.area;
  return covered / container.outer_source->shape.area;
}

float LayoutSnapshot::density() const { return layout_density(placed_items, container); }

}  // namespace beltra
