/*
 * Turns a solution's layout snapshot into the output record, item by item in snapshot order. The
 * item's centring and its placement are composed to get the turn and mirror. The translation is
 * not taken from that 32-bit product but worked out again in 64 bits from the same angle in
 * degrees, so the written angle and translation agree.
 */
#include "beltra/probs/spp/export.hpp"

#include <cmath>
#include <numbers>

#include "beltra/geometry/d_transformation.hpp"
#include "beltra/geometry/transformation.hpp"
#include "beltra/util/invariant.hpp"

namespace beltra {

namespace {
constexpr float k_rad_to_deg = 57.29578f;
}

std::pair<double, double> cos_sin_degrees(double degrees) {
  // fmod keeps the sign of its argument, so negative angles are shifted into [0, 360) before the
  // exact comparisons: -90 becomes 270 and gives (0, -1).
  double r = std::fmod(degrees, 360.0);
  if (r < 0) r += 360.0;
  if (r == 0.0) return {1.0, 0.0};
  if (r == 90.0) return {0.0, 1.0};
  if (r == 180.0) return {-1.0, 0.0};
  if (r == 270.0) return {0.0, -1.0};
  const double rad = degrees * (std::numbers::pi / 180.0);
  return {std::cos(rad), std::sin(rad)};
}

ExtTranslation input_frame_translation(float degrees, bool reflected, std::pair<float, float> placed_translation,
                                       std::pair<float, float> centring) {
  // The centred copy is the outline moved by `centring` (no turn), so the outline is placed by
  // the same turn and mirror, and by the placed translation plus the turned centring.
  const auto [c, s] = cos_sin_degrees(degrees);
  const double ux = centring.first;
  // The mirror flips y before the turn. With 90 degrees, reflected and centring (2, 3), uy is -3
  // and the placed translation grows by (3, 2).
  const double uy = reflected ? -static_cast<double>(centring.second) : static_cast<double>(centring.second);
  return ExtTranslation{placed_translation.first + (c * ux - s * uy), placed_translation.second + (s * ux + c * uy)};
}

ExtSPSolution export_layout(const Solution& solution, std::chrono::steady_clock::time_point start) {
  const float density = solution.density();
  ExtLayout layout;
  layout.container_id = 0;
  layout.placed_items.reserve(solution.layout_snapshot.placed_items.size());
  for (const auto& entry : solution.layout_snapshot.placed_items) {
    const PlacedItem& placed = entry.value;
    const DTransformation& centring = placed.item->source_shape->pre_transform;
    // input_frame_translation treats the centring as a pure shift, so a turn or mirror in it would
    // give a wrong translation.
    BELTRA_INVARIANT(centring.rotation == 0.0f && !centring.reflected, "centring must not turn the item");
    const Transformation pre = transformation_from_dt(centring);
    const Transformation placement = transformation_from_dt(placed.d_transf);
    const DTransformation e = dt_from_transformation(compose_transformation_matrices(pre, placement));
    const float degrees = e.rotation * k_rad_to_deg;
    layout.placed_items.push_back(ExtPlacedItem{
        placed.item->external_id,
        ExtTransformation{e.reflected, degrees,
                          input_frame_translation(degrees, e.reflected, placed.d_transf.translation,
                                                  centring.translation)},
    });
  }
  layout.density = density;

  std::uint64_t run_time_sec = 0;
  // The count is unsigned, so a save at or before `start` stays 0 instead of wrapping; 2.9 seconds
  // are cut to 2.
  if (solution.time_stamp > start)
    run_time_sec = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(solution.time_stamp - start).count());
  return ExtSPSolution{solution.strip_width(), std::move(layout), density, run_time_sec};
}

}  // namespace beltra
