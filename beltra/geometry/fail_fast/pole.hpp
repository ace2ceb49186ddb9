#pragma once
// Pole search: the point of a polygon farthest from its boundary and from earlier poles, found by
// a breadth-first subdivision of the polygon's bounding square.
#include <optional>
#include <span>

#include "beltra/geometry/primitives/circle.hpp"

namespace beltra {

struct SPolygon;

// None when no cell centre inside the polygon and outside every pole was found. max_depth levels
// of subdivision are allowed below the start cell.
std::optional<Circle> compute_pole(const SPolygon& polygon, std::span<const Circle> poles,
                                   unsigned max_depth);

// Whether compute_pole(polygon, {}, max_depth) finds a pole: the same search, ended by the first
// cell that gives one.
bool pole_exists(const SPolygon& polygon, unsigned max_depth);

}  // namespace beltra
