#pragma once
// Import of an instance document into the internal model: validation, shape preparation,
// surrogates and rotation sets. Items are imported in parallel; the result keeps file order.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "beltra/entities/item.hpp"
#include "beltra/entities/rotation_set.hpp"
#include "beltra/geometry/fail_fast/sp_surrogate.hpp"
#include "beltra/geometry/primitives/point.hpp"
#include "beltra/geometry/primitives/simple_polygon.hpp"
#include "beltra/geometry/shape_modification/shape_modify_config.hpp"
#include "beltra/io/ext_records.hpp"
#include "beltra/probs/spp/entities/instance.hpp"
#include "beltra/util/error.hpp"

namespace beltra {

// Fixed settings of an import, derived from the minimum item separation.
struct ImportConfig {
  SPSurrogateConfig surrogate_config;
  ShapeModifyConfig item_modify_config;  // applied in Inflate mode

  static ImportConfig for_separation(float min_item_separation);
};

// Validates the instance and imports its items with positive demand. No partial instance is
// returned: the first failure ends the import with its message.
Result<Instance> import_instance(const ExtSPInstance& ext);

// One item, with its id (position among the items with positive demand) and its demand.
Result<std::pair<std::shared_ptr<const Item>, std::uint64_t>> import_item(const ExtItem& ext, std::size_t item_id,
                                                                          const ImportConfig& config);

// A polygon read from the file: a repeated closing vertex is dropped silently, near-duplicate
// vertices with a warning naming `context`.
Result<SPolygon> import_simple_polygon(std::span<const ExtPoint> points, std::string_view context);

// Angles (radians) brought into [0, 2 pi), sorted, duplicates removed; none or the single angle
// 0 give NoRotation.
RotationSet normalize_rotation_list(std::vector<float> angles);

}  // namespace beltra
