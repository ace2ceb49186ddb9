/*
 * Checks the sampler that draws random placements for an item's bounding box, and the helper that
 * snaps a rotation to an allowed one. UniformBBoxSampler::create works out, for each rotation, the
 * range of translations that keeps the box in the container and lies in the sample box, and yields
 * nothing if no rotation is left. sample then picks a range and a point within it. The tests
 * inspect the ranges directly, transform real shapes by the samples, and replay the generator to
 * fix the order of draws.
 */
#include "orvik/sample/uniform_sampler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/orvik/search_fixtures.hpp"

namespace orvik {
namespace {

using beltra::DTransformation;
using beltra::Rect;
using beltra::RotationSet;

const Rect k_container{0, 0, 10, 4};

// Compares exactly, which works because samples take their angle unchanged from this list, even
// for continuous rotation.
bool rotation_allowed(float r, const beltra::Item& item) {
  const std::vector<float> allowed = sample_rotations(item);
  return std::find(allowed.begin(), allowed.end(), r) != allowed.end();
}

TEST(UniformBBoxSampler, SamplesStayInsideTheContainerWithAllowedRotations) {
  const RotationSet sets[] = {RotationSet::none(), RotationSet::discrete({0.0f, 1.5707964f, 3.1415927f}),
                              RotationSet::discrete({0.5f}), RotationSet::continuous()};
  for (const RotationSet& rs : sets) {
    // An L shape: its box changes with the rotation.
    const auto item = test::make_item(0, {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 2}, {0, 2}}, rs);
    const auto sampler = UniformBBoxSampler::create(k_container, *item, k_container);
    ASSERT_TRUE(sampler.has_value());
    Xoshiro256pp rng = Xoshiro256pp::seed_from_u64(17);
    for (int k = 0; k < 500; ++k) {
      const DTransformation dt = sampler->sample(rng);
      EXPECT_FALSE(dt.reflected);
      EXPECT_TRUE(rotation_allowed(dt.rotation, *item)) << dt.rotation;
      // transform changes its argument in place, so the item's shared shape is copied for each
      // sample.
      beltra::SPolygon placed = *item->shape;
      beltra::transform(placed, beltra::transformation_from_dt(dt));
      // The slack of 1e-4 on each side absorbs float rounding from rotating and moving the points.
      EXPECT_TRUE(test::inside_rect(placed, -1e-4f, -1e-4f, 10.0001f, 4.0001f)) << dt.debug();
    }
  }
}

TEST(UniformBBoxSampler, ContinuousRotationSamplesSixteenFixedAngles) {
  const auto item = test::make_item(0, test::rect_points(1, 1), RotationSet::continuous());
  const std::vector<float> angles = sample_rotations(*item);
  ASSERT_EQ(angles.size(), 16u);
  // Sixteen angles divide the full turn into steps of 2 pi / 16, about 0.3927. Index 8 is half a
  // turn and index 15 is the last, one step short of the full turn that would repeat angle 0.
  EXPECT_EQ(angles[1], 0.3926991f);
  EXPECT_EQ(angles[8], 3.1415927f);
  EXPECT_EQ(angles[15], 5.8904862f);
}

TEST(UniformBBoxSampler, RotationsThatDoNotFitAreDropped) {
  // 6 x 1: fits the 10 x 4 box lying, not standing.
  const auto item = test::make_item(0, test::rect_points(6, 1), RotationSet::discrete({0.0f, 1.5707964f}));
  const auto sampler = UniformBBoxSampler::create(k_container, *item, k_container);
  ASSERT_TRUE(sampler.has_value());
  ASSERT_EQ(sampler->ranges().size(), 1u);
  EXPECT_EQ(sampler->ranges()[0].rotation, 0.0f);
  // Half the item's width is 3, so its centre may run from 3 to 10 - 3 = 7; half its height is
  // 0.5, which gives 0.5 to 3.5 for y.
  EXPECT_FLOAT_EQ(sampler->ranges()[0].x_min, 3.0f);
  EXPECT_FLOAT_EQ(sampler->ranges()[0].x_max, 7.0f);
  EXPECT_FLOAT_EQ(sampler->ranges()[0].y_min, 0.5f);
  EXPECT_FLOAT_EQ(sampler->ranges()[0].y_max, 3.5f);
  // Too tall in every rotation: no sampler.
  const auto tall = test::make_item(1, test::rect_points(5, 5), RotationSet::continuous());
  EXPECT_FALSE(UniformBBoxSampler::create(k_container, *tall, k_container).has_value());
  // A sample box disjoint from the admissible translations: no sampler either.
  EXPECT_FALSE(UniformBBoxSampler::create(Rect{20, 0, 30, 4}, *item, k_container).has_value());
}

TEST(UniformBBoxSampler, PointSampleBoxGivesThatTranslation) {
  const auto item = test::make_item(0, test::rect_points(1, 1));
  // The box has no extent but lies within the admissible centres, 0.5 to 9.5 by 0.5 to 3.5, so it
  // still counts as a usable range.
  const auto sampler = UniformBBoxSampler::create(Rect{2.5f, 1.5f, 2.5f, 1.5f}, *item, k_container);
  ASSERT_TRUE(sampler.has_value());
  Xoshiro256pp rng = Xoshiro256pp::seed_from_u64(3);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(sampler->sample(rng), (DTransformation{0.0f, {2.5f, 1.5f}, false}));
}

TEST(UniformBBoxSampler, DrawsTheRangeThenXThenYFromTheGenerator) {
  const auto item = test::make_item(0, test::rect_points(1, 1), RotationSet::discrete({0.0f, 1.5707964f}));
  // The second sample box has zero height: y takes its one value without a draw.
  for (const Rect& box : {Rect{1.0f, 1.0f, 8.0f, 3.0f}, Rect{1.0f, 2.0f, 8.0f, 2.0f}}) {
    const auto sampler = UniformBBoxSampler::create(box, *item, k_container);
    ASSERT_TRUE(sampler.has_value());
    ASSERT_EQ(sampler->ranges().size(), 2u);
    Xoshiro256pp rng = Xoshiro256pp::seed_from_u64(23);
    // Repeats the expected draws by hand on a copy, so both the values and the number of draws are
    // pinned.
    Xoshiro256pp replay = rng;
    for (int k = 0; k < 50; ++k) {
      const DTransformation dt = sampler->sample(rng);
      // Both quarter-turn positions of the square fit, so the first draw chooses between two
      // ranges.
      const SampleRange& r = sampler->ranges()[replay.below(2)];
      const float x = r.x_min + (r.x_max - r.x_min) * replay.next_f32();
      // A draw for a range of zero height would give the same y but leave the generator one step
      // ahead, and the state check below would fail.
      const float y = r.y_min == r.y_max ? r.y_min : r.y_min + (r.y_max - r.y_min) * replay.next_f32();
      EXPECT_EQ(dt, (DTransformation{r.rotation, {x, y}, false}));
      EXPECT_EQ(rng, replay);
    }
  }
}

// The turn goes in one direction only: 1.5 becomes 0 although the quarter turn at 1.5707964 is
// closer, because that angle lies above it. Angles wrap around the full turn, so -0.1 goes to
// 1.5707964, and 6.3, just past a full turn, goes to 0.
TEST(SnapToAllowedRotation, TurnsClockwiseToTheNearestAllowedAngle) {
  const auto none = test::make_item(0, test::rect_points(1, 1));
  const auto cont = test::make_item(0, test::rect_points(1, 1), RotationSet::continuous());
  const auto disc = test::make_item(0, test::rect_points(1, 1), RotationSet::discrete({0.0f, 1.5707964f}));
  struct Case {
    // Refers to items owned by the shared pointers above, which live until the test ends.
    const beltra::Item& item;
    float in, out;
  };
  const Case cases[] = {
      {*none, 2.0f, 0.0f},        {*cont, 2.0f, 2.0f},      {*disc, 0.1f, 0.0f},
      {*disc, -0.1f, 1.5707964f}, {*disc, 1.6f, 1.5707964f}, {*disc, 1.5f, 0.0f},
      {*disc, 6.3f, 0.0f},
  };
  for (const Case& c : cases) {
    // The input is reflected on purpose: the result must drop the reflection and keep the
    // translation.
    const DTransformation out = snap_to_allowed_rotation(DTransformation{c.in, {1, 2}, true}, c.item);
    EXPECT_EQ(out, (DTransformation{c.out, {1, 2}, false})) << c.in;
  }
}

}  // namespace
}  // namespace orvik
