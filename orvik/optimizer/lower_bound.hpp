#pragma once
// How narrow the strip of a problem can possibly get.
#include "beltra/probs/spp/entities/problem.hpp"

namespace orvik {

// The larger of the area bound (total item area over the container height) and, for items that
// may not rotate freely, the narrowest width the item needs at any allowed angle that fits the
// height; converted from the container's outline to strip widths. +inf when an item fits the
// height at none of its allowed angles.
float strip_width_lower_bound(const beltra::Problem& problem);

}  // namespace orvik
