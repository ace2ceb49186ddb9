/*
 * Checks, classifies and trims UTF-8 text through one strict decoder. find_invalid_utf8 walks
 * forward with decode; trimming uses decode forward from the start and, through
 * trailing_space_len, backward from the end. A decode result of 0 means invalid, and out is then
 * left unwritten, so callers test the length before the code point.
 */
#include "orvik/util/utf8.hpp"

#include <cstdint>

namespace orvik {

namespace {

// Decodes the sequence at text[i]; returns its length, 0 when invalid.
std::size_t decode(std::string_view text, std::size_t i, char32_t& out) {
  const auto b0 = static_cast<std::uint8_t>(text[i]);
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  std::size_t len;
  char32_t cp;
  // The smallest code point that needs this length: 0xC0 0x80 gives cp 0, below 0x80, and is
  // rejected as overlong.
  char32_t min;
  if ((b0 & 0xe0) == 0xc0) {
    len = 2, cp = b0 & 0x1f, min = 0x80;
  } else if ((b0 & 0xf0) == 0xe0) {
    len = 3, cp = b0 & 0x0f, min = 0x800;
  } else if ((b0 & 0xf8) == 0xf0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - i < len) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<std::uint8_t>(text[i + k]);
    if ((b & 0xc0) != 0x80) return 0;
    // Each continuation byte adds six bits: 0xC3 0xA9 gives (3 << 6) | 0x29 = 0xE9.
    cp = (cp << 6) | (b & 0x3f);
  }
  if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
  out = cp;
  return len;
}

// Length of the White_Space sequence ending at text[end - 1], 0 when there is none.
std::size_t trailing_space_len(std::string_view text, std::size_t end) {
  std::size_t start = end;
  // Step back over continuation bytes to the lead byte (at most three).
  do {
    --start;
  } while (start > 0 && end - start < 4 && (static_cast<std::uint8_t>(text[start]) & 0xc0) == 0x80);
  char32_t c;
  const std::size_t len = decode(text, start, c);
  // The decoded length must reach exactly to end; otherwise stray continuation bytes would be
  // counted as part of the space.
  return len == end - start && is_unicode_white_space(c) ? len : 0;
}

}  // namespace

std::optional<std::size_t> find_invalid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // Fast path over ASCII.
    if (static_cast<std::uint8_t>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t c;
    const std::size_t len = decode(text, i, c);
    if (len == 0) return i;
    i += len;
  }
  return std::nullopt;
}

bool is_unicode_white_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0a: case 0x0b: case 0x0c: case 0x0d: case 0x20:
    case 0x85: case 0xa0: case 0x1680: case 0x2028: case 0x2029: case 0x202f: case 0x205f:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200a;
  }
}

std::string_view trim_unicode_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    char32_t c;
    const std::size_t len = decode(text, begin, c);
    if (len == 0 || !is_unicode_white_space(c)) break;
    begin += len;
  }
  std::size_t end = text.size();
  // Stopping at begin yields an empty view for text made only of white space.
  while (end > begin) {
    const std::size_t len = trailing_space_len(text, end);
    if (len == 0) break;
    end -= len;
  }
  return text.substr(begin, end - begin);
}

}  // namespace orvik
