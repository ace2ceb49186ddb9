/*
 * Turns floats and strings into JSON text by appending to a string the caller owns. Floats of both
 * widths share one template, which takes the shortest digits from std::to_chars and lays them out
 * again in positional or exponent form. Strings are copied in runs between the bytes that need an
 * escape.
 */
#include "beltra/io/json_text.hpp"

#include <charconv>
#include <cmath>

namespace beltra {
namespace {

template <class F>
void append_float(std::string& out, F value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // Tested by sign bit rather than by comparison, so that negative zero keeps its sign; the digits
  // below come from the absolute value.
  if (std::signbit(value)) out += '-';
  if (value == 0) {
    out += "0.0";
    return;
  }
  // Scientific form yields the shortest round-trip digits as d[.ddd]e<sign><exp>.
  char buf[48];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
  // Room enough, as the shortest form of a double has at most 17 digits.
  char digits[24];
  int n = 0;
  const char* p = buf;
  for (; p < res.ptr && *p != 'e'; ++p)
    if (*p != '.') digits[n++] = *p;
  ++p;  // 'e'
  const bool negative_exp = *p == '-';
  ++p;  // sign
  int e = 0;
  for (; p < res.ptr; ++p) e = e * 10 + (*p - '0');
  if (negative_exp) e = -e;

  // With digits 12345 and e = 3 the last branch gives 1234.5; 90 has digit 9 and e = 1 and becomes
  // 90.0; 0.05 has digit 5 and e = -2 and becomes 0.05.
  if (e >= -6 && e <= 12) {
    if (e >= n - 1) {
      out.append(digits, n);
      out.append(static_cast<std::size_t>(e - n + 1), '0');
      out += ".0";
    } else if (e < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-e - 1), '0');
      out.append(digits, n);
    } else {
      out.append(digits, e + 1);
      out += '.';
      out.append(digits + e + 1, n - e - 1);
    }
    return;
  }
  out += digits[0];
  if (n > 1) {
    out += '.';
    out.append(digits + 1, n - 1);
  }
  out += 'e';
  out += negative_exp ? '-' : '+';
  // Going through an int drops the zero padding of to_chars, so 1e-07 becomes 1e-7.
  out += std::to_string(negative_exp ? -e : e);
}

}  // namespace

void append_json_float(std::string& out, float value) { append_float(out, value); }
void append_json_float(std::string& out, double value) { append_float(out, value); }

std::string json_float_text(float value) {
  std::string s;
  append_float(s, value);
  return s;
}

std::string json_float_text(double value) {
  std::string s;
  append_float(s, value);
  return s;
}

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The unsigned copy matters here: with a signed char, bytes from 0x80 up would compare below
    // 0x20 and be escaped.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case 0x08: out += "\\b"; break;
      case 0x09: out += "\\t"; break;
      case 0x0A: out += "\\n"; break;
      case 0x0C: out += "\\f"; break;
      case 0x0D: out += "\\r"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

}  // namespace beltra
