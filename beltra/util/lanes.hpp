#pragma once
// Four float lanes for the collision tests and the pole search: SSE2 where the target has it, plain arrays of four
// otherwise. Every operation is lane-wise IEEE arithmetic, so both forms give identical results.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define BELTRA_LANES_SSE2 1
#endif

namespace beltra {
namespace detail {

#if BELTRA_LANES_SSE2

struct F4 {
  __m128 v;
};
// Lane-wise comparison results: all bits set where true.
struct M4 {
  __m128 v;
};

inline F4 load4(const float* p) { return {_mm_loadu_ps(p)}; }
inline F4 splat4(float x) { return {_mm_set1_ps(x)}; }
inline F4 operator+(F4 a, F4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline F4 operator-(F4 a, F4 b) { return {_mm_sub_ps(a.v, b.v)}; }
inline F4 operator*(F4 a, F4 b) { return {_mm_mul_ps(a.v, b.v)}; }
inline F4 operator/(F4 a, F4 b) { return {_mm_div_ps(a.v, b.v)}; }
// For operands without NaN these equal std::min / std::max.
inline F4 min4(F4 a, F4 b) { return {_mm_min_ps(a.v, b.v)}; }
inline F4 max4(F4 a, F4 b) { return {_mm_max_ps(a.v, b.v)}; }
inline M4 operator<=(F4 a, F4 b) { return {_mm_cmple_ps(a.v, b.v)}; }
inline M4 operator>=(F4 a, F4 b) { return {_mm_cmpge_ps(a.v, b.v)}; }
inline M4 operator!=(F4 a, F4 b) { return {_mm_cmpneq_ps(a.v, b.v)}; }
inline M4 operator<(F4 a, F4 b) { return {_mm_cmplt_ps(a.v, b.v)}; }
inline M4 operator>(F4 a, F4 b) { return {_mm_cmpgt_ps(a.v, b.v)}; }
inline M4 operator&(M4 a, M4 b) { return {_mm_and_ps(a.v, b.v)}; }
// Lane-wise m ? a : b.
inline F4 select4(M4 m, F4 a, F4 b) {
  return {_mm_or_ps(_mm_and_ps(m.v, a.v), _mm_andnot_ps(m.v, b.v))};
}
inline void store4(float* p, F4 a) { _mm_storeu_ps(p, a.v); }
inline F4 sqrt4(F4 a) { return {_mm_sqrt_ps(a.v)}; }
// p[1], p[3], p[5], p[7]: the second members of four interleaved pairs.
inline F4 load_odd4(const float* p) {
  return {_mm_shuffle_ps(_mm_loadu_ps(p), _mm_loadu_ps(p + 4), _MM_SHUFFLE(3, 1, 3, 1))};
}
inline F4 abs4(F4 a) { return {_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)}; }
// Bit k set where lane k is true.
inline unsigned bits4(M4 m) { return static_cast<unsigned>(_mm_movemask_ps(m.v)); }

#else

struct F4 {
  float v[4];
};
struct M4 {
  bool v[4];
};

inline F4 load4(const float* p) {
  F4 r;
  std::memcpy(r.v, p, sizeof r.v);
  return r;
}
inline F4 splat4(float x) { return {{x, x, x, x}}; }
#define BELTRA_LANES_OP(op, T)                                            \
  inline T operator op(F4 a, F4 b) {                                      \
    T r;                                                                  \
    for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] op b.v[i];                \
    return r;                                                             \
  }
BELTRA_LANES_OP(+, F4)
BELTRA_LANES_OP(-, F4)
BELTRA_LANES_OP(*, F4)
BELTRA_LANES_OP(/, F4)
BELTRA_LANES_OP(<=, M4)
BELTRA_LANES_OP(>=, M4)
BELTRA_LANES_OP(!=, M4)
BELTRA_LANES_OP(<, M4)
BELTRA_LANES_OP(>, M4)
#undef BELTRA_LANES_OP
inline F4 min4(F4 a, F4 b) {
  F4 r;
  for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] < b.v[i] ? a.v[i] : b.v[i];
  return r;
}
inline F4 max4(F4 a, F4 b) {
  F4 r;
  for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] > b.v[i] ? a.v[i] : b.v[i];
  return r;
}
inline M4 operator&(M4 a, M4 b) {
  M4 r;
  for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] && b.v[i];
  return r;
}
inline F4 select4(M4 m, F4 a, F4 b) {
  F4 r;
  for (int i = 0; i < 4; ++i) r.v[i] = m.v[i] ? a.v[i] : b.v[i];
  return r;
}
inline void store4(float* p, F4 a) { std::memcpy(p, a.v, sizeof a.v); }
inline F4 load_odd4(const float* p) { return {{p[1], p[3], p[5], p[7]}}; }
inline F4 sqrt4(F4 a) {
  F4 r;
  for (int i = 0; i < 4; ++i) r.v[i] = std::sqrt(a.v[i]);
  return r;
}
inline F4 abs4(F4 a) {
  F4 r;
  for (int i = 0; i < 4; ++i) r.v[i] = std::fabs(a.v[i]);
  return r;
}
inline unsigned bits4(M4 m) {
  return unsigned(m.v[0]) | unsigned(m.v[1]) << 1 | unsigned(m.v[2]) << 2 | unsigned(m.v[3]) << 3;
}

#endif

// Minimum and maximum that return the other operand when one is NaN (as std::fmin and
// std::fmax), inlined instead of calling the math library.
inline float fmin_nan(float a, float b) { return (a < b || b != b) ? a : b; }
inline float fmax_nan(float a, float b) { return (a > b || b != b) ? a : b; }

// Mask of the entries of four columns, starting at `i` and at most 64 long (`count`), whose
// box [x_min, x_max] x [y_min, y_max] overlaps the query box, touching included: bit k for
// entry i + k. Reads nothing past i + count.
inline std::uint64_t overlap_mask64(const float* x_min, const float* y_min, const float* x_max,
                                    const float* y_max, std::size_t i, std::size_t count,
                                    float qx_min, float qy_min, float qx_max, float qy_max) {
  const F4 qxl = splat4(qx_min), qyl = splat4(qy_min), qxh = splat4(qx_max), qyh = splat4(qy_max);
  std::uint64_t mask = 0;
  std::size_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const std::size_t j = i + k;
    const M4 m = (load4(x_min + j) <= qxh) & (load4(y_min + j) <= qyh) &
                 (load4(x_max + j) >= qxl) & (load4(y_max + j) >= qyl);
    mask |= std::uint64_t{bits4(m)} << k;
  }
  for (; k < count; ++k) {
    const std::size_t j = i + k;
    const bool hit = x_min[j] <= qx_max && y_min[j] <= qy_max && x_max[j] >= qx_min &&
                     y_max[j] >= qy_min;
    mask |= std::uint64_t{hit} << k;
  }
  return mask;
}

}  // namespace detail
}  // namespace beltra
