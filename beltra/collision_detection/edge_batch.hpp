#pragma once
// The batch of query edges of the polygon tests: up to 64 edges in columns (1024 bytes, on the
// caller's stack), tested four at a time against one hazard edge.
#include "beltra/util/lanes.hpp"
#include "beltra/geometry/primitives/point.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace beltra {
namespace detail {

inline constexpr float k_batch_pad = std::numeric_limits<float>::quiet_NaN();

// Up to 64 query edges in columns.
struct EdgeBatch {
  static constexpr std::uint32_t k_capacity = 64;
  alignas(16) float x0[k_capacity];
  alignas(16) float y0[k_capacity];
  alignas(16) float x1[k_capacity];
  alignas(16) float y1[k_capacity];
  std::uint32_t n = 0;

  bool full() const { return n == k_capacity; }
  void push(Point a, Point b) {
    x0[n] = a.x;
    y0[n] = a.y;
    x1[n] = b.x;
    y1[n] = b.y;
    ++n;
  }
  // Fills the lanes after the last edge up to a multiple of four with NaN, so they never hit.
  std::uint32_t seal() {
    const std::uint32_t lanes = (n + 3) & ~3u;
    for (std::uint32_t i = n; i < lanes; ++i) x0[i] = y0[i] = x1[i] = y1[i] = k_batch_pad;
    return lanes;
  }
};

// Whether any sealed batch edge (first edge) intersects the edge s2 -> t2 (second edge); lane
// for lane the arithmetic of edges_intersect, with no branches inside the lanes.
inline bool batch_hits(const EdgeBatch& b, std::uint32_t lanes, Point s2, Point t2) {
  const F4 lo2x = splat4(fmin_nan(s2.x, t2.x)), hi2x = splat4(fmax_nan(s2.x, t2.x));
  const F4 lo2y = splat4(fmin_nan(s2.y, t2.y)), hi2y = splat4(fmax_nan(s2.y, t2.y));
  const F4 d2x = splat4(t2.x - s2.x), d2y = splat4(t2.y - s2.y);
  const F4 t2x = splat4(t2.x), t2y = splat4(t2.y);
  const F4 zero = splat4(0.0f), one = splat4(1.0f);
  for (std::uint32_t i = 0; i < lanes; i += 4) {
    const F4 s1x = load4(b.x0 + i), s1y = load4(b.y0 + i);
    const F4 t1x = load4(b.x1 + i), t1y = load4(b.y1 + i);
    const M4 box = (min4(s1x, t1x) <= hi2x) & (lo2x <= max4(s1x, t1x)) &
                   (min4(s1y, t1y) <= hi2y) & (lo2y <= max4(s1y, t1y));
    const F4 d1x = t1x - s1x, d1y = t1y - s1y;
    const F4 denom = d1x * d2y - d1y * d2x;
    const F4 wx = t1x - t2x, wy = t1y - t2y;
    const F4 ua = (d2y * wx - d2x * wy) / denom;
    const F4 ub = (d1y * wx - d1x * wy) / denom;
    const M4 hit = box & (denom != zero) & (ua >= zero) & (ua <= one) & (ub >= zero) & (ub <= one);
    if (bits4(hit) != 0) return true;
  }
  return false;
}

}  // namespace detail
}  // namespace beltra
