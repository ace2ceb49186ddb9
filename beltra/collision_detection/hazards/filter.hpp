#pragma once
// Which hazards a detecting query ignores.
#include "beltra/collision_detection/hazards/hazard.hpp"
#include "beltra/collision_detection/hazards/hazard_key.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

namespace beltra {

// A hazard passes unless its key is listed or it is an inferior-quality zone whose quality is
// at least `min_quality`. The default filter passes everything.
struct HazardFilter {
  std::vector<HazardKey> ignored;
  std::optional<std::size_t> min_quality;

  bool passes(HazardKey key, const HazardEntity& entity) const {
    if (std::find(ignored.begin(), ignored.end(), key) != ignored.end()) return false;
    if (min_quality) {
      if (const auto* z = entity.quality_zone(); z != nullptr && z->quality >= *min_quality) return false;
    }
    return true;
  }
};

}  // namespace beltra
