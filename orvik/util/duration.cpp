/*
 * Converts floating-point seconds to whole seconds and nanoseconds in integer arithmetic, so that
 * rounding happens only once.
 */
#include "orvik/util/duration.hpp"

#include <cmath>

#include "beltra/util/invariant.hpp"

namespace orvik {

Duration Duration::from_secs_f64(double secs) {
  BELTRA_INVARIANT(std::isfinite(secs) && secs >= 0.0 && secs < 18446744073709551616.0,
                   "duration out of range: {}", secs);
  if (secs == 0.0) return {};
  // secs = mant x 2^exp exactly, with a 53-bit integer mantissa.
  int e = 0;
  const double frac = std::frexp(secs, &e);
  const auto mant = static_cast<std::uint64_t>(std::ldexp(frac, 53));
  const int exp = e - 53;
  // The value is a whole number here, and the bound of 2^64 keeps the shift from overflowing.
  if (exp >= 0) return {mant << exp, 0};
  const int p = -exp;
  // Below 2^-37 s the value rounds to zero nanoseconds.
  if (p > 90) return {};
  const std::uint64_t whole = p < 64 ? mant >> p : 0;
  const unsigned __int128 frac_bits = p < 64 ? (mant & ((std::uint64_t{1} << p) - 1)) : mant;
  // Adding half of 2^p before the shift rounds halves up.
  const unsigned __int128 scaled = frac_bits * 1'000'000'000u + (static_cast<unsigned __int128>(1) << (p - 1));
  auto nanos = static_cast<std::uint64_t>(scaled >> p);
  // Rounding can reach a full second: 0.9999999999 becomes 1 s and 0 ns.
  if (nanos == 1'000'000'000u) return {whole + 1, 0};
  return {whole, static_cast<std::uint32_t>(nanos)};
}

}  // namespace orvik
