/*
 * Draws random placements that keep an item's rotated bounding box within a container. create does
 * the geometry once per candidate rotation and keeps the ranges that are not empty; sample then
 * only picks a range and two coordinates, so repeated draws are cheap. The same rotation rules
 * also serve to map an arbitrary rotation to an allowed one.
 */
#include "orvik/sample/uniform_sampler.hpp"

#include <cmath>
#include <limits>

#include "beltra/geometry/d_transformation.hpp"
#include "beltra/util/invariant.hpp"

namespace orvik {

namespace {

constexpr float k_two_pi = 6.2831855f;
constexpr float k_pi_over_8 = static_cast<float>(3.14159265358979323846 / 8.0);

// max/min that take the other operand when one is NaN.
inline float fmax_nan(float a, float b) { return std::fmax(a, b); }
inline float fmin_nan(float a, float b) { return std::fmin(a, b); }

// The shape's bounding box after a rotation about the origin.
beltra::Rect rotated_bbox(const beltra::SPolygon& shape, float rotation) {
  const beltra::Transformation t =
      beltra::transformation_from_dt(beltra::DTransformation{rotation, {0.0f, 0.0f}, false});
  // The box starts inverted so that the first vertex sets all four sides. A shape without vertices
  // keeps the infinities, and create then drops the rotation as not finite.
  float x_min = std::numeric_limits<float>::infinity(), y_min = x_min;
  float x_max = -x_min, y_max = -x_min;
  for (const beltra::Point& v : shape.vertices) {
    const beltra::Point p = t.apply(v);
    x_min = fmin_nan(x_min, p.x);
    y_min = fmin_nan(y_min, p.y);
    x_max = fmax_nan(x_max, p.x);
    y_max = fmax_nan(y_max, p.y);
  }
  return beltra::Rect{x_min, y_min, x_max, y_max};
}

// Equal ends are valid and leave a single position.
bool valid_range(float lo, float hi) { return std::isfinite(lo) && std::isfinite(hi) && lo <= hi; }

inline float draw(float lo, float hi, Xoshiro256pp& rng) {
  // A range of one value consumes no random number, so later draws from the same generator depend
  // on it.
  if (lo == hi) return lo;
  return lo + (hi - lo) * rng.next_f32();
}

}  // namespace

std::vector<float> sample_rotations(const beltra::Item& item) {
  const beltra::RotationSet& rs = item.allowed_rotations;
  if (rs.is_continuous()) {
    std::vector<float> out(16);
    // The last angle is 15 pi/8; a further step would repeat 0 as a full turn.
    for (int k = 0; k < 16; ++k) out[k] = static_cast<float>(k) * k_pi_over_8;
    return out;
  }
  if (rs.is_discrete()) return rs.angles;
  return {0.0f};
}

std::optional<UniformBBoxSampler> UniformBBoxSampler::create(const beltra::Rect& s, const beltra::Item& item,
                                                             const beltra::Rect& c) {
  std::vector<SampleRange> ranges;
  for (const float r : sample_rotations(item)) {
    const beltra::Rect rb = rotated_bbox(*item.shape, r);
    // Translations that keep the rotated box inside the container.
    const float cx_min = c.x_min - rb.x_min, cx_max = c.x_max - rb.x_max;
    // For example, a rotated box from -2 to 3 in a container from 0 to 10 lets the origin lie from
    // 2 to 7.
    const float cy_min = c.y_min - rb.y_min, cy_max = c.y_max - rb.y_max;
    // A rotation that makes the item larger than the container gives min above max and is skipped.
    if (!valid_range(cx_min, cx_max) || !valid_range(cy_min, cy_max)) continue;
    if (!valid_range(s.x_min, s.x_max) || !valid_range(s.y_min, s.y_max)) continue;
    const float x_min = fmax_nan(cx_min, s.x_min), x_max = fmin_nan(cx_max, s.x_max);
    const float y_min = fmax_nan(cy_min, s.y_min), y_max = fmin_nan(cy_max, s.y_max);
    // The sample box may miss the admissible translations: 8 to 9 against 2 to 7 leaves 8 to 7,
    // which is empty.
    if (!(x_min <= x_max) || !(y_min <= y_max)) continue;
    ranges.push_back(SampleRange{x_min, x_max, y_min, y_max, r});
  }
  if (ranges.empty()) return std::nullopt;
  return UniformBBoxSampler(std::move(ranges));
}

beltra::DTransformation UniformBBoxSampler::sample(Xoshiro256pp& rng) const {
  // Each kept rotation is equally likely whatever the size of its range, so small ranges are
  // sampled more densely.
  const SampleRange& range = ranges_[rng.below(ranges_.size())];
  BELTRA_INVARIANT(range.x_min <= range.x_max && range.y_min <= range.y_max &&
                       std::isfinite(range.x_max - range.x_min) && std::isfinite(range.y_max - range.y_min),
                   "cannot sample empty range");
  const float x = draw(range.x_min, range.x_max, rng);
  const float y = draw(range.y_min, range.y_max, rng);
  return beltra::DTransformation{range.rotation, {x, y}, false};
}

beltra::DTransformation snap_to_allowed_rotation(const beltra::DTransformation& dt, const beltra::Item& item) {
  const beltra::RotationSet& rs = item.allowed_rotations;
  float rotation = 0.0f;
  if (rs.is_continuous()) {
    rotation = dt.rotation;
  } else if (rs.is_discrete() && !rs.angles.empty()) {
    const std::vector<float>* angles = &rs.angles;
    float best_key = std::numeric_limits<float>::infinity();
    bool found = false;
    for (const float a : *angles) {
      // fmod keeps the sign of its first operand, so a negative difference gets a full turn added,
      // and the second fmod folds a sum rounded up to a full turn back to 0. The nearest angle
      // need not win: from 0.9 with angles 0 and 1 the keys are 0.9 and about 6.18, so 0 is
      // chosen.
      float e = std::fmod(dt.rotation - a, k_two_pi);
      e = std::fmod(e < 0.0f ? e + k_two_pi : e, k_two_pi);
      const float key = std::fabs(e);
      // A later angle must be strictly better; a NaN key never wins.
      if (!found ? !std::isnan(key) : key < best_key) {
        best_key = key;
        rotation = a;
        found = true;
      }
    }
    // If no key is a number, as with a NaN rotation, the first angle is used.
    if (!found) rotation = angles->front();
  }
  return beltra::DTransformation{rotation, dt.translation, false};
}

}  // namespace orvik
