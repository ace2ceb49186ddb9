/*
 * Pins down how SampleEval values compare, with the kind deciding before the loss and nearly equal
 * losses counting as equal, and how they print.
 */
#include "orvik/eval/sample_eval.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvik {
namespace {

float ulps_above(float x, int n) {
  for (int i = 0; i < n; ++i) x = std::nextafter(x, std::numeric_limits<float>::infinity());
  return x;
}

TEST(SampleEval, OrdersByKindThenTolerantLoss) {
  // The clear loss of 100 is far above the collision loss of 0.5, so this order holds only if the
  // kind is compared first.
  const SampleEval clear = SampleEval::clear(100.0f);
  const SampleEval coll = SampleEval::collision(0.5f);
  const SampleEval inv = SampleEval::invalid();
  EXPECT_LT(clear, coll);
  EXPECT_LT(coll, inv);
  EXPECT_LT(clear, inv);
  EXPECT_EQ(inv, SampleEval::invalid());
  EXPECT_LT(SampleEval::clear(1.0f), SampleEval::clear(2.0f));
  EXPECT_GT(SampleEval::collision(3.0f), SampleEval::collision(2.0f));
}

TEST(SampleEval, LossesWithinFourUlpsAreEqual) {
  struct Case {
    float a, b;
    bool equal;
  };
  // Near 1000 floats lie about 6.1e-5 apart, so four steps are about 2.4e-4. The last pair
  // straddles zero with far more than four floats between, so a plain count of steps would call it
  // unequal.
  const Case cases[] = {
      {1000.0f, ulps_above(1000.0f, 3), true},
      {1000.0f, ulps_above(1000.0f, 4), true},
      {1000.0f, ulps_above(1000.0f, 5), false},
      {1.0f, 1.0f + 1.1920929e-7f, true},
      {-1e-8f, 1e-8f, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SampleEval::collision(c.a) == SampleEval::collision(c.b), c.equal) << c.a << " vs " << c.b;
    EXPECT_EQ(SampleEval::clear(c.a) == SampleEval::clear(c.b), c.equal) << c.a << " vs " << c.b;
  }
}

TEST(SampleEval, DebugForm) {
  EXPECT_EQ(SampleEval::clear(0.0f).debug(), "Clear { loss: 0.0 }");
  EXPECT_EQ(SampleEval::collision(1.5f).debug(), "Collision { loss: 1.5 }");
  EXPECT_EQ(SampleEval::invalid().debug(), "Invalid");
}

TEST(SampleEvalDeathTest, NanLossStops) {
  // Building the NaN loss has to succeed; the stop is expected from the comparison.
  const SampleEval nan = SampleEval::collision(std::numeric_limits<float>::quiet_NaN());
  EXPECT_DEATH((void)(nan < SampleEval::collision(1.0f)), "NaN");
}

}  // namespace
}  // namespace orvik
