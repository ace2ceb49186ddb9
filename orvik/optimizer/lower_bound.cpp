/*
 * Computes a width that the strip cannot go below, from two independent limits: the area all
 * copies need together, and the narrowest pose of each item with restricted rotation. The larger
 * one wins and is then converted from container to strip width. Roundings lean towards a smaller
 * bound, so that a reachable width is not ruled out.
 */
#include "orvik/optimizer/lower_bound.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "beltra/geometry/d_transformation.hpp"
#include "beltra/geometry/transformation.hpp"

namespace orvik {

namespace {

struct Extent {
  float width;
  float height;
};

// Bounding box size of the shape rotated about the origin by `angle`.
Extent rotated_extent(const beltra::SPolygon& shape, float angle) {
  const beltra::Transformation t = beltra::transformation_from_dt(beltra::DTransformation{angle, {0.0f, 0.0f}, false});
  // Inverted infinities let the first vertex set all four limits.
  float x_min = std::numeric_limits<float>::infinity();
  float y_min = x_min;
  float x_max = -x_min;
  float y_max = -x_min;
  for (const beltra::Point& v : shape.vertices) {
    const beltra::Point p = t.apply(v);
    x_min = std::min(x_min, p.x);
    y_min = std::min(y_min, p.y);
    x_max = std::max(x_max, p.x);
    y_max = std::max(y_max, p.y);
  }
  return {x_max - x_min, y_max - y_min};
}

}  // namespace

float strip_width_lower_bound(const beltra::Problem& problem) {
  const beltra::Rect& r = problem.layout().container().outer->bbox;
  const float container_height = r.y_max - r.y_min;
  const float container_width = r.x_max - r.x_min;
  const beltra::Instance& instance = problem.instance();

  double total_area = 0.0;
  for (const auto& [item, demand] : instance.items)
    total_area += static_cast<double>(demand) * static_cast<double>(item->shape->area);
  // Summed in double and lowered slightly against rounding: area 500 at height 10 gives 49.99995
  // instead of 50.
  float bound = static_cast<float>(total_area / static_cast<double>(container_height)) * 0.999999f;

  for (const auto& [item, demand] : instance.items) {
    const beltra::RotationSet& rotations = item->allowed_rotations;
    if (rotations.is_continuous()) continue;
    const std::vector<float> angles = rotations.is_none() ? std::vector<float>{0.0f} : rotations.angles;
    const beltra::SPolygon& shape = *item->shape;
    // The tolerance scales with the item. It loosens the height test and is taken off the width.
    // At height 10, a 4 x 12 item allowed at 0 and 90 degrees fits only when lying down, so it
    // needs about 12.
    const float eps = 1e-6f * shape.diameter;
    float narrowest = std::numeric_limits<float>::infinity();
    for (float a : angles) {
      const Extent e = rotated_extent(shape, a);
      if (e.height <= container_height + eps) narrowest = std::min(narrowest, std::max(e.width - eps, 0.0f));
    }
    if (!std::isnan(narrowest)) bound = std::max(bound, narrowest);
  }
  // The difference between strip and container width is carried over unchanged: strip 100,
  // container 98 and bound 50 give 52.
  return problem.strip_width() - container_width + bound;
}

}  // namespace orvik
