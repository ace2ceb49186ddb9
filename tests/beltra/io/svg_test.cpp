/*
 * Draws small strip layouts as SVG and checks the result, mostly on the node tree rather than on
 * rendered text. A problem is built from a JSON instance, items are placed in it, and a saved
 * snapshot goes to the drawing code. The tests then look groups up by id and compare names,
 * attributes and titles. Placements refer to an item by its position in the instance, while ids in
 * the drawing end in the item's own id, so position 0 appears as 7 and position 1 as 9.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "beltra/io/import.hpp"
#include "beltra/io/json_document.hpp"
#include "beltra/io/svg/layout_to_svg.hpp"
#include "beltra/io/svg/svg_document.hpp"
#include "beltra/probs/spp/entities/problem.hpp"
#include "beltra/probs/spp/export.hpp"

using namespace beltra;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Item 7: a 4 x 2 rectangle whose input corner is (2, 1), so its centring is undone in the
// drawing; item 9: a triangle with a minimum quality.
constexpr const char* kInstance = R"({
  "name": "demo", "strip_height": 10,
  "items": [
    {"id": 7, "demand": 3, "orientation": {"rotation": {"mode": "discrete", "angles": [0, 90]}, "reflection_axes": [0]},
     "shape": {"type": "rectangle", "data": {"x_min": 2, "y_min": 1, "width": 4, "height": 2}}},
    {"id": 9, "demand": 1, "min_quality": 3, "orientation": {"rotation": {"mode": "discrete", "angles": [0]}},
     "shape": {"type": "simple_polygon", "data": [[0, 0], [3, 0], [0, 3]]}}
  ]})";

// The instance fixes only the strip height, 10, so the width is set as a last step before the
// problem is handed out. The checks are EXPECT because ASSERT cannot be used in a function that
// returns a value.
Problem demo_problem(float width) {
  auto ext = parse_instance(kInstance);
  EXPECT_TRUE(ext.ok()) << ext.error().report();
  auto instance = import_instance(*ext);
  EXPECT_TRUE(instance.ok()) << instance.error().report();
  auto problem = Problem::create(std::move(instance).value());
  EXPECT_TRUE(problem.ok());
  EXPECT_TRUE(problem->change_strip_width(width).ok());
  return std::move(problem).value();
}

// Takes the position first and the rotation, in radians, last, whereas DTransformation starts with
// the rotation. The exported and drawn rotations are in degrees.
DTransformation at(float x, float y, float r = 0.0f, bool reflected = false) { return {r, {x, y}, reflected}; }

// A missing group fails the test and yields a static empty node, so the caller's comparisons still
// run. Otherwise the reference points into `doc`, which must outlive it.
const SvgNode& group(const SvgNode& doc, std::string_view id) {
  const SvgNode* g = doc.find_by_id(id);
  EXPECT_NE(g, nullptr) << id;
  static const SvgNode empty;
  return g != nullptr ? *g : empty;
}

// An absent attribute reads as "(unset)", so a comparison with the expected value fails with a
// readable message.
std::string attr(const SvgNode& node, std::string_view key) {
  const std::string* v = node.attribute(key);
  return v != nullptr ? *v : "(unset)";
}

// Lists direct children only, in document order; deeper nodes need their own call.
std::vector<std::string> element_names(const SvgNode& node) {
  std::vector<std::string> out;
  for (const SvgNode& c : node.children) out.push_back(c.is_text() ? "#text" : c.name);
  return out;
}

SvgNode draw(const Problem& p, const SvgDrawOptions& options = {}) {
  return snapshot_to_svg_document(p.save().layout_snapshot, options, "lbl");
}

// The base stroke width of a drawing, read from the container outline (2 sw).
float stroke_width(const SvgNode& doc) {
  return std::stof(attr(group(doc, "container_0").children.at(0), "stroke-width")) / 2;
}

}  // namespace

TEST(SvgDocument, RendersNestedElementsWithEscapedValuesAndPathData) {
  SvgNode root = SvgNode::element("svg");
  // Setting viewBox a second time replaces its value but keeps its place, so it is still written
  // before data-x.
  root.set("viewBox", "0 0 1 1").set("data-x", "a&b \"q\"").set("viewBox", "0 0 2 2");
  SvgNode g = SvgNode::element("g");
  g.add(SvgNode::element("path").set("d", PathData().move_to({0, 0}).line_to({2.5f, 0.125f}).line_to({-1, 10}).close().str()));
  // The control character \x01 is not allowed in XML 1.0, so the output carries U+FFFD, the bytes
  // EF BF BD, in its place.
  g.add(SvgNode::element("title").add_text("a < b & c\x01"));
  root.add(std::move(g));
  EXPECT_EQ(render_svg(root),
            "<svg viewBox=\"0 0 2 2\" data-x=\"a&amp;b &quot;q&quot;\">\n"
            "  <g>\n"
            "    <path d=\"M0,0 L2.5,0.125 L-1,10 Z\"/>\n"
            "    <title>a &lt; b &amp; c\xEF\xBF\xBD</title>\n"
            "  </g>\n"
            "</svg>\n");
  // Numbers are written in short decimal form without an exponent: 0.1f does not show its float
  // error, and 1e-7 is spelled out.
  EXPECT_EQ(svg_number(0.1f), "0.1");
  EXPECT_EQ(svg_number(1e-7f), "0.0000001");
  // Each channel takes two hex digits, so 10 becomes 0A and not A.
  EXPECT_EQ(Colour({211, 211, 10}).hex(), "#D3D30A");
}

TEST(LayoutSvg, StripOfWidth100AndHeight10) {
  Problem p = demo_problem(100);
  const SvgNode doc = draw(p);
  ASSERT_EQ(doc.name, "svg");
  EXPECT_EQ(attr(doc, "xmlns"), "http://www.w3.org/2000/svg");

  // V = (-0.1, -0.1, 100.1, 10.1), grown by 5 % of its extent on each side.
  float x, y, w, h;
  ASSERT_EQ(std::sscanf(attr(doc, "viewBox").c_str(), "%f %f %f %f", &x, &y, &w, &h), 4);
  // V is 100.2 wide and 10.2 high, so the margins are 5.01 and 0.51. The tolerance is wider for x
  // and w because floats near 110 are spaced more coarsely than those near 11.
  EXPECT_NEAR(x, -0.1f - 5.01f, 1e-4f);
  EXPECT_NEAR(y, -0.1f - 0.51f, 1e-5f);
  EXPECT_NEAR(w, 100.2f * 1.1f, 1e-4f);
  EXPECT_NEAR(h, 10.2f * 1.1f, 1e-5f);

  ASSERT_EQ(doc.children.size(), 1u);
  const SvgNode& top = doc.children[0];
  // SVG paints later siblings over earlier ones, so this order puts the items above the container
  // and the caption on top.
  EXPECT_EQ(element_names(top), (std::vector<std::string>{"g", "g", "g", "g", "text"}));
  EXPECT_EQ(attr(top.children[0], "id"), "container_0");
  EXPECT_EQ(attr(top.children[1], "id"), "items");
  EXPECT_EQ(attr(top.children[2], "id"), "quality_zones");
  EXPECT_EQ(attr(top.children[3], "id"), "optionals");

  const SvgNode& container = top.children[0];
  ASSERT_EQ(element_names(container), (std::vector<std::string>{"path", "title"}));
  EXPECT_EQ(attr(container.children[0], "d"), "M0,0 L100,0 L100,10 L0,10 Z");
  EXPECT_EQ(attr(container.children[0], "fill"), "#D3D3D3");
  // The shorter side of V is 10.2, which gives 10.2 x 0.001 x 2.5 = 0.0255; the outline itself
  // carries twice that.
  EXPECT_FLOAT_EQ(stroke_width(doc), 0.0255f);  // min(V's sides) x 0.001 x 2.5
  EXPECT_EQ(container.children[1].inner_text(), "container, bbox: [x_min: 0.000, y_min: 0.000, x_max: 100.000, y_max: 10.000]");

  const SvgNode& caption = top.children[4];
  EXPECT_EQ(caption.inner_text(), "h: 10.000 | w: 100.000 | d: 0.000% | lbl");
  EXPECT_EQ(attr(caption, "x"), "0");
  // 1.25 % of 10 is 0.125, negative because y grows downwards in SVG.
  EXPECT_EQ(attr(caption, "y"), "-0.125");  // above the strip: 1.25 % of min(w, h)
  EXPECT_EQ(attr(caption, "font-size"), "0.25");
  EXPECT_EQ(attr(caption, "font-family"), "monospace");
}

TEST(LayoutSvg, EveryCopyUsesItsItemsSingleDefinitionWithTheExportedPlacement) {
  Problem p = demo_problem(100);
  p.place_item({1, at(50, 5)});                  // item 9 first: its definition comes first
  p.place_item({0, at(10, 5, kPi / 2)});
  p.place_item({0, at(20, 5, 0.0f, true)});      // mirrored copy
  const Solution s = p.save();
  const SvgNode doc = snapshot_to_svg_document(s.layout_snapshot, {}, "lbl");

  const SvgNode& items = group(doc, "items");
  ASSERT_EQ(element_names(items), (std::vector<std::string>{"defs", "use", "use", "use"}));
  const SvgNode& defs = items.children[0];
  std::vector<std::string> ids;
  for (const SvgNode& d : defs.children) ids.push_back(attr(d, "id"));
  // Three placements give two pairs of definitions: the second copy of item 7 adds none.
  EXPECT_EQ(ids, (std::vector<std::string>{"item_0_9", "cd_shape_0_9", "item_0_7", "cd_shape_0_7"}));

  // Definitions draw the input shapes: the rectangle at its input place, the prepared shape
  // mapped back onto it with one marker per vertex.
  const SvgNode& rect_def = defs.children[2];
  // Corner (2, 1) plus 4 x 2 ends at (6, 3), so the outline shows no trace of the centring.
  EXPECT_EQ(attr(rect_def.children.at(0), "d"), "M2,1 L6,1 L6,3 L2,3 Z");
  EXPECT_EQ(attr(rect_def.children.at(0), "fill"), "#7A7A7A");
  EXPECT_EQ(attr(defs.children[0].children.at(0), "fill"), "#6E6E6E");  // half zone colour, half item fill
  const SvgNode& cd_def = defs.children[3];
  ASSERT_EQ(element_names(cd_def), (std::vector<std::string>{"path", "circle", "circle", "circle", "circle"}));
  // Starts at 1 to skip the path. Mapping the prepared shape back goes through float arithmetic,
  // hence the tolerance around the two x values 2 and 6.
  for (std::size_t k = 1; k < 5; ++k) {
    const float cx = std::stof(attr(cd_def.children[k], "cx"));
    EXPECT_TRUE(std::abs(cx - 2) < 1e-5f || std::abs(cx - 6) < 1e-5f) << cx;
  }

  // The exported solution serves as the reference: the drawing must list the copies in the same
  // order and with the same transformations.
  const ExtSPSolution ext = export_layout(s, s.time_stamp);
  ASSERT_EQ(ext.layout.placed_items.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    // Child 0 is the defs element, so copy k sits at k + 1.
    const SvgNode& use = items.children[k + 1];
    const ExtPlacedItem& pi = ext.layout.placed_items[k];
    EXPECT_EQ(attr(use, "href"), fmt::format("#item_0_{}", pi.item_id));
    const ExtTransformation& t = pi.transformation;
    // SVG applies a transform list from right to left: the shape is mirrored, then rotated, then
    // moved.
    EXPECT_EQ(attr(use, "transform"),
              fmt::format("translate({} {}), rotate({}){}", svg_number(t.translation.x), svg_number(t.translation.y),
                          svg_number(t.rotation), t.reflected ? ", scale(1 -1)" : ""));
    ASSERT_EQ(use.children.size(), 1u);
    EXPECT_EQ(use.children[0].name, "title");
  }
  EXPECT_TRUE(attr(items.children[3], "transform").ends_with(", scale(1 -1)"));
  EXPECT_EQ(attr(items.children[2], "transform").find("scale"), std::string::npos);
  // The centring shifts the rectangle by (-4, -2). Mirroring y turns that into (-4, 2), and the
  // placement at (20, 5) brings it to (16, 7), the translation for the input shape.
  EXPECT_EQ(items.children[3].children[0].inner_text(), "item, id: 7, transf: [reflected: true, r: 0.000°, t: (16.000, 7.000)]");
}

TEST(LayoutSvg, CollisionMarks) {
  struct Case {
    const char* what;
    std::vector<SPPlacement> placements;
    std::vector<std::string> marks;
  };
  // The rectangle reaches 2 to each side of its position. At 10 and 20 it spans 8 to 12 and 18 to
  // 22, which are apart; at 10 and 11 the spans overlap; at 99 it ends at 101, beyond the strip's
  // 100.
  const std::vector<Case> cases = {
      {"apart", {{0, at(10, 5)}, {0, at(20, 5)}}, {}},
      {"overlapping pair", {{0, at(10, 5)}, {0, at(11, 5)}, {0, at(30, 5)}}, {"path M10,5 L11,5"}},
      {"sticking out", {{0, at(99, 5)}}, {"circle 99,5"}},
  };
  for (const Case& c : cases) {
    Problem p = demo_problem(100);
    for (const SPPlacement& pl : c.placements) p.place_item(pl);
    const SvgNode doc = draw(p);
    std::vector<std::string> marks;
    // The group must exist even when nothing collides, since group() fails on a missing id; the
    // first case expects it to be empty.
    for (const SvgNode& m : group(doc, "collision_lines").children) {
      if (m.name == "path") {
        marks.push_back("path " + attr(m, "d"));
        EXPECT_EQ(attr(m, "stroke"), "#D00000");
        const float sw = stroke_width(doc);
        EXPECT_EQ(attr(m, "stroke-dasharray"), fmt::format("{} {}", svg_number(4 * sw), svg_number(8 * sw)));
      } else {
        marks.push_back(fmt::format("{} {},{}", m.name, attr(m, "cx"), attr(m, "cy")));
        EXPECT_EQ(attr(m, "fill"), "#D00000");
      }
    }
    // Comparing whole lists also proves that an overlapping pair is marked once, not once from
    // each side, and that the copy at 30 gets no mark.
    EXPECT_EQ(marks, c.marks) << c.what;
  }
}

TEST(LayoutSvg, OptionalLayers) {
  Problem p = demo_problem(100);
  p.place_item({0, at(10, 5)});
  p.place_item({0, at(20, 5)});
  p.place_item({1, at(40, 5)});

  // The exporter's options: highlighted prepared shapes, no surrogates, collision lines.
  const SvgNode doc = draw(p);
  const SvgNode& highlight = group(doc, "highlight_cd_shapes");
  // One use per placed copy, followed by a single dashed path without fill.
  ASSERT_EQ(element_names(highlight), (std::vector<std::string>{"use", "use", "use", "path"}));
  EXPECT_EQ(attr(highlight.children[0], "href"), "#cd_shape_0_7");
  EXPECT_EQ(attr(highlight.children[2], "href"), "#cd_shape_0_9");
  EXPECT_EQ(attr(highlight.children[3], "fill"), "none");
  const float sw = stroke_width(doc);
  EXPECT_EQ(attr(highlight.children[3], "stroke-dasharray"), fmt::format("{} {}", svg_number(sw), svg_number(2 * sw)));
  const SvgNode& surrogates = group(doc, "surrogates");
  // With surrogates switched off the group and its defs remain, but hold nothing.
  ASSERT_EQ(element_names(surrogates), std::vector<std::string>{"defs"});
  EXPECT_TRUE(surrogates.children[0].children.empty());
  EXPECT_NE(doc.find_by_id("collision_lines"), nullptr);

  SvgDrawOptions o;
  o.highlight_cd_shapes = false;
  o.draw_collision_lines = false;
  o.draw_surrogates = true;
  const SvgNode other = draw(p, o);
  EXPECT_TRUE(group(other, "highlight_cd_shapes").children.empty());
  // This layer vanishes as a whole when switched off, unlike the highlight group, which stays and
  // is empty.
  EXPECT_EQ(other.find_by_id("collision_lines"), nullptr);
  // The prepared shapes' definitions go together with the highlight that refers to them.
  EXPECT_EQ(other.find_by_id("cd_shape_0_7"), nullptr);
  const SvgNode& with_surrogates = group(other, "surrogates");
  ASSERT_EQ(element_names(with_surrogates), (std::vector<std::string>{"defs", "use", "use", "use"}));
  const SvgNode& def = with_surrogates.children[0].children.at(0);
  EXPECT_EQ(attr(def, "id"), "surrogate_0_7");
  ASSERT_FALSE(def.children.empty());
  EXPECT_EQ(attr(def.children[0], "fill"), "black");  // the pole of inaccessibility
  // Its centre is the rectangle's centre in input coordinates.
  EXPECT_EQ(attr(def.children[0], "cx"), "4");
  // 1 + 2 / 2 = 2, as 2 + 4 / 2 = 4 for x.
  EXPECT_EQ(attr(def.children[0], "cy"), "2");
}

TEST(LayoutSvg, SolutionSavedBeforeAWidthChangeIsDrawnInItsOwnStrip) {
  Problem p = demo_problem(100);
  p.place_item({0, at(10, 5)});
  const Solution s = p.save();
  ASSERT_TRUE(p.change_strip_width(80).ok());
  const SvgNode doc = snapshot_to_svg_document(s.layout_snapshot, {}, "x");
  // The snapshot keeps the width it was saved with. The density confirms it: 4 x 2 = 8 over 100 x
  // 10 is 0.8 %, while a width of 80 would give 1 %.
  EXPECT_EQ(doc.children.at(0).children.back().inner_text(), "h: 10.000 | w: 100.000 | d: 0.800% | x");
  // The defs element and one use.
  EXPECT_EQ(group(doc, "items").children.size(), 2u);
}
