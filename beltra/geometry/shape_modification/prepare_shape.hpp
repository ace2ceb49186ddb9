#pragma once
// The shape preparation pipeline: pre-transformation, offset, simplification and closing of
// narrow concavities, all in one direction (Inflate only adds area, Deflate only removes it).
#include "beltra/geometry/d_transformation.hpp"
#include "beltra/geometry/primitives/simple_polygon.hpp"
#include "beltra/geometry/shape_modification/shape_modify_config.hpp"
#include "beltra/util/error.hpp"

namespace beltra {

// The collision shape of `shape` placed by `pre_transform`, without surrogate. The source shape
// is not changed. A failed offset is retried twice with slightly larger distances; when all
// attempts fail the first attempt's error is returned. Other failures: the error of rebuilding
// the transformed shape, or "invalid shape after closing concavity".
Result<SPolygon> prepare_shape(const SPolygon& shape, const DTransformation& pre_transform,
                               const ShapeModifyConfig& config, ShapeModifyMode mode);

}  // namespace beltra
