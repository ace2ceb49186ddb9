#pragma once
// Tolerant comparison of 32-bit floats: identical, within 2^-23, or at most 4 units in the last
// place apart counts as equal.
#include <bit>
#include <cmath>
#include <cstdint>

namespace beltra {

enum class FloatOrdering { Less, Equal, Greater, Unordered };

inline FloatOrdering tolerant_compare(float a, float b) {
  if (a == b) return FloatOrdering::Equal;
  if (std::fabs(a - b) <= 1.1920929e-7f) return FloatOrdering::Equal;
  // Keys ordered like the floats (up to wrap-around), so their difference counts the ULPs.
  auto key = [](float f) {
    const auto p = std::bit_cast<std::int32_t>(f);
    return p < 0 ? static_cast<std::uint32_t>(~p) : static_cast<std::uint32_t>(p) | 0x80000000u;
  };
  const auto diff = static_cast<std::int32_t>(key(a) - key(b));
  const std::int32_t ulps = diff == INT32_MIN ? INT32_MAX : (diff < 0 ? -diff : diff);
  if (ulps <= 4) return FloatOrdering::Equal;
  if (a < b) return FloatOrdering::Less;
  if (a > b) return FloatOrdering::Greater;
  return FloatOrdering::Unordered;
}

inline bool approx_eq(float a, float b) { return tolerant_compare(a, b) == FloatOrdering::Equal; }

}  // namespace beltra
