#pragma once
// Drawings of layouts as SVG: the container, one definition per item used by every placed copy,
// optionally the prepared collision shapes, the surrogate circles and the collisions, and a
// caption with strip height, width and density.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "beltra/entities/item.hpp"
#include "beltra/entities/layout.hpp"
#include "beltra/entities/layout_snapshot.hpp"
#include "beltra/geometry/primitives/rect.hpp"
#include "beltra/io/svg/svg_document.hpp"

namespace beltra {

struct Colour {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;

  // "#D3D3D3": the three bytes as two-digit upper-case hexadecimal numbers.
  std::string hex() const;
  friend bool operator==(Colour, Colour) = default;
};

// What and how to draw. The defaults are the values every exported drawing uses.
struct SvgDrawOptions {
  float stroke_width_multiplier = 2.5f;  // scales every line width
  float zone_stroke_opacity = 0.9f;
  std::array<Colour, N_QUALITIES> zone_colours = [] {
    std::array<Colour, N_QUALITIES> c;
    c.fill(Colour{99, 99, 99});
    return c;
  }();
  Colour container_fill{211, 211, 211};
  Colour item_fill{122, 122, 122};  // items without minimum quality
  Colour collision_colour{208, 0, 0};
  bool draw_surrogates = false;
  bool draw_collision_lines = true;
  // Container, zones and items with their prepared (collision) shapes instead of as read.
  bool draw_prepared_shapes = false;
  // The prepared shapes of items and container as dashed outlines on top.
  bool highlight_cd_shapes = true;
};

struct LayoutSvg {
  SvgNode group;   // the drawing's top group
  Rect view_box;   // the container's input bounding box grown by 1 % of its height on all sides
};

// Draws the layout (a private copy: the collision lines are queried on its engine).
LayoutSvg layout_to_svg(Layout layout, const SvgDrawOptions& options, std::string_view label);

// A complete document: the drawing of the snapshot in a view box 10 % larger than the layout's.
SvgNode snapshot_to_svg_document(const LayoutSnapshot& snapshot, const SvgDrawOptions& options, std::string_view label);

}  // namespace beltra
