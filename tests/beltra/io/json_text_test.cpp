/*
 * Pins down the exact text that numbers and strings take in JSON output. A table fixes the float
 * layout row by row, a sweep over bit patterns checks that the text loses no precision, and the
 * last test covers string escaping.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "beltra/io/json_text.hpp"

namespace beltra {
namespace {

TEST(JsonText, FloatForms) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {90.0f, "90.0"},
      {100.0f, "100.0"},
      {0.1f, "0.1"},
      {0.5f, "0.5"},
      {-2.5f, "-2.5"},
      {123.25f, "123.25"},
      {1234567.0f, "1234567.0"},
      {16777216.0f, "16777216.0"},
      {1e-6f, "0.000001"},           // lowest positional exponent
      {1.25e-6f, "0.00000125"},
      {1e-7f, "1e-7"},
      {1.5e-7f, "1.5e-7"},
      {1e12f, "1000000000000.0"},    // highest positional exponent
      {1e13f, "1e+13"},
      {-2.5e15f, "-2.5e+15"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {0.3f, "0.3"},                 // nearest of the shortest, not 0.30000001
      {16777217.0f, "16777216.0"},
      {std::numeric_limits<float>::infinity(), "null"},
      {-std::numeric_limits<float>::infinity(), "null"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(json_float_text(c.value), c.text) << c.text;
  // Doubles (used in messages) follow the same layout with their own shortest digits.
  EXPECT_EQ(json_float_text(0.1), "0.1");
  EXPECT_EQ(json_float_text(3.0), "3.0");
  // 1e300 is beyond float range, so this case fails if the double is narrowed to float on the way.
  EXPECT_EQ(json_float_text(1e300), "1e+300");
}

TEST(JsonText, FloatTextReadsBackExactly) {
  std::uint32_t bits = 0x00000001u;
  // Unsigned wraparound makes the sequence identical on each run: 1 is followed by 2654448106,
  // whose top bit makes the float negative. The step sits in the loop header so that a skipped
  // value still advances it.
  for (int i = 0; i < 200000; ++i, bits = bits * 2654435761u + 12345u) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    // Infinities and NaN are written as null, which strtof cannot read back.
    if (!std::isfinite(f)) continue;
    const std::string s = json_float_text(f);
    EXPECT_EQ(std::strtof(s.c_str(), nullptr), f) << s;
  }
}

TEST(JsonText, StringEscapes) {
  std::string out;
  append_json_string(out, "a\tb\"c\\d\xC3\xA9\x01\x1F\x7F\b\f\n\r/");
  EXPECT_EQ(out, "\"a\\tb\\\"c\\\\d\xC3\xA9\\u0001\\u001f\x7F\\b\\f\\n\\r/\"");
  out.clear();
  // The explicit length keeps the leading zero byte; a view built from the bare literal would be
  // empty.
  append_json_string(out, std::string_view("\0x", 2));
  EXPECT_EQ(out, "\"\\u0000x\"");
}

}  // namespace
}  // namespace beltra
