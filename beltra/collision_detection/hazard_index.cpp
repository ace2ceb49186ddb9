/*
 * Keeps the hazard keys and their box columns in step, one entry per hazard, sorted by x_min. Each
 * insertion or removal shifts the later entries, so the block maxima are recomputed from the
 * changed position on; earlier blocks stay as they were. Queries depend on both: the sort order
 * bounds the candidates and the maxima rule out blocks.
 */
#include "beltra/collision_detection/hazard_index.hpp"

#include "beltra/util/invariant.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace beltra {

void HazardIndex::insert(HazardKey key, const Rect& bbox) {
  const auto pos = static_cast<std::size_t>(
      std::upper_bound(x_min_.begin(), x_min_.end(), bbox.x_min) - x_min_.begin());
  const auto at = [pos](auto& col) { return col.begin() + static_cast<std::ptrdiff_t>(pos); };
  keys_.insert(at(keys_), key);
  x_min_.insert(at(x_min_), bbox.x_min);
  y_min_.insert(at(y_min_), bbox.y_min);
  x_max_.insert(at(x_max_), bbox.x_max);
  y_max_.insert(at(y_max_), bbox.y_max);
  recompute_block_maxima(pos);
}

void HazardIndex::remove(HazardKey key, float x_min) {
  const auto q = static_cast<std::size_t>(
      std::lower_bound(x_min_.begin(), x_min_.end(), x_min) - x_min_.begin());
  // Entries with equal x_min are adjacent, so the scan starts at the first of them and the key
  // decides.
  std::size_t pos = q;
  while (pos < keys_.size() && keys_[pos] != key) ++pos;
  BELTRA_INVARIANT(pos < keys_.size(), "hazard not in index");
  const auto at = [pos](auto& col) { return col.begin() + static_cast<std::ptrdiff_t>(pos); };
  keys_.erase(at(keys_));
  x_min_.erase(at(x_min_));
  y_min_.erase(at(y_min_));
  x_max_.erase(at(x_max_));
  y_max_.erase(at(y_max_));
  recompute_block_maxima(pos);
}

std::size_t HazardIndex::candidate_count(float x_max_query) const {
  if (x_min_.size() <= k_block) return x_min_.size();
  return static_cast<std::size_t>(std::upper_bound(x_min_.begin(), x_min_.end(), x_max_query) -
                                  x_min_.begin());
}

void HazardIndex::recompute_block_maxima(std::size_t from_entry) {
  const std::size_t first_block = from_entry / k_block;
  // Rounds up: 65 entries make two blocks. Removing entry 64 then leaves one, so the resize drops
  // the second block and the loop has nothing to do.
  const std::size_t n_blocks = (x_max_.size() + k_block - 1) / k_block;
  block_max_.resize(n_blocks);
  for (std::size_t b = first_block; b < n_blocks; ++b) {
    float m = -std::numeric_limits<float>::infinity();
    const std::size_t end = std::min(x_max_.size(), (b + 1) * k_block);
    for (std::size_t i = b * k_block; i < end; ++i) m = std::fmax(m, x_max_[i]);
    block_max_[b] = m;
  }
}

}  // namespace beltra
