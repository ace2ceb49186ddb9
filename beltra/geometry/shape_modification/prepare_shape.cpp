/*
 * Places a shape, then offsets, simplifies and closes concavities as the configuration asks. Each
 * step works on the polygon the one before it returned, and an error left after the offset retries
 * ends the run like any other. The offset comes first, so the simplification also sees the corners
 * its round joins add.
 */
#include "beltra/geometry/shape_modification/prepare_shape.hpp"

#include <algorithm>
#include <cmath>

#include "beltra/geometry/float_form.hpp"
#include "beltra/geometry/shape_modification/concavity_closing.hpp"
#include "beltra/geometry/shape_modification/offset.hpp"
#include "beltra/geometry/shape_modification/simplify.hpp"
#include "beltra/log/log.hpp"

namespace beltra {
namespace {

constexpr const char* kTarget = "beltra::geometry::shape_modification";

// Offsets by d; a failure is retried with d + eps and d + 10 eps, eps scaled to the shape's
// distance from the origin, since the failures come from rounding on the offsetter's grid.
Result<SPolygon> offset_with_retries(const SPolygon& polygon, ShapeModifyMode mode, float d) {
  Result<SPolygon> first = offset_shape(polygon.vertices, mode, d);
  if (first.ok()) return first;
  const Rect& b = polygon.bbox;
  // A largest absolute coordinate of 200 gives eps = 0.002, so the retries use d + 0.002 and then
  // d + 0.02, each counted from d itself.
  float eps = 1e-5f * std::max({0.0f, std::fabs(b.x_min), std::fabs(b.y_min), std::fabs(b.x_max),
                                std::fabs(b.y_max)});
  for (int retry = 0; retry < 2; ++retry, eps *= 10.0f) {
    const float retry_distance = d + eps;
    Result<SPolygon> again = offset_shape(polygon.vertices, mode, retry_distance);
    if (again.ok()) {
      LOG_WARN(kTarget, "[PS] offset by {} failed ({}), offset by {} instead", display_float(d),
               first.error().message(), display_float(retry_distance));
      return again;
    }
    LOG_DEBUG(kTarget, "[PS] retried offset by {} failed ({})", display_float(retry_distance),
              again.error().message());
  }
  return first;
}

}  // namespace

Result<SPolygon> prepare_shape(const SPolygon& shape, const DTransformation& pre_transform,
                               const ShapeModifyConfig& config, ShapeModifyMode mode) {
  SPolygon moved = shape;
  transform(moved, transformation_from_dt(pre_transform));
  // The bounding box and area that later steps read come from this rebuilt polygon, not from the
  // copy moved in place.
  Result<SPolygon> rebuilt = SPolygon::try_new(std::move(moved.vertices));
  if (!rebuilt.ok()) return rebuilt;
  SPolygon current = std::move(rebuilt).value();

  if (config.offset && *config.offset != 0.0f) {
    Result<SPolygon> offset = offset_with_retries(current, mode, *config.offset);
    if (!offset.ok()) return offset;
    current = std::move(offset).value();
  }

  // Also skips a configured concavity closing, whose last pass takes its tolerance from this
  // value.
  if (!config.simplify_tolerance) return current;
  const float tolerance = *config.simplify_tolerance;
  current = simplify_shape(current, mode, tolerance);

  if (config.concavity_closing) {
    const auto [max_bridge_ratio, max_area_ratio] = *config.concavity_closing;
    Result<ClosedConcavities> closed =
        close_narrow_concavities(current, mode, max_bridge_ratio, max_area_ratio);
    if (!closed.ok()) return std::move(closed).error();
    // Relative to the area of the closed polygon: a tolerance of 0.001 becomes 0.0001, so this
    // pass may change far less than the first.
    current = simplify_shape(closed->polygon, mode, tolerance / 10.0f);
  }
  return current;
}

}  // namespace beltra
