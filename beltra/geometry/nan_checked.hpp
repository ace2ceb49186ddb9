#pragma once
// Float arithmetic that stops the program when a result is NaN (transformation matrices).
#include <cmath>

#include "beltra/util/invariant.hpp"

namespace beltra::detail {

inline float nc_add(float a, float b) {
  const float r = a + b;
  BELTRA_INVARIANT(!std::isnan(r), "addition resulted in NaN");
  return r;
}
inline float nc_sub(float a, float b) {
  const float r = a - b;
  BELTRA_INVARIANT(!std::isnan(r), "subtraction resulted in NaN");
  return r;
}
inline float nc_mul(float a, float b) {
  const float r = a * b;
  BELTRA_INVARIANT(!std::isnan(r), "multiplication resulted in NaN");
  return r;
}
inline float nc_div(float a, float b) {
  const float r = a / b;
  BELTRA_INVARIANT(!std::isnan(r), "division resulted in NaN");
  return r;
}

}  // namespace beltra::detail
