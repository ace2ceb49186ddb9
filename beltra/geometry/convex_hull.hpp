#pragma once
// Convex hull (monotone chain) and diameter of point sets.
#include <span>
#include <vector>

#include "beltra/geometry/primitives/point.hpp"

namespace beltra {

// Counter-clockwise and closed: the first point (smallest by x, then y) is repeated at the end.
// Collinear points are dropped; one point gives a one-point hull, two points a < b give [a, b, a].
std::vector<Point> convex_hull(std::vector<Point> points);

// Largest squared distance sq_distance(p, q) over all pairs of the points (0 for fewer than two).
float max_sq_distance(std::span<const Point> points);

// Largest distance between two of the points (over their convex hull); 0 for fewer than two
// distinct points.
float polygon_diameter(std::span<const Point> points);

}  // namespace beltra
