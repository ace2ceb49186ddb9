/*
 * Draws a layout as an SVG group with a view box, and wraps a snapshot's drawing into a complete
 * svg document. Item shapes are defined once per item and placed through use elements, so a
 * definition and its placement must be in the same frame: either the input frame or the prepared
 * one, as the options choose. Line widths, dashes and marker sizes derive from one base stroke
 * width computed from the view box. The snapshot function rebuilds a layout, hands it to the
 * drawing function and widens the resulting box.
 */
#include "beltra/io/svg/layout_to_svg.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "beltra/collision_detection/hazards/collector.hpp"
#include "beltra/geometry/d_transformation.hpp"
#include "beltra/geometry/float_form.hpp"
#include "beltra/geometry/transformation.hpp"
#include "beltra/util/invariant.hpp"

namespace beltra {

// Two upper-case digits per channel, zero padded: 255, 128, 0 gives #FF8000.
std::string Colour::hex() const { return fmt::format("#{:02X}{:02X}{:02X}", r, g, b); }

namespace {

constexpr float kRadToDeg = 57.29578f;

std::uint8_t clamp_channel(float v) {
  // Negated so that a NaN lands at 0; the fraction is dropped.
  if (!(v > 0.0f)) return 0;
  // Must come before the cast, since converting a float outside the range of the target type is
  // undefined.
  if (v >= 255.0f) return 255;
  return static_cast<std::uint8_t>(v);
}

// Used for zone outlines. Fractions are dropped, so 255 becomes 127.
Colour halved(Colour c) {
  return {clamp_channel(0.5f * c.r), clamp_channel(0.5f * c.g), clamp_channel(0.5f * c.b)};
}

// Items with a minimum quality get the even mix of their zone's colour and the general item fill:
// channels 200 and 101 give 150.5, stored as 150. Other items get the plain fill.
Colour item_colour(const Item& item, const SvgDrawOptions& o) {
  if (!item.min_quality) return o.item_fill;
  const std::size_t q = *item.min_quality;
  // The quality indexes zone_colours below, so it has to be in range first.
  BELTRA_INVARIANT(q < N_QUALITIES, "item minimum quality {} above {}", q, N_QUALITIES - 1);
  const Colour z = o.zone_colours[q];
  const Colour f = o.item_fill;
  return {clamp_channel(0.5f * z.r + 0.5f * f.r), clamp_channel(0.5f * z.g + 0.5f * f.g),
          clamp_channel(0.5f * z.b + 0.5f * f.b)};
}

// Moves to the first vertex, draws lines through the rest and closes the path, which adds the edge
// back to the start. The vertex list therefore need not repeat its first point.
std::string polygon_path(std::span<const Point> vertices) {
  BELTRA_INVARIANT(!vertices.empty(), "cannot draw a polygon without vertices");
  PathData d;
  d.move_to(vertices[0]);
  for (std::size_t k = 1; k < vertices.size(); ++k) d.line_to(vertices[k]);
  d.close();
  return d.str();
}

std::string segment_path(Point from, Point to) {
  PathData d;
  d.move_to(from).line_to(to);
  return d.str();
}

std::vector<Point> mapped(std::span<const Point> points, const Transformation& t) {
  std::vector<Point> out;
  out.reserve(points.size());
  for (const Point& p : points) out.push_back(t.apply(p));
  return out;
}

// SVG applies a transform list from right to left, so a point is first mirrored in y, then
// rotated, then translated. Changing the order of the parts would move the items. The angle is
// converted because rotate() takes degrees.
std::string transform_attr(const DTransformation& e) {
  std::string s = fmt::format("translate({} {}), rotate({})", svg_number(e.translation.first),
                              svg_number(e.translation.second), svg_number(e.rotation * kRadToDeg));
  if (e.reflected) s += ", scale(1 -1)";
  return s;
}

// Viewers commonly show a title child as a tooltip of its parent element.
SvgNode titled(SvgNode node, std::string title) {
  node.add(SvgNode::element("title").add_text(std::move(title)));
  return node;
}

// Definitions and uses both build their id here, which keeps the references matching. Kind "item"
// with external id 7 gives item_0_7.
std::string def_id(std::string_view kind, const Item& item) { return fmt::format("{}_0_{}", kind, item.external_id); }

SvgNode use_of(std::string_view kind, const Item& item, const DTransformation& e) {
  SvgNode use = SvgNode::element("use");
  use.set("href", fmt::format("#{}", def_id(kind, item)));
  use.set("transform", transform_attr(e));
  return use;
}

// Dashed outline of a prepared shape.
SvgNode dashed_path(std::span<const Point> vertices, float sw) {
  SvgNode p = SvgNode::element("path");
  p.set("d", polygon_path(vertices));
  p.set("fill", "none");
  p.set("stroke-width", svg_number(0.5f * sw));
  p.set("stroke", "black");
  p.set("stroke-opacity", "0.3");
  // The round caps add a quarter of sw at both ends of a dash, so dash and gap both look 1.5 sw
  // long.
  p.set("stroke-dasharray", fmt::format("{} {}", svg_number(sw), svg_number(2.0f * sw)));
  p.set("stroke-linecap", "round");
  p.set("stroke-linejoin", "round");
  return p;
}

SvgNode collision_line(Point from, Point to, float sw, const SvgDrawOptions& o) {
  SvgNode p = SvgNode::element("path");
  p.set("d", segment_path(from, to));
  p.set("stroke", o.collision_colour.hex());
  p.set("stroke-opacity", "0.75");
  p.set("stroke-width", svg_number(4.0f * sw));
  // With a stroke 4 sw wide the round caps add 2 sw at both ends, so a dash looks 8 sw long and
  // the gap 4 sw.
  p.set("stroke-dasharray", fmt::format("{} {}", svg_number(4.0f * sw), svg_number(8.0f * sw)));
  p.set("stroke-linecap", "round");
  p.set("stroke-linejoin", "round");
  return p;
}

// Maps the item's prepared-frame shapes into the frame of its definition (the input frame,
// unless the prepared shapes are drawn).
Transformation back_map(const Item& item, bool prepared) {
  if (prepared) return Transformation::identity();
  // pre_transform leads from the input frame to the prepared one, hence the inverse for the way
  // back.
  return invert_transformation_matrix(transformation_from_dt(item.source_shape->pre_transform));
}

// The transformation for a use element, matching the frame of its definition. d_transf places the
// prepared shape; a definition in the input frame has to pass through pre_transform first, so both
// are merged into one transformation.
DTransformation drawn_placement(const PlacedItem& pi, bool prepared) {
  if (prepared) return pi.d_transf;
  return dt_from_transformation(compose_transformation_matrices(
      transformation_from_dt(pi.item->source_shape->pre_transform), transformation_from_dt(pi.d_transf)));
}

// Picks the prepared or the source shape by the same option that drawn_placement receives; if the
// two disagreed, items would appear displaced.
SvgNode item_definition(const Item& item, float sw, const SvgDrawOptions& o) {
  const SPolygon& shape = o.draw_prepared_shapes ? *item.shape : item.source_shape->shape;
  SvgNode path = SvgNode::element("path");
  path.set("d", polygon_path(shape.vertices));
  path.set("fill", item_colour(item, o).hex());
  path.set("stroke-width", svg_number(sw));
  path.set("fill-rule", "nonzero");
  path.set("stroke", "black");
  path.set("fill-opacity", "0.5");
  SvgNode g = SvgNode::element("g");
  g.set("id", def_id("item", item));
  g.add(std::move(path));
  return g;
}

SvgNode cd_shape_definition(const Item& item, float sw, const SvgDrawOptions& o) {
  // The prepared outline is carried back into the definition's frame, so that it can be placed
  // with the same transformation as the item itself.
  const std::vector<Point> vs = mapped(item.shape->vertices, back_map(item, o.draw_prepared_shapes));
  SvgNode g = SvgNode::element("g");
  g.set("id", def_id("cd_shape", item));
  g.add(dashed_path(vs, sw));
  for (const Point& v : vs) {
    SvgNode c = SvgNode::element("circle");
    c.set("cx", svg_number(v.x));
    c.set("cy", svg_number(v.y));
    c.set("r", svg_number(0.5f * sw));
    c.set("fill", "cyan");
    c.set("fill-opacity", "0.8");
    g.add(std::move(c));
  }
  return g;
}

SvgNode surrogate_definition(const Item& item, float sw, const SvgDrawOptions& o) {
  // The surrogate is optional on a shape, so drawing this layer requires that it was generated
  // beforehand.
  BELTRA_INVARIANT(item.shape->surrogate.has_value(), "surrogate not generated");
  const SPSurrogate& s = *item.shape->surrogate;
  const Transformation back = back_map(item, o.draw_prepared_shapes);
  const auto ff = s.ff_poles();
  SvgNode g = SvgNode::element("g");
  g.set("id", def_id("surrogate", item));
  for (const Circle& pole : s.poles) {
    const Point c = back.apply(pole.center);
    SvgNode circle = SvgNode::element("circle");
    circle.set("cx", svg_number(c.x));
    circle.set("cy", svg_number(c.y));
    // Only the centre is mapped; the radius can stay because rotation, reflection and translation
    // preserve lengths.
    circle.set("r", svg_number(pole.radius));
    // Three styles, tested in this order: the first pole is filled, the other poles in ff_poles()
    // get a solid outline, the rest a dashed one. Poles are compared by value, not by position.
    if (pole == s.poles.front()) {
      circle.set("fill", "black");
      circle.set("fill-opacity", "0.1");
      circle.set("stroke", "black");
      circle.set("stroke-width", svg_number(sw));
      circle.set("stroke-opacity", "0.8");
    } else if (std::find(ff.begin(), ff.end(), pole) != ff.end()) {
      circle.set("fill", "none");
      circle.set("stroke", "black");
      circle.set("stroke-width", svg_number(sw));
      circle.set("stroke-opacity", "0.8");
    } else {
      circle.set("fill", "none");
      circle.set("stroke", "black");
      circle.set("stroke-width", svg_number(sw));
      circle.set("stroke-opacity", "0.5");
      circle.set("stroke-dasharray", svg_number(5.0f * sw));
      circle.set("stroke-linecap", "round");
      circle.set("stroke-linejoin", "round");
    }
    g.add(std::move(circle));
  }
  return g;
}

SvgNode group_with_id(std::string id) {
  SvgNode g = SvgNode::element("g");
  g.set("id", std::move(id));
  return g;
}

// One mark per collision: a line between two colliding items (drawn by the first of the pair
// in slot order that finds it), a circle where an item leaves the container, a line to a hole
// or to a zone the item may not enter.
SvgNode collision_lines(const Layout& layout, float sw, const SvgDrawOptions& o) {
  SvgNode g = group_with_id("collision_lines");
  const Container& container = layout.container();
  std::set<std::pair<std::uint64_t, std::uint64_t>> drawn_pairs;
  // Packs a key into one ordered integer, index in the upper 32 bits and version in the lower:
  // index 1, version 2 gives 4294967298.
  auto key_code = [](PlacedItemKey k) { return (std::uint64_t{k.index} << 32) | k.version; };
  // Finds the point a line to a zone or hole ends at. Both checks guard the lookups that follow
  // them.
  auto zone_pole = [&](std::size_t quality, std::size_t idx) {
    BELTRA_INVARIANT(quality < N_QUALITIES && container.quality_zones[quality].has_value(),
                     "no quality zone {} in the container", quality);
    const QualityZone& zone = *container.quality_zones[quality];
    BELTRA_INVARIANT(idx < zone.shapes.size(), "no shape {} in quality zone {}", idx, quality);
    return zone.shapes[idx]->pole_of_inaccessibility.center;
  };

  HazardCollector collector;
  for (const auto& entry : layout.placed_items()) {
    const PlacedItem& p = entry.value;
    const Point from = p.shape->pole_of_inaccessibility.center;
    // One collector serves all items, so hits of the previous item have to go before the next
    // query.
    collector.clear();
    layout.cde().collect_poly_collisions(*p.shape, collector);
    for (const auto& hit : collector) {
      const HazardEntity& entity = hit.value;
      if (const auto* q = entity.placed_item()) {
        // The query can report the item itself, as it is placed in the same layout.
        if (q->pk == entry.key) continue;
        // Sorting makes A-B and B-A the same pair, so the second find is dropped by the set. The
        // pair must hold values: minmax returns references to the two temporaries, which end with
        // this statement.
        const std::pair<std::uint64_t, std::uint64_t> pair = std::minmax(key_code(entry.key), key_code(q->pk));
        if (!drawn_pairs.insert(pair).second) continue;
        const PlacedItem& other = layout.placed_item(q->pk);
        g.add(collision_line(from, other.shape->pole_of_inaccessibility.center, sw, o));
      } else if (entity.is_exterior()) {
        SvgNode c = SvgNode::element("circle");
        c.set("cx", svg_number(from.x));
        c.set("cy", svg_number(from.y));
        c.set("r", svg_number(3.0f * sw));
        c.set("fill", o.collision_colour.hex());
        g.add(std::move(c));
      } else if (const auto* hole = std::get_if<HazardEntity::Hole>(&entity.v)) {
        // Holes are looked up as the shapes of quality zone 0.
        g.add(collision_line(from, zone_pole(0, hole->idx), sw, o));
      } else if (const auto* zone = entity.quality_zone()) {
        const auto& mq = p.item->min_quality;
        // An item with minimum quality 3 gets no line to a zone of quality 3 or above. Without a
        // minimum quality, a line is drawn to every zone reported.
        if (mq && zone->quality >= *mq) continue;  // the item may lie in this zone
        g.add(collision_line(from, zone_pole(zone->quality, zone->idx), sw, o));
      }
    }
  }
  return g;
}

}  // namespace

// Groups are added in paint order, later ones on top: container, items, quality zones, optional
// layers, caption. The layout is taken by value, and the references and item pointers gathered
// below are used only while it lives.
LayoutSvg layout_to_svg(Layout layout, const SvgDrawOptions& o, std::string_view label) {
  const Container& container = layout.container();
  const bool prepared = o.draw_prepared_shapes;

  const Rect b = container.outer_source->shape.bbox;
  const float h = b.height();
  const float w = b.width();
  // The margin is 1% of the height on all four sides, also left and right. A container 50 wide and
  // 100 high gets a box of 52 by 102.
  const float grow = 0.01f * h;
  const Rect v{b.x_min - grow, b.y_min - grow, b.x_max + grow, b.y_max + grow};
  BELTRA_INVARIANT(v.x_min < v.x_max && v.y_min < v.y_max, "view box should be a valid rectangle");
  // Base stroke width, a thousandth of the shorter side of the box: 0.052 for 52 by 102 and a
  // multiplier of 1.
  const float sw = std::fmin(v.width(), v.height()) * 0.001f * o.stroke_width_multiplier;
  const float m = std::fmin(w, h);
  const float d = layout.density() * 100.0f;

  SvgNode top = SvgNode::element("g");

  // Container.
  {
    SvgNode g = group_with_id("container_0");
    SvgNode path = SvgNode::element("path");
    path.set("d", polygon_path(prepared ? container.outer->vertices : container.outer_source->shape.vertices));
    path.set("fill", o.container_fill.hex());
    path.set("stroke", "black");
    path.set("stroke-width", svg_number(2.0f * sw));
    g.add(std::move(path));
    g.add(SvgNode::element("title").add_text(
        fmt::format("container, bbox: [x_min: {}, y_min: {}, x_max: {}, y_max: {}]", display_float(b.x_min, 3),
                    display_float(b.y_min, 3), display_float(b.x_max, 3), display_float(b.y_max, 3))));
    top.add(std::move(g));
  }

  // Each item once, in order of its first placed copy.
  std::vector<const Item*> items;
  {
    std::vector<bool> seen;
    for (const auto& entry : layout.placed_items()) {
      const Item& item = *entry.value.item;
      // Item ids serve as indices, so the flags grow to the largest id met so far.
      if (item.id >= seen.size()) seen.resize(item.id + 1, false);
      if (seen[item.id]) continue;
      seen[item.id] = true;
      items.push_back(&item);
    }
  }
  std::vector<DTransformation> placements;
  placements.reserve(layout.placed_items().size());
  // Computed once and later read by a running index k, so the loops using it must walk
  // placed_items() in this same order.
  for (const auto& entry : layout.placed_items()) placements.push_back(drawn_placement(entry.value, prepared));

  // Items: definitions, then one use per placed copy.
  {
    SvgNode g = group_with_id("items");
    SvgNode defs = SvgNode::element("defs");
    for (const Item* item : items) {
      defs.add(item_definition(*item, sw, o));
      // The highlight layer further down refers to these definitions, and both depend on the same
      // option.
      if (o.highlight_cd_shapes) defs.add(cd_shape_definition(*item, sw, o));
    }
    g.add(std::move(defs));
    std::size_t k = 0;
    for (const auto& entry : layout.placed_items()) {
      const Item& item = *entry.value.item;
      const DTransformation& e = placements[k++];
      g.add(titled(use_of("item", item, e), fmt::format("item, id: {}, transf: [{}]", item.external_id, e.display())));
    }
    top.add(std::move(g));
  }

  // Quality zones, best quality first.
  {
    SvgNode g = group_with_id("quality_zones");
    // The test happens before the decrement, so the body sees N_QUALITIES - 1 down to 0 and the
    // unsigned counter never wraps inside it.
    for (std::size_t slot = N_QUALITIES; slot-- > 0;) {
      const auto& zone = container.quality_zones[slot];
      if (!zone) continue;
      BELTRA_INVARIANT(zone->quality < N_QUALITIES, "zone quality {} above {}", zone->quality, N_QUALITIES - 1);
      const Colour fill = o.zone_colours[zone->quality];
      // Either list may be indexed below, so the shorter one sets the limit.
      const std::size_t n = std::min(zone->source_shapes.size(), zone->shapes.size());
      for (std::size_t i = 0; i < n; ++i) {
        const SPolygon& shape = prepared ? *zone->shapes[i] : *zone->source_shapes[i];
        SvgNode path = SvgNode::element("path");
        path.set("d", polygon_path(shape.vertices));
        path.set("fill", fill.hex());
        path.set("fill-opacity", "0.50");
        path.set("stroke", halved(fill).hex());
        path.set("stroke-width", svg_number(2.0f * sw));
        path.set("stroke-opacity", svg_number(o.zone_stroke_opacity));
        path.set("stroke-dasharray", svg_number(5.0f * sw));
        path.set("stroke-linecap", "round");
        path.set("stroke-linejoin", "round");
        g.add(titled(std::move(path), fmt::format("quality zone, q: {}", zone->quality)));
      }
    }
    top.add(std::move(g));
  }

  // Optional layers.
  {
    SvgNode optionals = group_with_id("optionals");

    // This group and the surrogate group are added even when their option is off and then stay
    // without drawings; the collision lines group exists only when asked for.
    SvgNode highlight = group_with_id("highlight_cd_shapes");
    if (o.highlight_cd_shapes) {
      std::size_t k = 0;
      for (const auto& entry : layout.placed_items()) highlight.add(use_of("cd_shape", *entry.value.item, placements[k++]));
      // The container outline is drawn directly from its prepared vertices, without a use element
      // or a placement.
      highlight.add(dashed_path(container.outer->vertices, sw));
    }
    optionals.add(std::move(highlight));

    SvgNode surrogates = group_with_id("surrogates");
    SvgNode defs = SvgNode::element("defs");
    // Skipped when the layer is off, because surrogate_definition fails for items that have no
    // surrogate.
    if (o.draw_surrogates)
      for (const Item* item : items) defs.add(surrogate_definition(*item, sw, o));
    surrogates.add(std::move(defs));
    if (o.draw_surrogates) {
      std::size_t k = 0;
      for (const auto& entry : layout.placed_items()) surrogates.add(use_of("surrogate", *entry.value.item, placements[k++]));
    }
    optionals.add(std::move(surrogates));

    if (o.draw_collision_lines) optionals.add(collision_lines(layout, sw, o));
    top.add(std::move(optionals));
  }

  // Caption.
  {
    SvgNode text = SvgNode::element("text");
    text.set("x", svg_number(b.x_min));
    // y grows downwards in SVG, so subtracting puts the baseline above the container. For a 100 by
    // 100 container it is 1.25 above the edge with a font size of 2.5.
    text.set("y", svg_number(b.y_min - 0.0125f * m));
    text.set("font-size", svg_number(0.025f * m));
    text.set("font-family", "monospace");
    text.set("font-weight", "500");
    text.add_text(fmt::format("h: {} | w: {} | d: {}% | {}", display_float(h, 3), display_float(w, 3),
                              display_float(d, 3), label));
    top.add(std::move(text));
  }

  return {std::move(top), v};
}

// Rebuilds a layout from the snapshot's container and contents, draws it and puts the group into a
// standalone svg element.
SvgNode snapshot_to_svg_document(const LayoutSnapshot& snapshot, const SvgDrawOptions& options, std::string_view label) {
  Layout layout(snapshot.container);
  // restore() fills the layout as well as reporting, so it has to run before the drawing; a
  // returned value is treated as a mismatch.
  const bool mismatch = layout.restore(snapshot).has_value();
  BELTRA_INVARIANT(!mismatch, "snapshot shares the container's static base");
  LayoutSvg drawing = layout_to_svg(std::move(layout), options, label);

  const Rect& v = drawing.view_box;
  // Widens the box by 5% of its size on either side, which also makes room for the caption. A box
  // 102 high gains 5.1 at the top and at the bottom.
  const float dx = (1.1f - 1.0f) * v.width() * 0.5f;
  const float dy = (1.1f - 1.0f) * v.height() * 0.5f;
  const Rect wbox{v.x_min - dx, v.y_min - dy, v.x_max + dx, v.y_max + dy};
  BELTRA_INVARIANT(wbox.x_min < wbox.x_max && wbox.y_min < wbox.y_max, "scaling should not lead to invalid rectangle");

  SvgNode svg = SvgNode::element("svg");
  svg.set("xmlns", "http://www.w3.org/2000/svg");
  // viewBox takes the corner with the smallest coordinates followed by width and height, not two
  // corners.
  svg.set("viewBox", fmt::format("{} {} {} {}", svg_number(wbox.x_min), svg_number(wbox.y_min), svg_number(wbox.width()),
                                 svg_number(wbox.height())));
  svg.add(std::move(drawing.group));
  return svg;
}

}  // namespace beltra
