#pragma once
// UTF-8 checks and decoding for text coming from outside (files, the environment).
#include <cstddef>
#include <optional>
#include <string_view>

namespace orvik {

// Byte offset of the first byte that does not start a valid UTF-8 sequence (overlong forms,
// surrogates and values above U+10FFFF are invalid), or none when the whole text is valid.
std::optional<std::size_t> find_invalid_utf8(std::string_view text);

// Whether the code point has the Unicode White_Space property.
bool is_unicode_white_space(char32_t c);

// The text without leading and trailing White_Space characters. The text must be valid UTF-8.
std::string_view trim_unicode_white_space(std::string_view text);

}  // namespace orvik
