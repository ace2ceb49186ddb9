#pragma once
// A pull parser over JSON text: whitespace, scalars, the bracket and separator protocol of
// arrays and objects, and the nesting limit. Failures are thrown as JsonFailure with the byte
// offset where the reader stood (the examined byte counts as read); they never leave the
// document reader, which turns them into error values.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace beltra::detail {

struct JsonFailure {
  std::string message;
  std::size_t offset;  // bytes read when the failure arose
};

// " at line {} column {}" for a byte offset: lines from 1, columns in bytes from 0 at the
// start of each line.
std::string json_position_suffix(std::string_view text, std::size_t offset);

enum class JsonKind : std::uint8_t { Null, Bool, U64, I64, F64, String, Array, Object };

// A scalar value; strings view the text or the cursor's scratch buffer.
struct JsonScalar {
  JsonKind kind = JsonKind::Null;
  bool b = false;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0.0;
  std::string_view s;
};

// "integer `5`", "floating point `1.5`", "string \"a\"", "boolean `true`", "null", "sequence",
// "map".
std::string describe(const JsonScalar& value);
std::string describe_container(JsonKind kind);

// Nested levels of arrays and objects allowed, the top-level value being level 1.
inline constexpr int kJsonMaxDepth = 127;

class JsonCursor {
 public:
  explicit JsonCursor(std::string_view text) : text_(text), pos_(0) {}

  std::string_view text() const { return text_; }
  std::size_t pos() const { return pos_; }
  void set_pos(std::size_t pos) { pos_ = pos; }
  int depth() const { return depth_; }
  void set_depth(int depth) { depth_ = depth; }

  // Skips whitespace; the next byte, or -1 at the end of the text.
  int peek() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
      ++pos_;
    }
    return -1;
  }

  [[noreturn]] void fail_at(std::string message, std::size_t offset) const;
  // At the byte under the reader (it counts as read).
  [[noreturn]] void fail_byte(std::string message) const { fail_at(std::move(message), pos_ + 1); }
  // At everything read so far.
  [[noreturn]] void fail_read(std::string message) const { fail_at(std::move(message), pos_); }
  [[noreturn]] void fail_eof(std::string message) const { fail_at(std::move(message), text_.size()); }

  // A scalar at the next byte (after whitespace): string, number or literal. A byte that
  // starts no value fails with "expected value", the end of the text with "EOF while parsing a
  // value". Containers are the caller's business. Without `keep` a number is only checked,
  // not converted.
  JsonScalar read_scalar(bool keep = true);

  // The string starting at the next byte, which must be '"'. The view lives until the next
  // string read.
  std::string_view read_string();

  // Opening brackets: the next byte must be the bracket; counts one level.
  void begin_array() { enter(); }
  void begin_object() { enter(); }

  // Array protocol: true when another element follows (the reader stands before it), false
  // after the closing bracket.
  bool next_element(bool& first);
  // After the last element a record's array form takes: the closing bracket, or "trailing
  // characters" at the next element.
  void end_exact_array();

  // Object protocol: reads the next key into `key` (the reader stands after it) and returns
  // true, or returns false after the closing brace. Call colon() before the value.
  bool next_key(bool& first, std::string_view& key);
  void colon();

  // Reads and checks one value (any kind) without keeping it.
  void skip_value();

  // After the top-level value only whitespace may follow.
  void expect_end();

 private:
  void enter() {
    if (++depth_ > kJsonMaxDepth) fail_byte("recursion limit exceeded");
    ++pos_;
  }
  void leave() {
    --depth_;
    ++pos_;
  }
  void read_literal(std::string_view rest);
  void read_number(JsonScalar& out, bool keep);
  std::string_view read_string_body(bool keep);
  void read_escape(bool keep);
  unsigned read_hex4();

  std::string_view text_;
  std::size_t pos_;
  int depth_ = 0;
  std::string scratch_;
};

// The text of a list of names in an expected part: `a`; `a` or `b`; one of `a`, `b`, `c`.
std::string expected_names(std::initializer_list<std::string_view> names);

}  // namespace beltra::detail
