#pragma once
// A parsed JSON value kept for later conversion: one flat vector of nodes in document order,
// each container followed by its subtree (an object's entries as key node, value subtree).
// Cleared and refilled without giving memory back, so one tree serves many values.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "beltra/io/json_cursor.hpp"

namespace beltra::detail {

struct JsonNode {
  JsonKind kind = JsonKind::Null;
  bool b = false;
  std::uint32_t end = 0;    // index one past this node's subtree
  std::uint32_t count = 0;  // elements or entries of a container; bytes of a string
  union {
    std::uint64_t u = 0;
    std::int64_t i;
    double f;
    std::uint64_t str;  // offset of a string's bytes in the character pool
  };
};

class JsonTree {
 public:
  void clear() {
    nodes_.clear();
    chars_.clear();
  }

  // Parses the next value of the cursor into the tree; returns its node index.
  std::uint32_t parse(JsonCursor& cursor);

  const JsonNode& node(std::uint32_t n) const { return nodes_[n]; }
  std::string_view string(std::uint32_t n) const {
    const JsonNode& s = nodes_[n];
    return std::string_view(chars_).substr(s.str, s.count);
  }
  // The node as a scalar (containers keep only their kind), for conversions and messages.
  JsonScalar scalar(std::uint32_t n) const;

  // Keeps a string outside any node (e.g. a key held beside the tree); returns its offset.
  std::uint64_t keep(std::string_view s) {
    const std::uint64_t off = chars_.size();
    chars_.append(s);
    return off;
  }
  std::string_view kept(std::uint64_t off, std::size_t len) const {
    return std::string_view(chars_).substr(off, len);
  }

 private:
  std::uint32_t add(JsonKind kind);

  std::vector<JsonNode> nodes_;
  std::string chars_;
};

}  // namespace beltra::detail
