#pragma once
// Broad phase: the bounding boxes of all hazards but the exterior, kept sorted by x_min in
// columns, with the largest x_max of every block of 64 entries so that whole blocks can be
// skipped. A query is a binary search, a walk over the blocks and 64-bit candidate masks.
#include "beltra/collision_detection/hazards/hazard_key.hpp"
#include "beltra/util/lanes.hpp"
#include "beltra/geometry/primitives/circle.hpp"
#include "beltra/geometry/primitives/rect.hpp"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace beltra {

class HazardIndex {
 public:
  static constexpr std::size_t k_block = 64;

  std::size_t size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }

  // Adds an entry after all entries whose x_min is at most bbox.x_min.
  void insert(HazardKey key, const Rect& bbox);
  // Removes the entry of `key`, which was inserted with a box whose x_min is `x_min`.
  // Stops with "hazard not in index" when there is none.
  void remove(HazardKey key, float x_min);

  // Calls f(key) for every entry whose box overlaps `r` (touching included), in ascending
  // entry order, until f returns true. Returns whether f stopped the walk.
  template <class F>
  bool query(const Rect& r, F&& f) const {
    const std::size_t c = candidate_count(r.x_max);
    for (std::size_t b = 0; b * k_block < c; ++b) {
      if (r.x_min > block_max_[b]) continue;
      std::uint64_t mask = block_mask(b, c, r.x_min, r.y_min, r.x_max, r.y_max);
      while (mask != 0) {
        const std::size_t i = b * k_block + static_cast<std::size_t>(std::countr_zero(mask));
        mask &= mask - 1;
        if (f(keys_[i])) return true;
      }
    }
    return false;
  }

  // Calls f(j, key) for every circle j and every entry whose box overlaps the circle's box:
  // block by block, within a block circle by circle, within a circle by ascending entry.
  // Stops when f returns true and returns whether it did.
  template <class F>
  bool query_circles(std::span<const Circle> circles, F&& f) const {
    if (circles.empty() || keys_.empty()) return false;
    float ux_min = std::numeric_limits<float>::infinity(), uy_min = ux_min;
    float ux_max = -ux_min, uy_max = -ux_min;
    for (const Circle& c : circles) {
      ux_min = detail::fmin_nan(ux_min, c.center.x - c.radius);
      uy_min = detail::fmin_nan(uy_min, c.center.y - c.radius);
      ux_max = detail::fmax_nan(ux_max, c.center.x + c.radius);
      uy_max = detail::fmax_nan(uy_max, c.center.y + c.radius);
    }
    const std::size_t c = candidate_count(ux_max);
    for (std::size_t b = 0; b * k_block < c; ++b) {
      if (ux_min > block_max_[b]) continue;
      const std::uint64_t mask = block_mask(b, c, ux_min, uy_min, ux_max, uy_max);
      if (mask == 0) continue;
      for (std::size_t j = 0; j < circles.size(); ++j) {
        const float x = circles[j].center.x, y = circles[j].center.y, rad = circles[j].radius;
        const float cx_min = x - rad, cx_max = x + rad, cy_min = y - rad, cy_max = y + rad;
        for (std::uint64_t m = mask; m != 0; m &= m - 1) {
          const std::size_t i = b * k_block + static_cast<std::size_t>(std::countr_zero(m));
          if (x_min_[i] <= cx_max && x_max_[i] >= cx_min && y_min_[i] <= cy_max &&
              y_max_[i] >= cy_min && f(j, keys_[i]))
            return true;
        }
      }
    }
    return false;
  }

  // Columns, for tests and diagnostics.
  std::span<const HazardKey> keys() const { return keys_; }
  std::span<const float> x_mins() const { return x_min_; }
  std::span<const float> block_maxima() const { return block_max_; }

 private:
  // Entries past the returned count have x_min > x_max_query and cannot overlap. Searching
  // only pays beyond one block.
  std::size_t candidate_count(float x_max_query) const;
  std::uint64_t block_mask(std::size_t b, std::size_t c, float qx_min, float qy_min, float qx_max,
                           float qy_max) const {
    const std::size_t start = b * k_block;
    const std::size_t count = c - start < k_block ? c - start : k_block;
    return detail::overlap_mask64(x_min_.data(), y_min_.data(), x_max_.data(), y_max_.data(), start,
                                  count, qx_min, qy_min, qx_max, qy_max);
  }
  void recompute_block_maxima(std::size_t from_entry);

  std::vector<HazardKey> keys_;
  std::vector<float> x_min_, y_min_, x_max_, y_max_;
  std::vector<float> block_max_;
};

}  // namespace beltra
