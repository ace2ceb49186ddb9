#pragma once
// Keys of the engine's hazards and of the layout's placed items. Both are generational slot map
// keys; distinct tags keep them apart as types.
#include "beltra/util/slot_map.hpp"

namespace beltra {

using HazardKey = SlotKey<struct HazardKeyTag>;
// Declared here because a placed item's hazard names its placed-item key.
using PlacedItemKey = SlotKey<struct PlacedItemKeyTag>;

}  // namespace beltra
