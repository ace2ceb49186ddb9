#pragma once
// A small SVG document writer: a tree of elements with ordered attributes and children, text
// nodes, path data, and its XML text.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "beltra/geometry/primitives/point.hpp"

namespace beltra {

// An element (non-empty name) or a text node (empty name, content in `text`).
struct SvgNode {
  std::string name;
  std::string text;
  std::vector<std::pair<std::string, std::string>> attributes;  // in insertion order
  std::vector<SvgNode> children;

  static SvgNode element(std::string name) {
    SvgNode node;
    node.name = std::move(name);
    return node;
  }
  static SvgNode text_node(std::string content) {
    SvgNode node;
    node.text = std::move(content);
    return node;
  }

  bool is_text() const { return name.empty(); }

  // Sets the attribute: an existing one keeps its place and takes the new value.
  SvgNode& set(std::string_view key, std::string value);
  SvgNode& add(SvgNode child) {
    children.push_back(std::move(child));
    return *this;
  }
  SvgNode& add_text(std::string content) { return add(text_node(std::move(content))); }

  // The attribute's value, or null when it is not set.
  const std::string* attribute(std::string_view key) const;
  // The child elements with this name, in order.
  std::vector<const SvgNode*> children_named(std::string_view child_name) const;
  // The first descendant element (depth first, document order) whose `id` is `id`.
  const SvgNode* find_by_id(std::string_view id) const;
  // The concatenated text of the direct text children.
  std::string inner_text() const;
};

// The number form of attribute values: the shortest decimal that reads back to the same float,
// without exponent ("2.5", "10", "0.125").
std::string svg_number(float v);

// Path data of move-to, line-to and close commands: "M0,0 L4,0 L4,2 Z".
class PathData {
 public:
  PathData& move_to(Point p) { return command('M', p); }
  PathData& line_to(Point p) { return command('L', p); }
  PathData& close();
  const std::string& str() const { return d_; }

 private:
  PathData& command(char c, Point p);
  std::string d_;
};

// The tree as XML text, two blanks of indentation per level, ending with a line feed.
// Attribute values and text are escaped; characters XML cannot hold become U+FFFD.
std::string render_svg(const SvgNode& root);

}  // namespace beltra
