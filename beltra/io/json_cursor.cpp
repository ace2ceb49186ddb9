/*
 * Reads JSON text in one forward pass without building a tree: callers pull scalars, array
 * elements and object keys in document order while pos_ moves over text_. An array is walked by
 * repeating next_element and a value read, an object by repeating next_key, colon and a value
 * read; skip_value does the same for values nobody wants. Strings come back as views, either into
 * the text or, once an escape had to be decoded, into the shared scratch_ buffer, which a later
 * such string overwrites. fail_at throws a byte offset along with the message, and
 * json_position_suffix turns such an offset into line and column.
 */
#include "beltra/io/json_cursor.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cstring>
#include <limits>

#include "beltra/io/json_text.hpp"

namespace beltra::detail {
namespace {

// Marks the bytes at which a plain run inside a string must stop: control bytes, the quote and the
// backslash. Bytes from 0x80 up are not marked, so UTF-8 sequences pass through unchanged and
// unchecked.
constexpr std::array<bool, 256> make_string_stops() {
  std::array<bool, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = true;
  t['"'] = true;
  t['\\'] = true;
  return t;
}
constexpr std::array<bool, 256> kStringStop = make_string_stops();

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Encodes one code point in one to four bytes: 0x20AC becomes E2 82 AC. Surrogates are not tested
// for here; read_escape rejects or combines them first.
void append_utf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Whether a number literal that does not fit a double lies above its range (rather than below
// it): the decimal exponent of its leading significant digit is positive.
bool literal_overflows(std::string_view lit) {
  std::size_t i = lit.front() == '-' ? 1 : 0;
  // Power of ten of the first significant digit: 2 for 123.4, -2 for 0.05.
  long lead;
  if (lit[i] != '0') {
    std::size_t int_digits = 0;
    while (i < lit.size() && is_digit(lit[i])) ++i, ++int_digits;
    lead = static_cast<long>(int_digits) - 1;
  } else {
    ++i;
    lead = -1;
    if (i < lit.size() && lit[i] == '.') {
      ++i;
      while (i < lit.size() && lit[i] == '0') ++i, --lead;
    }
  }
  while (i < lit.size() && lit[i] != 'e' && lit[i] != 'E') ++i;
  long exp = 0;
  if (i < lit.size()) {
    ++i;
    bool neg = false;
    if (lit[i] == '+' || lit[i] == '-') neg = lit[i++] == '-';
    for (; i < lit.size(); ++i)
      if (exp < 1'000'000'000) exp = exp * 10 + (lit[i] - '0');
    if (neg) exp = -exp;
  }
  // For 1e400 this is 0 + 400, above the range; for 0.001e-400 it is -3 - 400, below it.
  return lead + exp > 0;
}

}  // namespace

std::string json_position_suffix(std::string_view text, std::size_t offset) {
  if (offset > text.size()) offset = text.size();
  std::size_t line = 1;
  std::size_t line_start = 0;
  const char* base = text.data();
  const char* p = base;
  const char* end = base + offset;
  while (p < end) {
    const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (!nl) break;
    p = static_cast<const char*>(nl) + 1;
    ++line;
    line_start = static_cast<std::size_t>(p - base);
  }
  return fmt::format(" at line {} column {}", line, offset - line_start);
}

std::string describe_container(JsonKind kind) { return kind == JsonKind::Array ? "sequence" : "map"; }

std::string describe(const JsonScalar& v) {
  switch (v.kind) {
    case JsonKind::Null: return "null";
    case JsonKind::Bool: return v.b ? "boolean `true`" : "boolean `false`";
    case JsonKind::U64: return fmt::format("integer `{}`", v.u);
    case JsonKind::I64: return fmt::format("integer `{}`", v.i);
    case JsonKind::F64: return "floating point `" + json_float_text(v.f) + "`";
    case JsonKind::String: {
      std::string s = "string ";
      append_json_string(s, v.s);
      return s;
    }
    case JsonKind::Array:
    case JsonKind::Object: return describe_container(v.kind);
  }
  return {};
}

// One name gives `a`, two give `a` or `b`, three or more give one of `a`, `b`, `c`; an empty list
// gives an empty string.
std::string expected_names(std::initializer_list<std::string_view> names) {
  std::string out;
  if (names.size() >= 3) out = "one of ";
  std::size_t k = 0;
  for (std::string_view n : names) {
    if (k > 0) out += names.size() == 2 ? " or " : ", ";
    out += '`';
    out += n;
    out += '`';
    ++k;
  }
  return out;
}

void JsonCursor::fail_at(std::string message, std::size_t offset) const {
  throw JsonFailure{std::move(message), offset};
}

// Containers are not scalars: a bracket or brace ends in "expected value", so a caller that
// accepts them must look at peek() first. `keep` matters for numbers alone; a string is decoded
// either way, and its view lasts no longer than read_string allows.
JsonScalar JsonCursor::read_scalar(bool keep) {
  JsonScalar v;
  switch (peek()) {
    // The fail calls do not return, which is why no break follows and control cannot run on into
    // the string case.
    case -1: fail_eof("EOF while parsing a value");
    case '"':
      v.kind = JsonKind::String;
      v.s = read_string();
      break;
    case 't':
      ++pos_;
      read_literal("rue");
      v.kind = JsonKind::Bool;
      v.b = true;
      break;
    case 'f':
      ++pos_;
      read_literal("alse");
      v.kind = JsonKind::Bool;
      break;
    case 'n':
      ++pos_;
      read_literal("ull");
      v.kind = JsonKind::Null;
      break;
    case '-':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
      read_number(v, keep);
      break;
    default: fail_byte("expected value");
  }
  return v;
}

// Compares byte by byte so that a cut-off "tr" reports the end of input and "trx" the wrong byte.
// What follows the word is left to the next token read.
void JsonCursor::read_literal(std::string_view rest) {
  for (char c : rest) {
    if (pos_ >= text_.size()) fail_eof("EOF while parsing a value");
    if (text_[pos_] != c) fail_byte("expected ident");
    ++pos_;
  }
}

// Checks the grammar and collects the digits in one pass, then picks the narrowest kind: U64 for
// non-negative integers, I64 for negative ones, F64 for the rest and for integers too large for 64
// bits. Without `keep` the literal is still checked, but out.f may stay unset.
void JsonCursor::read_number(JsonScalar& out, bool keep) {
  const char* s = text_.data();
  const std::size_t n = text_.size();
  const std::size_t start = pos_;
  const bool negative = s[pos_] == '-';
  if (negative) ++pos_;
  // Needed after a minus sign, a decimal point and an exponent mark, so "-", "1." and "1e" are all
  // refused.
  auto need_digit = [&] {
    if (pos_ >= n) fail_eof("EOF while parsing a value");
    if (!is_digit(s[pos_])) fail_byte("invalid number");
  };
  need_digit();
  // All digits as one integer; exact while there are at most 19 of them.
  std::uint64_t mant = 0;
  const std::size_t int_start = pos_;
  if (s[pos_] == '0') {
    ++pos_;
    // A leading zero must stand alone before the point or exponent: 0.5 passes, 01 does not.
    if (pos_ < n && is_digit(s[pos_])) fail_byte("invalid number");
  } else {
    for (; pos_ < n && is_digit(s[pos_]); ++pos_) mant = mant * 10 + static_cast<unsigned>(s[pos_] - '0');
  }
  const std::size_t int_digits = pos_ - int_start;
  std::size_t frac_digits = 0;
  bool is_float = false;
  if (pos_ < n && s[pos_] == '.') {
    ++pos_;
    need_digit();
    const std::size_t frac_start = pos_;
    // The fraction extends the same integer: 12.5 gives mant 125 with frac_digits 1, and the point
    // is put back through the power of ten below.
    for (; pos_ < n && is_digit(s[pos_]); ++pos_) mant = mant * 10 + static_cast<unsigned>(s[pos_] - '0');
    frac_digits = pos_ - frac_start;
    is_float = true;
  }
  // Growth stops once the value reaches 1,000,000, so it stays below 10,000,000 however many
  // exponent digits follow; the surplus digits are consumed but not counted.
  long exp10 = 0;
  if (pos_ < n && (s[pos_] == 'e' || s[pos_] == 'E')) {
    ++pos_;
    bool exp_negative = false;
    if (pos_ < n && (s[pos_] == '+' || s[pos_] == '-')) exp_negative = s[pos_++] == '-';
    need_digit();
    for (; pos_ < n && is_digit(s[pos_]); ++pos_)
      if (exp10 < 1'000'000) exp10 = exp10 * 10 + (s[pos_] - '0');
    if (exp_negative) exp10 = -exp10;
    is_float = true;
  }
  // Nineteen nines still fit 64 bits, twenty do not. Past that limit mant may have wrapped, so it
  // must not be used: integers are summed again with a check and floats are converted from the
  // text.
  const bool exact = int_digits + frac_digits <= 19;
  constexpr std::uint64_t kMinMag = std::uint64_t{1} << 63;
  if (!is_float) {
    std::uint64_t mag = mant;
    bool fits = exact;
    if (!fits) {
      // A long integer literal: exact when it fits 64 bits, else a float.
      constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
      mag = 0;
      fits = true;
      for (std::size_t i = int_start; i < pos_ && fits; ++i) {
        const unsigned d = static_cast<unsigned>(s[i] - '0');
        // Tests before multiplying, since the product itself could wrap. For 18446744073709551615
        // the last step compares 1844674407370955161 with an equal limit and fits; with a final 6
        // the limit drops by one and the literal becomes a float.
        if (mag > (kMax - d) / 10) fits = false;
        else mag = mag * 10 + d;
      }
    }
    // An integer -0 lands here as unsigned 0; -0.0 goes the float way and keeps its sign.
    if (fits && (!negative || mag == 0)) {
      out.kind = JsonKind::U64;
      out.u = mag;
      return;
    }
    if (fits && mag <= kMinMag) {
      out.kind = JsonKind::I64;
      // The magnitude 2^63 has no positive int64 counterpart, so it cannot be cast and then
      // negated like the others.
      out.i = mag == kMinMag ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(mag);
      return;
    }
  }
  out.kind = JsonKind::F64;
  // An exact mantissa and an exact power of ten: one correctly rounded operation.
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  // 12.5e3 has mant 125, exponent 3 and one fraction digit, so k is 2 and the result 125 * 100.
  const long k = exp10 - static_cast<long>(frac_digits);
  // Doubles hold every integer up to 2^53 and the powers of ten up to 10^22 exactly; beyond either
  // bound a second rounding could creep in.
  if (exact && mant <= (std::uint64_t{1} << 53) && k >= -22 && k <= 22) {
    if (!keep) return;
    double d = static_cast<double>(mant);
    d = k < 0 ? d / kPow10[-k] : d * kPow10[k];
    out.f = negative ? -d : d;
    return;
  }
  // Below 10^300 nothing overflows: skipping needs no conversion then.
  if (!keep && static_cast<long>(pos_ - start) + exp10 < 300) return;
  double d = 0.0;
  const auto res = std::from_chars(s + start, s + pos_, d);
  // from_chars reports the same error for too large and too small and leaves d untouched. Too
  // large is a failure, too small becomes a zero with the literal's sign.
  if (res.ec == std::errc::result_out_of_range) {
    if (literal_overflows(text_.substr(start, pos_ - start))) fail_read("number out of range");
    d = negative ? -0.0 : 0.0;
  }
  out.f = d;
}

// Expects pos_ on the opening quote. The view may point into scratch_, so copy it if it must
// outlive the next string read.
std::string_view JsonCursor::read_string() {
  ++pos_;  // opening quote
  return read_string_body(true);
}

// Starts behind the opening quote and ends behind the closing one. A string without escapes is
// returned as a slice of the text, with no copy; otherwise the part already scanned moves to
// scratch_ and decoding goes on there. Without `keep` the escapes are still checked but nothing is
// stored.
std::string_view JsonCursor::read_string_body(bool keep) {
  const char* s = text_.data();
  const std::size_t n = text_.size();
  const std::size_t start = pos_;
  while (pos_ < n && !kStringStop[static_cast<unsigned char>(s[pos_])]) ++pos_;
  if (pos_ >= n) fail_eof("EOF while parsing a string");
  if (s[pos_] == '"') {
    ++pos_;
    return text_.substr(start, pos_ - 1 - start);
  }
  // Escapes (or a control byte): continue into the scratch buffer.
  if (keep) scratch_.assign(s + start, pos_ - start);
  for (;;) {
    if (pos_ >= n) fail_eof("EOF while parsing a string");
    const char c = s[pos_];
    if (c == '"') {
      ++pos_;
      return keep ? std::string_view(scratch_) : std::string_view();
    }
    if (c == '\\') {
      ++pos_;
      read_escape(keep);
      continue;
    }
    // Quote and backslash are handled above, so a control byte is the one stop byte left. Past
    // this test the run below takes at least one byte, and the loop advances.
    if (static_cast<unsigned char>(c) < 0x20)
      fail_byte("control character (\\u0000-\\u001F) found while parsing a string");
    const std::size_t run = pos_;
    while (pos_ < n && !kStringStop[static_cast<unsigned char>(s[pos_])]) ++pos_;
    if (keep) scratch_.append(s + run, pos_ - run);
  }
}

void JsonCursor::read_escape(bool keep) {
  if (pos_ >= text_.size()) fail_eof("EOF while parsing a string");
  char out;
  switch (text_[pos_]) {
    case '"': out = '"'; break;
    case '\\': out = '\\'; break;
    case '/': out = '/'; break;
    case 'b': out = '\b'; break;
    case 'f': out = '\f'; break;
    case 'n': out = '\n'; break;
    case 'r': out = '\r'; break;
    case 't': out = '\t'; break;
    case 'u': {
      ++pos_;
      unsigned cp = read_hex4();
      if (cp >= 0xDC00 && cp <= 0xDFFF) fail_read("invalid unicode code point");
      if (cp >= 0xD800 && cp <= 0xDBFF) {
        if (pos_ >= text_.size()) fail_eof("EOF while parsing a string");
        if (text_[pos_] != '\\') fail_byte("lone leading surrogate in hex escape");
        ++pos_;
        if (pos_ >= text_.size()) fail_eof("EOF while parsing a string");
        if (text_[pos_] != 'u') fail_byte("unexpected end of hex escape");
        ++pos_;
        const unsigned low = read_hex4();
        if (low < 0xDC00 || low > 0xDFFF) fail_read("lone leading surrogate in hex escape");
        // Each half of the pair carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
        // 0x1F600.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      }
      if (keep) append_utf8(scratch_, cp);
      return;
    }
    default: fail_byte("invalid escape");
  }
  ++pos_;
  if (keep) scratch_ += out;
}

unsigned JsonCursor::read_hex4() {
  unsigned v = 0;
  for (int k = 0; k < 4; ++k) {
    if (pos_ >= text_.size()) fail_eof("EOF while parsing a string");
    const int h = hex_value(text_[pos_]);
    if (h < 0) fail_byte("invalid escape");
    v = v * 16 + static_cast<unsigned>(h);
    ++pos_;
  }
  return v;
}

// Start with `first` true behind the opening bracket, and read exactly one value after each true
// result. False means the closing bracket has been dealt with through leave().
bool JsonCursor::next_element(bool& first) {
  int c = peek();
  if (c == ']') {
    leave();
    first = false;
    return false;
  }
  if (first) {
    first = false;
    if (c == -1) fail_eof("EOF while parsing a list");
    return true;
  }
  if (c == ',') {
    ++pos_;
    c = peek();
    // The check sits behind the comma so that [1,] is refused while [] passes above.
    if (c == ']') fail_byte("trailing comma");
    if (c == -1) fail_eof("EOF while parsing a list");
    return true;
  }
  if (c == -1) fail_eof("EOF while parsing a list");
  fail_byte("expected `,` or `]`");
}

// Closes an array whose elements the caller has read by fixed count. A further element gives
// "trailing characters", a bare comma before the bracket "trailing comma".
void JsonCursor::end_exact_array() {
  int c = peek();
  if (c == ']') {
    leave();
    return;
  }
  if (c == ',') {
    ++pos_;
    c = peek();
    if (c == ']') fail_byte("trailing comma");
    if (c == -1) fail_eof("EOF while parsing a list");
    fail_byte("trailing characters");
  }
  if (c == -1) fail_eof("EOF while parsing a list");
  fail_byte("expected `,` or `]`");
}

// Works like next_element, but stops behind the key: the caller must call colon() and then read or
// skip the value. The key may lie in scratch_, so compare or copy it before reading another
// string.
bool JsonCursor::next_key(bool& first, std::string_view& key) {
  int c = peek();
  if (c == '}') {
    leave();
    first = false;
    return false;
  }
  if (first) {
    first = false;
  } else {
    if (c == -1) fail_eof("EOF while parsing an object");
    if (c != ',') fail_byte("expected `,` or `}`");
    ++pos_;
    c = peek();
    if (c == '}') fail_byte("trailing comma");
  }
  if (c == '"') {
    key = read_string();
    return true;
  }
  if (c == -1) fail_eof("EOF while parsing an object");
  fail_byte("key must be a string");
}

void JsonCursor::colon() {
  const int c = peek();
  if (c == ':') {
    ++pos_;
    return;
  }
  if (c == -1) fail_eof("EOF while parsing an object");
  fail_byte("expected `:`");
}

// Skipped input must still be well-formed, since the same readers check it. It recurses once per
// nesting level. Skipped string values leave scratch_ alone, but object keys go through
// read_string, so a key with an escape overwrites a view taken earlier.
void JsonCursor::skip_value() {
  const int c = peek();
  if (c == '[') {
    begin_array();
    bool first = true;
    while (next_element(first)) skip_value();
  } else if (c == '{') {
    begin_object();
    bool first = true;
    std::string_view key;
    while (next_key(first, key)) {
      colon();
      skip_value();
    }
  } else if (c == '"') {
    ++pos_;
    read_string_body(false);
  } else {
    (void)read_scalar(false);
  }
}

// To be called after the top-level value; otherwise a second value behind it would go unnoticed.
void JsonCursor::expect_end() {
  if (peek() != -1) fail_byte("trailing characters");
}

}  // namespace beltra::detail
