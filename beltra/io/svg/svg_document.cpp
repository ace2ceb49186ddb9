/*
 * Builds an SVG tree in memory and turns it into XML text. Callers fill nodes through set and add,
 * with path strings assembled by PathData, and pass the root to render_svg. The recursive render
 * walks the tree depth first, appending to one string. Attribute values and text pass through
 * append_escaped, while element names and attribute keys are written unchanged, so they must
 * already be valid XML names.
 */
#include "beltra/io/svg/svg_document.hpp"

#include <algorithm>

#include "beltra/geometry/float_form.hpp"

namespace beltra {

// The scan keeps keys set this way unique, which XML requires within one element.
SvgNode& SvgNode::set(std::string_view key, std::string value) {
  for (auto& [k, v] : attributes) {
    if (k == key) {
      v = std::move(value);
      return *this;
    }
  }
  attributes.emplace_back(std::string(key), std::move(value));
  return *this;
}

const std::string* SvgNode::attribute(std::string_view key) const {
  for (const auto& [k, v] : attributes)
    if (k == key) return &v;
  return nullptr;
}

std::vector<const SvgNode*> SvgNode::children_named(std::string_view child_name) const {
  std::vector<const SvgNode*> out;
  for (const SvgNode& c : children)
    if (!c.is_text() && c.name == child_name) out.push_back(&c);
  return out;
}

// Tests descendants only, not this node itself. The result points into the tree, so adding
// children to its parent can invalidate it.
const SvgNode* SvgNode::find_by_id(std::string_view id) const {
  for (const SvgNode& c : children) {
    if (c.is_text()) continue;
    if (const std::string* v = c.attribute("id"); v != nullptr && *v == id) return &c;
    if (const SvgNode* found = c.find_by_id(id)) return found;
  }
  return nullptr;
}

std::string SvgNode::inner_text() const {
  std::string out;
  for (const SvgNode& c : children)
    if (c.is_text()) out += c.text;
  return out;
}

std::string svg_number(float v) { return display_float(v); }

// The blank goes before every command but the first: move_to (0,0) and then line_to (4,0) give
// "M0,0 L4,0".
PathData& PathData::command(char c, Point p) {
  if (!d_.empty()) d_.push_back(' ');
  d_.push_back(c);
  d_ += svg_number(p.x);
  d_.push_back(',');
  d_ += svg_number(p.y);
  return *this;
}

PathData& PathData::close() {
  if (!d_.empty()) d_.push_back(' ');
  d_.push_back('Z');
  return *this;
}

namespace {

// Escapes markup characters; in attribute values also quotes and the white space that
// attribute normalisation would otherwise turn into blanks. Control characters that XML 1.0
// cannot represent at all are replaced.
void append_escaped(std::string& out, std::string_view s, bool attribute) {
  for (const char ch : s) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fall under the 0x20
    // test below; unsigned, they pass through unchanged.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (attribute) out += "&quot;"; else out.push_back(ch);
        break;
      case '\t':
      case '\n':
      case '\r':
        if (attribute) out += c == '\t' ? "&#9;" : c == '\n' ? "&#10;" : "&#13;"; else out.push_back(ch);
        break;
      default:
        if (c < 0x20 || c == 0x7F) out += "\xEF\xBF\xBD";
        else out.push_back(ch);
    }
  }
}

void render(std::string& out, const SvgNode& node, std::size_t depth) {
  const std::string indent(2 * depth, ' ');
  out += indent;
  if (node.is_text()) {
    append_escaped(out, node.text, false);
    out.push_back('\n');
    return;
  }
  out.push_back('<');
  out += node.name;
  for (const auto& [k, v] : node.attributes) {
    out.push_back(' ');
    out += k;
    out += "=\"";
    append_escaped(out, v, true);
    out.push_back('"');
  }
  if (node.children.empty()) {
    out += "/>\n";
    return;
  }
  out.push_back('>');
  // Text-only content stays on the line of its tags, since line breaks and indentation added here
  // would become part of the text.
  const bool text_only = std::all_of(node.children.begin(), node.children.end(), [](const SvgNode& c) { return c.is_text(); });
  if (text_only) {
    for (const SvgNode& c : node.children) append_escaped(out, c.text, false);
  } else {
    out.push_back('\n');
    for (const SvgNode& c : node.children) render(out, c, depth + 1);
    out += indent;
  }
  out += "</";
  out += node.name;
  out += ">\n";
}

}  // namespace

std::string render_svg(const SvgNode& root) {
  std::string out;
  render(out, root, 0);
  return out;
}

}  // namespace beltra
