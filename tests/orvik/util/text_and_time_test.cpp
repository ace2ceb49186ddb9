#include <gtest/gtest.h>

#include <string>

#include "orvik/util/duration.hpp"
#include "orvik/util/utf8.hpp"

namespace orvik {
namespace {

TEST(Duration, FromSecsRoundsToNearestNanosecond) {
  EXPECT_EQ(Duration::from_secs_f64(0.0), (Duration{0, 0}));
  EXPECT_EQ(Duration::from_secs_f64(1.5), (Duration{1, 500'000'000}));
  EXPECT_EQ(Duration::from_secs_f64(2.0000000004), (Duration{2, 0}));
  EXPECT_EQ(Duration::from_secs_f64(2.0000000006), (Duration{2, 1}));
  // Rounding up a fraction just below one second carries into the seconds.
  EXPECT_EQ(Duration::from_secs_f64(0.9999999999), (Duration{1, 0}));
  EXPECT_EQ(Duration::from_secs_f64(1e-12), (Duration{0, 0}));
  EXPECT_EQ(Duration::from_secs_f64(1.8446744073709550e19), (Duration{18446744073709549568ULL, 0}));
  EXPECT_DOUBLE_EQ((Duration{3, 250'000'000}).as_secs_f64(), 3.25);
}

TEST(Utf8, FindsTheFirstInvalidByte) {
  const struct {
    std::string text;
    std::optional<std::size_t> offset;
  } cases[] = {
      {"", std::nullopt},
      {"plain {\"a\": 1}", std::nullopt},
      {"\xc3\xa9t\xc3\xa9 \xe2\x88\x9e \xf0\x9f\x98\x80", std::nullopt},  // é, ∞, an emoji
      {"ab\xff", 2},                  // never valid
      {"a\x80", 1},                   // stray continuation byte
      {"\xc0\xaf", 0},                // overlong "/"
      {"\xe0\x80\xaf", 0},            // overlong three-byte form
      {"x\xed\xa0\x80", 1},           // UTF-16 surrogate
      {"\xf4\x90\x80\x80", 0},        // above U+10FFFF
      {"ok\xe2\x88", 2},              // truncated at the end
      {"\xe2(\xa1", 0},               // continuation missing
  };
  for (const auto& c : cases) EXPECT_EQ(find_invalid_utf8(c.text), c.offset) << c.text;
}

TEST(Utf8, TrimsUnicodeWhiteSpace) {
  EXPECT_EQ(trim_unicode_white_space("  \t250\n "), "250");
  EXPECT_EQ(trim_unicode_white_space("\xc2\xa0" "2 5" "\xe3\x80\x80\xe2\x80\xa9"), "2 5");  // NBSP, ideographic, PS
  EXPECT_EQ(trim_unicode_white_space("\xe2\x88\x9e"), "\xe2\x88\x9e");  // ∞ is not white space
  EXPECT_EQ(trim_unicode_white_space(" \xc2\x85 "), "");
}

}  // namespace
}  // namespace orvik
