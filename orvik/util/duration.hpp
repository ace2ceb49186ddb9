#pragma once
// A span of time as whole seconds and nanoseconds: the form of the run's time limits.
#include <cstdint>

namespace orvik {

struct Duration {
  std::uint64_t secs = 0;
  std::uint32_t nanos = 0;  // < 1'000'000'000

  static Duration from_secs(std::uint64_t secs) { return {secs, 0}; }
  // Rounded to the nearest nanosecond (halves up). The value must be finite, not negative and
  // below 2^64 seconds.
  static Duration from_secs_f64(double secs);

  double as_secs_f64() const { return static_cast<double>(secs) + static_cast<double>(nanos) / 1e9; }
  float as_secs_f32() const { return static_cast<float>(secs) + static_cast<float>(nanos) / 1e9f; }

  friend bool operator==(const Duration&, const Duration&) = default;
};

}  // namespace orvik
