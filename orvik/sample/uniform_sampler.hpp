#pragma once
// Uniform random placements of one item within a box, one sample range per allowed rotation.
#include <optional>
#include <vector>

#include "beltra/entities/item.hpp"
#include "beltra/geometry/d_transformation.hpp"
#include "beltra/geometry/primitives/rect.hpp"
#include "orvik/util/xoshiro.hpp"

namespace orvik {

// Admissible translations (finite, min <= max) of the shape's origin for one rotation.
struct SampleRange {
  float x_min;
  float x_max;
  float y_min;
  float y_max;
  float rotation;
};

class UniformBBoxSampler {
 public:
  // Ranges for every rotation of the item whose rotated box fits `container_box`, with the
  // translation limited to `sample_box`. None when no rotation admits a placement.
  static std::optional<UniformBBoxSampler> create(const beltra::Rect& sample_box,
                                                  const beltra::Item& item,
                                                  const beltra::Rect& container_box);

  // An unreflected placement drawn uniformly: a range, then x, then y.
  beltra::DTransformation sample(Xoshiro256pp& rng) const;

  const std::vector<SampleRange>& ranges() const { return ranges_; }

 private:
  explicit UniformBBoxSampler(std::vector<SampleRange> ranges) : ranges_(std::move(ranges)) {}

  std::vector<SampleRange> ranges_;  // never empty
};

// The rotation angles the samplers draw from for an item: [0] without rotation, the sixteen
// multiples of pi/8 for continuous rotation, the item's own list for discrete rotation.
std::vector<float> sample_rotations(const beltra::Item& item);

// `dt` with a rotation the item allows: 0 without rotation, unchanged for continuous rotation,
// for a discrete set the allowed angle reached by turning clockwise from dt's rotation by the
// least amount. The translation stays; the result is unreflected.
beltra::DTransformation snap_to_allowed_rotation(const beltra::DTransformation& dt,
                                                 const beltra::Item& item);

}  // namespace orvik
