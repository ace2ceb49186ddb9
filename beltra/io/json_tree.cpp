/*
 * Reads one JSON value from a cursor into a flat node vector and gives scalars back on request.
 * parse() adds a container's node before its children and fills in its size afterwards, so a
 * subtree occupies one contiguous index range. String bytes go to a shared pool and nodes hold
 * offset and length, which stay valid when the pool grows.
 */
#include "beltra/io/json_tree.hpp"

#include <limits>

namespace beltra::detail {

std::uint32_t JsonTree::add(JsonKind kind) {
  // Keeps each index, and each end that lies one past it, within 32 bits.
  if (nodes_.size() >= std::numeric_limits<std::uint32_t>::max())
    throw JsonFailure{"document too large", 0};
  nodes_.emplace_back();
  nodes_.back().kind = kind;
  return static_cast<std::uint32_t>(nodes_.size() - 1);
}

std::uint32_t JsonTree::parse(JsonCursor& cursor) {
  const int b = cursor.peek();
  if (b == '[') {
    const std::uint32_t n = add(JsonKind::Array);
    cursor.begin_array();
    std::uint32_t count = 0;
    bool first = true;
    while (cursor.next_element(first)) {
      parse(cursor);
      ++count;
    }
    // Written through the index, because adding the children may have moved the vector's storage.
    // For {"a":[1,2]} the object is node 0 with end 5 and count 1, the key is node 1, the array
    // node 2 with end 5 and count 2.
    nodes_[n].count = count;
    nodes_[n].end = static_cast<std::uint32_t>(nodes_.size());
    return n;
  }
  if (b == '{') {
    const std::uint32_t n = add(JsonKind::Object);
    cursor.begin_object();
    std::uint32_t count = 0;
    bool first = true;
    std::string_view key;
    while (cursor.next_key(first, key)) {
      const std::uint32_t k = add(JsonKind::String);
      nodes_[k].str = keep(key);
      nodes_[k].count = static_cast<std::uint32_t>(key.size());
      nodes_[k].end = k + 1;
      cursor.colon();
      parse(cursor);
      ++count;
    }
    nodes_[n].count = count;
    nodes_[n].end = static_cast<std::uint32_t>(nodes_.size());
    return n;
  }
  const JsonScalar v = cursor.read_scalar();
  const std::uint32_t n = add(v.kind);
  // The reference is good only because no node is added before the return.
  JsonNode& node = nodes_[n];
  node.end = n + 1;
  switch (v.kind) {
    case JsonKind::Bool: node.b = v.b; break;
    case JsonKind::U64: node.u = v.u; break;
    case JsonKind::I64: node.i = v.i; break;
    case JsonKind::F64: node.f = v.f; break;
    case JsonKind::String:
      if (v.s.size() > std::numeric_limits<std::uint32_t>::max())
        throw JsonFailure{"document too large", cursor.pos()};
      node.str = keep(v.s);
      node.count = static_cast<std::uint32_t>(v.s.size());
      break;
    default: break;
  }
  return n;
}

JsonScalar JsonTree::scalar(std::uint32_t n) const {
  const JsonNode& node = nodes_[n];
  JsonScalar v;
  v.kind = node.kind;
  switch (node.kind) {
    case JsonKind::Bool: v.b = node.b; break;
    case JsonKind::U64: v.u = node.u; break;
    case JsonKind::I64: v.i = node.i; break;
    case JsonKind::F64: v.f = node.f; break;
    // The view points into the character pool, so it must not be used after a later keep(),
    // parse() or clear().
    case JsonKind::String: v.s = string(n); break;
    default: break;
  }
  return v;
}

}  // namespace beltra::detail
