#pragma once
// An independent check of a final solution document (output/final_<name>.json) against the
// instance it answers. The documents are read with beltra's JSON reader, but none of beltra's
// geometry or collision detection is used: the copies are placed here in 64-bit doubles and
// their overlaps measured with Clipper, so that a fault in orvik's own geometry cannot vouch for
// the layouts it produced.
//
// A copy is the item's outline exactly as the instance gives it, mirrored about the x axis
// (y -> -y) when reflected, then rotated counter-clockwise by `rotation` degrees about (0, 0),
// then translated.
#include <string>
#include <string_view>
#include <vector>

namespace orvik::testing {

// One thing wrong with a layout. Kinds: "unreadable" (a document that cannot be read, or an
// instance whose strip height or separation the checks cannot use), "unsupported" (an outline with holes or several parts), "width", "outside", "overlap",
// "separation", "demand", "unknown-id", "rotation". Copies are named by their index in
// placed_items and their item id.
struct LayoutProblem {
  std::string kind;
  std::string message;
  friend bool operator==(const LayoutProblem&, const LayoutProblem&) = default;
};

// Every problem of the solution document `solution_json` against the instance document
// `instance_json` (the input file's text); the instance embedded in the solution document is not
// consulted. Empty: the layout is valid.
std::vector<LayoutProblem> check_layout(std::string_view instance_json, std::string_view solution_json);

// One line "kind: message" per problem, for test failure messages.
std::string describe(const std::vector<LayoutProblem>& problems);

}  // namespace orvik::testing
