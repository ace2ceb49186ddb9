#pragma once
// A saved state of a strip-packing problem. Immutable; copies share every shape and geometry.
#include <chrono>

#include "beltra/entities/layout_snapshot.hpp"
#include "beltra/probs/spp/entities/strip.hpp"

namespace beltra {

struct Solution {
  LayoutSnapshot layout_snapshot;
  Strip strip;  // at save time
  std::chrono::steady_clock::time_point time_stamp;

  float strip_width() const { return strip.width; }
  float density() const { return layout_snapshot.density(); }
};

}  // namespace beltra
