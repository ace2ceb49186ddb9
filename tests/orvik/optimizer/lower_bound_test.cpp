#include "orvik/optimizer/lower_bound.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "beltra/io/import.hpp"
#include "tests/beltra/entities/model_fixtures.hpp"

using namespace modeltest;

namespace {

float bound_of(std::vector<beltra::ExtItem> items, float height, float separation = 0.0f) {
  beltra::Result<beltra::Instance> inst = beltra::import_instance(ext_instance(std::move(items), height, separation));
  EXPECT_TRUE(inst.ok()) << inst.error().report();
  beltra::Result<beltra::Problem> p = beltra::Problem::create(std::move(inst).value());
  EXPECT_TRUE(p.ok());
  return orvik::strip_width_lower_bound(*p);
}

}  // namespace

TEST(StripWidthLowerBound, SquaresThatTileTheStripGiveTheAreaBound) {
  // Four 5 x 5 squares fill a strip of height 10 exactly at width 10.
  EXPECT_FLOAT_EQ(bound_of({ext_item(0, 4, ext_rect(0, 0, 5, 5))}, 10), 10.0f * 0.999999f);
  // Two kinds of rectangle tiling height 6 at width 8: 2 of 4 x 3 and 4 of 2 x 3.
  EXPECT_FLOAT_EQ(bound_of({ext_item(0, 2, ext_rect(0, 0, 4, 3)), ext_item(1, 4, ext_rect(0, 0, 2, 3))}, 6),
                  8.0f * 0.999999f);
}

TEST(StripWidthLowerBound, ItemsThatCannotTurnNeedTheirWidth) {
  // A 12 x 1 bar in a strip of height 10: its area says 1.2, its length 12.
  const float eps = 1e-6f * std::sqrt(145.0f);
  EXPECT_FLOAT_EQ(bound_of({ext_item(0, 1, ext_rect(0, 0, 12, 1))}, 10), 12.0f - eps);
  // Allowed to stand up, its narrowest fitting angle is 90 degrees.
  EXPECT_NEAR(bound_of({ext_item(0, 1, ext_rect(0, 0, 12, 1), discrete({0, 90}))}, 13), 1.0f - eps, 1e-5f);
  // Taller than the strip at every allowed angle: no width suffices.
  EXPECT_EQ(bound_of({ext_item(0, 1, ext_rect(0, 0, 2, 20), stepped(180))}, 10), std::numeric_limits<float>::infinity());
  // Standing up at 90 degrees, it needs its length.
  EXPECT_NEAR(bound_of({ext_item(0, 1, ext_rect(0, 0, 2, 20), stepped(90))}, 10), 20.0f, 1e-4f);
  // Exactly as tall as the strip: admitted (its own width then loses to its area); a little
  // taller: shut out.
  EXPECT_FLOAT_EQ(bound_of({ext_item(0, 1, ext_rect(0, 0, 3, 10))}, 10), 3.0f * 0.999999f);
  EXPECT_EQ(bound_of({ext_item(0, 1, ext_rect(0, 0, 3, 10.001f))}, 10), std::numeric_limits<float>::infinity());
}

TEST(StripWidthLowerBound, FreelyRotatingItemsAddOnlyArea) {
  // The bar would be too tall upright, but it may turn freely: only its area counts.
  EXPECT_FLOAT_EQ(bound_of({ext_item(0, 3, ext_rect(0, 0, 2, 20), continuous())}, 10), 120.0f / 10.0f * 0.999999f);
}

TEST(StripWidthLowerBound, ConvertsFromTheDeflatedContainerToStripWidths) {
  // Separation 0.2: the 4 x 4 square is inflated by r on each side (r just over 0.1, so that
  // its corner arcs' chords keep 0.1) and the container loses 0.1 on each side, so the strip
  // must be at least 4 + 2 r + 2 x 0.1 wide.
  const float r = 0.1f / std::cos(std::numbers::pi_v<float> / 64);
  EXPECT_NEAR(bound_of({ext_item(0, 1, ext_rect(0, 0, 4, 4))}, 10, 0.2f), 4.2f + 2 * r, 1e-5f);
}
