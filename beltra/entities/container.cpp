/*
 * Turns a container's outline and zone shapes into hazards and builds from them the one engine
 * that layouts later copy.
 */
#include "beltra/entities/container.hpp"

#include <utility>
#include <vector>

namespace beltra {

Container make_container(std::array<std::optional<QualityZone>, N_QUALITIES> quality_zones,
                         std::shared_ptr<const SourceShape> outer_source,
                         std::shared_ptr<const SPolygon> outer,
                         const SPSurrogateConfig& surrogate_config) {
  std::vector<Hazard> hazards;
  hazards.push_back(new_hazard(HazardEntity::Exterior{}, outer));
  for (const auto& zone : quality_zones) {
    if (!zone) continue;
    for (std::size_t idx = 0; idx < zone->shapes.size(); ++idx) {
      // idx restarts at 0 in each zone: two shapes of quality 3 become InferiorQualityZone{3, 0}
      // and {3, 1}.
      HazardEntity entity = zone->quality == 0
                                ? HazardEntity(HazardEntity::Hole{idx})
                                : HazardEntity(HazardEntity::InferiorQualityZone{zone->quality, idx});
      hazards.push_back(new_hazard(entity, zone->shapes[idx]));
    }
  }
  // Reads outer's box here because outer is moved into the result by the next statement.
  auto base = std::make_shared<const CDEngine>(outer->bbox, std::move(hazards), surrogate_config);
  return Container{std::move(quality_zones), std::move(outer_source), std::move(outer), std::move(base)};
}

}  // namespace beltra
