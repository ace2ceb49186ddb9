#include "beltra/io/import_solution.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

#include "beltra/geometry/d_transformation.hpp"
#include "beltra/geometry/transformation.hpp"
#include "beltra/probs/spp/export.hpp"
#include "beltra/util/invariant.hpp"

namespace beltra {

namespace {

constexpr float k_deg_to_rad = 0.017453292f;
constexpr double k_rad_to_deg = 57.29577951308232;

// Whether the shape placed by t still has a valid bounding box: finite coordinates that do not
// collapse onto each other (a huge translation would make every vertex round to one value).
bool placement_representable(const SPolygon& shape, const Transformation& t) {
  float x_min = std::numeric_limits<float>::infinity();
  float y_min = x_min;
  float x_max = -x_min;
  float y_max = -x_min;
  for (const Point& v : shape.vertices) {
    const Point p = t.apply(v);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    x_min = std::min(x_min, p.x);
    y_min = std::min(y_min, p.y);
    x_max = std::max(x_max, p.x);
    y_max = std::max(y_max, p.y);
  }
  return x_min < x_max && y_min < y_max;
}

// Whether a placement rotated by `degrees` is one the rotation set allows; written rotations
// carry the rounding of the radian-to-degree conversion, so a small tolerance applies.
bool rotation_allowed(const RotationSet& set, float degrees) {
  constexpr double k_tolerance_deg = 1e-3;
  auto near = [&](double allowed_deg) {
    const double d = std::fmod(std::fabs(static_cast<double>(degrees) - allowed_deg), 360.0);
    return std::min(d, 360.0 - d) <= k_tolerance_deg;
  };
  if (set.is_continuous()) return true;
  if (set.is_none()) return near(0.0);
  return std::any_of(set.angles.begin(), set.angles.end(),
                     [&](float radians) { return near(static_cast<double>(radians) * k_rad_to_deg); });
}

}  // namespace

Result<Solution> import_solution(const ExtSPSolution& ext, Problem& problem) {
  BELTRA_INVARIANT(problem.layout().placed_items().empty(), "warm start needs a problem with an empty layout");
  const Instance& instance = problem.instance();

  std::unordered_map<std::uint64_t, std::size_t> by_external_id;
  for (std::size_t i = 0; i < instance.n_items(); ++i) by_external_id.emplace(instance.item(i).external_id, i);

  const Solution before = problem.save();
  if (Status s = problem.change_strip_width(ext.strip_width); !s) return std::move(s).error();

  // Every placement is checked before the first one is made, so that a rejected solution
  // leaves the problem as it was.
  std::vector<SPPlacement> placements;
  placements.reserve(ext.layout.placed_items.size());
  std::vector<std::uint64_t> remaining = problem.missing_item_qtys();
  auto fail = [&](Error error) -> Result<Solution> {
    problem.restore(before);
    return error;
  };
  for (const ExtPlacedItem& placed : ext.layout.placed_items) {
    const auto found = by_external_id.find(placed.item_id);
    if (found == by_external_id.end()) return fail(Error(fmt::format("unknown item ID {}", placed.item_id)));
    const std::size_t i = found->second;
    if (remaining[i] == 0)
      return fail(Error(fmt::format("solution places item {} more often than its demand", placed.item_id)));
    remaining[i] -= 1;

    const ExtTransformation& et = placed.transformation;
    if (!std::isfinite(et.rotation) || !std::isfinite(et.translation.x) || !std::isfinite(et.translation.y))
      return fail(Error(fmt::format("solution places item {} with a non-finite transformation", placed.item_id)));
    // The optimisation keeps the rotations it is given, so one the item does not allow would
    // reach the result.
    const Item& item = instance.item(i);
    if (et.reflected && !item.allowed_reflected_rotations)
      return fail(Error(fmt::format("solution mirrors item {}, which may not be mirrored", placed.item_id)));
    if (!rotation_allowed(et.reflected ? *item.allowed_reflected_rotations : item.allowed_rotations, et.rotation))
      return fail(Error(fmt::format("solution places item {} with rotation {} degrees, which the item does not allow",
                                    placed.item_id, et.rotation)));
    const DTransformation file_dt{et.rotation * k_deg_to_rad, {0.0f, 0.0f}, et.reflected};

    // First undo the centring, then apply the file's transformation: the turn and mirror come
    // from the composed matrix; the translation is worked out in 64 bits, as the file's
    // coordinates may lie far from the origin.
    const DTransformation& centring = item.source_shape->pre_transform;
    BELTRA_INVARIANT(centring.rotation == 0.0f && !centring.reflected, "centring must not turn the item");
    const Transformation undo_centring = invert_transformation_matrix(transformation_from_dt(centring));
    const Transformation m = compose_transformation_matrices(undo_centring, transformation_from_dt(file_dt));
    DTransformation dt = dt_from_transformation(m);
    const ExtTranslation shift = input_frame_translation(et.rotation, et.reflected, {0.0f, 0.0f}, centring.translation);
    const double tx = et.translation.x - shift.x;
    const double ty = et.translation.y - shift.y;
    constexpr double k_float_max = std::numeric_limits<float>::max();
    const bool in_range = std::fabs(tx) <= k_float_max && std::fabs(ty) <= k_float_max;
    if (in_range) dt.translation = {static_cast<float>(tx), static_cast<float>(ty)};
    if (!in_range || !std::isfinite(dt.rotation) || !placement_representable(*item.shape, transformation_from_dt(dt)))
      return fail(Error(fmt::format("solution places item {} beyond the representable coordinates", placed.item_id)));
    placements.push_back(SPPlacement{i, dt});
  }

  for (const SPPlacement& p : placements) problem.place_item(p);
  return problem.save();
}

}  // namespace beltra
