/*
 * Shortens a number for log lines by dividing it by 1000 until a suffix fits, then cutting the
 * digits that std::to_chars gives. Digits are dropped, not rounded, so 999.99 becomes "999". NaN,
 * infinities and zero are answered before scaling.
 */
#include "orvik/util/compact_number.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace orvik {

namespace {

constexpr std::array<std::string_view, 9> kSuffixes{"", " K", " M", " B", " T", " P", " E", " Z", " Y"};
constexpr int kKeptDigits = 3;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Cuts a plain decimal ("-12.345") after its third digit character, keeping the integer part.
std::string cut_digits(std::string_view text) {
  std::string out;
  int digits = 0;
  bool in_fraction = false;
  for (char c : text) {
    if (c == '.') {
      in_fraction = true;
    } else if (is_digit(c)) {
      // Leading zeros count as digits, so "0.0123" becomes "0.01". Integer digits are never cut:
      // "12345.6" loses only its fraction.
      if (in_fraction && digits >= kKeptDigits) break;
      ++digits;
    }
    out += c;
  }
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

template <class T>
std::string compact(T value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "∞" : "-∞";
  if (value == 0) return "0";

  std::size_t unit = 0;
  // 1234567 is divided twice to 1.234567 and ends as "1.23 M". At the last suffix the scaling
  // stops and the value may stay above 1000.
  while (std::abs(value) >= T(1000) && unit + 1 < kSuffixes.size()) {
    value /= T(1000);
    ++unit;
  }

  std::array<char, 64> buf{};
  const T magnitude = std::abs(value);
  std::string out;
  // The limits also keep the fixed form short enough for the buffer.
  if (magnitude >= T(1e12) || magnitude < T(0.001)) {
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific);
    const std::string_view text(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
    const std::size_t e = text.find('e');
    out = cut_digits(text.substr(0, e));
    // "e-05" / "e+16" become "e-5" / "e16".
    std::string_view exp = text.substr(e + 1);
    // The scientific form writes a sign for positive exponents too, so one character can be
    // removed in both cases.
    const bool negative = exp.front() == '-';
    exp.remove_prefix(1);
    while (exp.size() > 1 && exp.front() == '0') exp.remove_prefix(1);
    out += negative ? "e-" : "e";
    out += exp;
  } else {
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
    out = cut_digits(std::string_view(buf.data(), static_cast<std::size_t>(res.ptr - buf.data())));
  }
  out += kSuffixes[unit];
  return out;
}

}  // namespace

std::string compact_number(double value) { return compact(value); }
std::string compact_number(float value) { return compact(value); }

}  // namespace orvik
