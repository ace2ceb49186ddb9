#pragma once
// Fail-fast surrogate of a shape: inscribed circles (poles) covering most of it, and its convex
// hull as vertex indices.
#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "beltra/geometry/primitives/circle.hpp"

namespace beltra {

struct SPolygon;

struct SPSurrogateConfig {
  // At most max_poles poles once the poles cover more than coverage_threshold of the area.
  struct PoleLimit {
    std::size_t max_poles;
    float coverage_threshold;
    friend bool operator==(const PoleLimit&, const PoleLimit&) = default;
  };
  std::array<PoleLimit, 3> pole_limits{};
  // Fraction of the shape's area the fail-fast poles must cover, in [0, 1].
  float fail_fast_pole_area_ratio = 0.0f;

  friend bool operator==(const SPSurrogateConfig&, const SPSurrogateConfig&) = default;
};

struct SPSurrogate {
  std::vector<Circle> poles;  // poles[0] is the shape's pole of inaccessibility
  // Indices into the shape's current vertices, hull order, closed (first index repeated last).
  std::vector<std::size_t> convex_hull_indices;
  SPSurrogateConfig config;
  std::size_t n_fail_fast_poles = 0;
  float convex_hull_area = 0.0f;
  // Toggled by every transformation that reverses convex_hull_indices (mirrors).
  bool hull_indices_reversed = false;

  // The first n_fail_fast_poles poles.
  std::span<const Circle> ff_poles() const { return {poles.data(), n_fail_fast_poles}; }

  friend bool operator==(const SPSurrogate&, const SPSurrogate&) = default;
};

// Requires the polygon's pole of inaccessibility.
SPSurrogate generate_surrogate(const SPolygon& polygon, const SPSurrogateConfig& config);

}  // namespace beltra
