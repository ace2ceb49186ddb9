#include "orvik/eval/collision_loss.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "beltra/util/invariant.hpp"

namespace orvik {

namespace {

constexpr float k_pi = 3.1415927f;

const beltra::SPSurrogate& surrogate_of(const beltra::SPolygon& shape) {
  BELTRA_INVARIANT(shape.surrogate.has_value(), "surrogate not generated");
  return *shape.surrogate;
}

// A collision is never free: a proxy that rounds to zero (a sliver whose hull area is 0 in float,
// a shape so small that eps^2 underflows) becomes the smallest positive normal float.
inline float at_least_smallest(float loss) { return loss == 0.0f ? std::numeric_limits<float>::min() : loss; }

// max/min that take the first operand when the second is NaN.
inline float max_keep_first(float a, float b) { return b > a ? b : a; }
inline float min_keep_first(float a, float b) { return b < a ? b : a; }

}  // namespace

namespace {

// The pole-pair terms min(p.r, q.r) x f(pd) of one pole p against the poles of B given as
// columns, written to `terms`. Branch-free and four lanes at a time; the lanes compute exactly
// the scalar formula, so the sum taken afterwards in pole order is unchanged.
[[gnu::always_inline]] inline void pole_terms(const beltra::Circle& p, const float* qx, const float* qy,
                                              const float* qr, std::size_t n, float eps, float eps2, float two_eps,
                                              float* terms) {
  std::size_t k = 0;
#if defined(__SSE2__)
  const __m128 px = _mm_set1_ps(p.center.x), py = _mm_set1_ps(p.center.y), pr = _mm_set1_ps(p.radius);
  const __m128 veps = _mm_set1_ps(eps), veps2 = _mm_set1_ps(eps2), vtwo_eps = _mm_set1_ps(two_eps);
  for (; k + 4 <= n; k += 4) {
    const __m128 x = _mm_loadu_ps(qx + k), y = _mm_loadu_ps(qy + k), r = _mm_loadu_ps(qr + k);
    const __m128 dx = _mm_sub_ps(px, x), dy = _mm_sub_ps(py, y);
    const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)));
    const __m128 pd = _mm_sub_ps(_mm_add_ps(pr, r), d);
    const __m128 tail = _mm_div_ps(veps2, _mm_sub_ps(vtwo_eps, pd));
    const __m128 deep = _mm_cmpge_ps(pd, veps);  // false for NaN: the tail is taken
    const __m128 f = _mm_or_ps(_mm_and_ps(deep, pd), _mm_andnot_ps(deep, tail));
    _mm_storeu_ps(terms + k, _mm_mul_ps(_mm_min_ps(r, pr), f));  // min(p.r, q.r)
  }
#endif
  for (; k < n; ++k) {
    const float dx = p.center.x - qx[k];
    const float dy = p.center.y - qy[k];
    const float d = std::sqrt(dx * dx + dy * dy);
    const float pd = p.radius + qr[k] - d;
    // Shallow and non-overlapping pole pairs still contribute a small positive tail.
    const float f = pd >= eps ? pd : eps2 / (two_eps - pd);
    terms[k] = std::min(p.radius, qr[k]) * f;
  }
}

// The pair proxy, times `weight` when `Capped`. A capped evaluation returns as soon as a partial
// sum proves the result greater than `limit`: every pole term is nonnegative, so the partial sums
// and the rounded operations after them never exceed the full value.
template <bool Capped>
float pair_proxy(const beltra::SPolygon& a, const beltra::SPolygon& b, float weight, float limit) {
  const beltra::SPSurrogate& sa = surrogate_of(a);
  const beltra::SPSurrogate& sb = surrogate_of(b);
  const float eps = 0.01f * max_keep_first(a.diameter, b.diameter);
  const float eps2 = eps * eps;
  const float two_eps = 2.0f * eps;
  const float hull = std::sqrt(std::sqrt(sa.convex_hull_area) * std::sqrt(sb.convex_hull_area));
  const auto value = [&](float s) {
    const float v = at_least_smallest(std::sqrt(eps2 + s * k_pi) * hull);
    return Capped ? v * weight : v;
  };

  if constexpr (Capped) {
    const float least = value(0.0f);
    if (least > limit) return least;
  }

  // B's poles as columns on the stack; surrogates hold far fewer poles than this.
  constexpr std::size_t k_max = 1024;
  const std::size_t n = sb.poles.size();
  BELTRA_INVARIANT(n <= k_max, "surrogate with {} poles", n);
  float qx[k_max], qy[k_max], qr[k_max], terms[k_max];
  for (std::size_t k = 0; k < n; ++k) {
    qx[k] = sb.poles[k].center.x;
    qy[k] = sb.poles[k].center.y;
    qr[k] = sb.poles[k].radius;
  }

  float s = 0.0f;
  for (const beltra::Circle& p : sa.poles) {
    pole_terms(p, qx, qy, qr, n, eps, eps2, two_eps, terms);
    for (std::size_t k = 0; k < n; ++k) s += terms[k];
    if constexpr (Capped) {
      const float lower = value(s);
      if (lower > limit) return lower;
    }
  }
  return value(s);
}

}  // namespace

float pair_overlap_proxy(const beltra::SPolygon& a, const beltra::SPolygon& b) {
  return pair_proxy<false>(a, b, 1.0f, 0.0f);
}

float weighted_pair_overlap_proxy(const beltra::SPolygon& a, const beltra::SPolygon& b, float weight,
                                  float limit) {
  if (limit == std::numeric_limits<float>::infinity()) return pair_proxy<false>(a, b, 1.0f, 0.0f) * weight;
  return pair_proxy<true>(a, b, weight, limit);
}

float container_overlap_proxy(const beltra::SPolygon& a, const beltra::Rect& r) {
  const beltra::SPSurrogate& sa = surrogate_of(a);
  const beltra::Rect& b = a.bbox;
  const float area = (b.x_max - b.x_min) * (b.y_max - b.y_min);
  const float lo_x = max_keep_first(b.x_min, r.x_min);
  const float lo_y = max_keep_first(b.y_min, r.y_min);
  const float hi_x = min_keep_first(b.x_max, r.x_max);
  const float hi_y = min_keep_first(b.y_max, r.y_max);

  float k;
  if (lo_x < hi_x && lo_y < hi_y) {
    // The part of the box outside the container plus a small share of the whole box.
    k = area * 1e-4f + (area - (hi_x - lo_x) * (hi_y - lo_y));
  } else {
    const auto centre = [](float lo, float hi) {
      return static_cast<float>((static_cast<double>(lo) + static_cast<double>(hi)) * 0.5);
    };
    const float dx = centre(b.x_min, b.x_max) - centre(r.x_min, r.x_max);
    const float dy = centre(b.y_min, b.y_max) - centre(r.y_min, r.y_max);
    k = std::sqrt(dx * dx + dy * dy) + area;
  }
  const float sk = std::sqrt(k);
  return at_least_smallest((sk + sk) * std::sqrt(std::sqrt(sa.convex_hull_area) * std::sqrt(sa.convex_hull_area)));
}

}  // namespace orvik
