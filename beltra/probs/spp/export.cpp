#include "beltra/probs/spp/export.hpp"

#include "beltra/geometry/d_transformation.hpp"
#include "beltra/geometry/transformation.hpp"

namespace beltra {

namespace {
constexpr float k_rad_to_deg = 57.29578f;
}

ExtSPSolution export_layout(const Solution& solution, std::chrono::steady_clock::time_point start) {
  const float density = solution.density();
  ExtLayout layout;
  layout.container_id = 0;
  layout.placed_items.reserve(solution.layout_snapshot.placed_items.size());
  for (const auto& entry : solution.layout_snapshot.placed_items) {
    const PlacedItem& placed = entry.value;
    const Transformation pre = transformation_from_dt(placed.item->source_shape->pre_transform);
    const Transformation placement = transformation_from_dt(placed.d_transf);
    const DTransformation e = dt_from_transformation(compose_transformation_matrices(pre, placement));
    layout.placed_items.push_back(ExtPlacedItem{
        placed.item->external_id,
        ExtTransformation{e.reflected, e.rotation * k_rad_to_deg, ExtPoint{e.translation.first, e.translation.second}},
    });
  }
  layout.density = density;

  std::uint64_t run_time_sec = 0;
  if (solution.time_stamp > start)
    run_time_sec = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(solution.time_stamp - start).count());
  return ExtSPSolution{solution.strip_width(), std::move(layout), density, run_time_sec};
}

}  // namespace beltra
