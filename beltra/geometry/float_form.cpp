/*
 * Turns floats into text by taking the shortest round-trip digits from std::to_chars and laying
 * them out by hand, so that the notation does not depend on what the library would choose.
 * Non-finite values and zeros are answered before the digits are extracted. The forms with a
 * precision skip this path and use fmt's fixed notation.
 */
#include "beltra/geometry/float_form.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace beltra {
namespace {

// The shortest round-trip digits of a finite, non-zero float: value = 0.d1 d2 ... x 10^(exp + 1),
// i.e. d1.d2... x 10^exp.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exp = 0;
};

// For 0.25 the buffer holds 2.5e-01, which becomes digits 25 and exp -1.
Decimal shortest(float v) {
  char buf[48];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
  Decimal d;
  std::size_t pos = 0;
  if (s[pos] == '-') {
    d.negative = true;
    ++pos;
  }
  const std::size_t e = s.find('e');
  for (std::size_t k = pos; k < e; ++k)
    if (s[k] != '.') d.digits.push_back(s[k]);
  // std::from_chars rejects a leading plus sign, which to_chars writes for exponents of zero and
  // above, so it is stepped over.
  std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), d.exp);
  return d;
}

// Places the point by exp: digits 15 with exp 3 are padded to 1500, 125 with exp 1 splits into
// 12.5, and 25 with exp -3 gets two leading zeros, 0.0025.
std::string positional(const Decimal& d, bool force_fraction) {
  std::string out = d.negative ? "-" : "";
  const int n = static_cast<int>(d.digits.size());
  std::string frac;
  if (d.exp >= 0) {
    const int int_len = d.exp + 1;
    if (n <= int_len) {
      out += d.digits;
      out.append(static_cast<std::size_t>(int_len - n), '0');
    } else {
      out += d.digits.substr(0, static_cast<std::size_t>(int_len));
      frac = d.digits.substr(static_cast<std::size_t>(int_len));
    }
  } else {
    out += "0";
    frac.assign(static_cast<std::size_t>(-d.exp - 1), '0');
    frac += d.digits;
  }
  if (frac.empty() && force_fraction) frac.push_back('0');
  if (!frac.empty()) {
    out.push_back('.');
    out.append(frac);
  }
  return out;
}

// Callers must have ruled out finite values: zero or a negative number would read as -inf.
const char* non_finite(double v) {
  if (std::isnan(v)) return "NaN";
  return v > 0 ? "inf" : "-inf";
}

}  // namespace

std::string debug_float(float v) {
  if (!std::isfinite(v)) return non_finite(v);
  if (v == 0.0f) return std::signbit(v) ? "-0.0" : "0.0";
  const Decimal d = shortest(v);
  if (d.exp >= 16 || d.exp < -4) {
    std::string out = d.negative ? "-" : "";
    out.push_back(d.digits[0]);
    if (d.digits.size() > 1) {
      out.push_back('.');
      out.append(d.digits, 1);
    }
    out.push_back('e');
    out.append(std::to_string(d.exp));
    return out;
  }
  return positional(d, true);
}

std::string display_float(float v) {
  if (!std::isfinite(v)) return non_finite(v);
  if (v == 0.0f) return std::signbit(v) ? "-0" : "0";
  // Large values are filled with zeros: the greatest float has 8 digits and exp 38, so 31 zeros
  // follow.
  return positional(shortest(v), false);
}

std::string display_float(float v, int precision) {
  if (!std::isfinite(v)) return non_finite(v);
  return fmt::format("{:.{}f}", v, precision);
}

std::string display_double(double v, int precision) {
  if (!std::isfinite(v)) return non_finite(v);
  return fmt::format("{:.{}f}", v, precision);
}

}  // namespace beltra
