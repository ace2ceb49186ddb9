/*
 * Pins the generators to known output, then checks what is built on them: seeding, child streams,
 * unit floats, bounded integers and normal samples. SplitMix64 comes first because the seeding
 * test derives its expected state from it. The seeds are fixed, so the statistical tests give the
 * same result on each run, and a change in how draws are consumed can shift their figures.
 */
#include "orvik/util/xoshiro.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "orvik/util/normal.hpp"

namespace orvik {
namespace {

std::vector<std::uint64_t> splitmix_outputs(std::uint64_t seed, int n) {
  SplitMix64 sm(seed);
  std::vector<std::uint64_t> out;
  for (int i = 0; i < n; ++i) out.push_back(sm.next_u64());
  return out;
}

TEST(SplitMix64, MatchesPublishedOutputs) {
  EXPECT_EQ(splitmix_outputs(0, 5),
            (std::vector<std::uint64_t>{16294208416658607535ULL, 7960286522194355700ULL, 487617019471545679ULL,
                                        17909611376780542444ULL, 1961750202426094747ULL}));
  EXPECT_EQ(splitmix_outputs(1234567, 5),
            (std::vector<std::uint64_t>{6457827717110365317ULL, 3203168211198807973ULL, 9817491932198370423ULL,
                                        4593380528125082431ULL, 16408922859458223821ULL}));
}

TEST(Xoshiro256pp, MatchesPublishedOutputsFromState1234) {
  // The state is set directly, so this tests the step function apart from seeding. The first value
  // can be checked by hand: rotl(1 + 4, 23) + 1 = 5 * 8388608 + 1 = 41943041.
  Xoshiro256pp rng({1, 2, 3, 4});
  const std::vector<std::uint64_t> expected{41943041ULL,
                                            58720359ULL,
                                            3588806011781223ULL,
                                            3591011842654386ULL,
                                            9228616714210784205ULL,
                                            9973669472204895162ULL,
                                            14011001112246962877ULL,
                                            12406186145184390807ULL,
                                            15849039046786891736ULL,
                                            10450023813501588000ULL};
  for (std::uint64_t value : expected) EXPECT_EQ(rng.next_u64(), value);
}

TEST(Xoshiro256pp, SeedAndChildrenUseFirstFourSplitMixOutputs) {
  const auto words = splitmix_outputs(1234567, 4);
  const Xoshiro256pp master = Xoshiro256pp::seed_from_u64(1234567);
  EXPECT_EQ(master.state(), (std::array<std::uint64_t, 4>{words[0], words[1], words[2], words[3]}));

  // A child is seeded from the parent's next output, and the parent advances by exactly one.
  Xoshiro256pp parent = master;
  // The probe takes one step by itself and so serves as the expected state of the parent after
  // child().
  Xoshiro256pp probe = master;
  const std::uint64_t first_output = probe.next_u64();
  const Xoshiro256pp child = parent.child();
  EXPECT_EQ(child, Xoshiro256pp::seed_from_u64(first_output));
  EXPECT_EQ(parent, probe);
  // The same seed gives the same stream.
  Xoshiro256pp a = Xoshiro256pp::seed_from_u64(42);
  Xoshiro256pp b = Xoshiro256pp::seed_from_u64(42);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a.next_u64(), b.next_u64());
}

TEST(Xoshiro256pp, FloatDrawsUseTheTopBits) {
  Xoshiro256pp rng({1, 2, 3, 4});
  Xoshiro256pp copy = rng;
  // The shift by 41 leaves 23 bits, divided by 2^23; the shift by 11 leaves 53 bits, divided by
  // 2^53. The copy stays in step only if each draw uses up exactly one 64-bit output.
  EXPECT_EQ(rng.next_f32(), static_cast<float>(copy.next_u64() >> 41) / 8388608.0f);
  EXPECT_EQ(rng.next_f64(), static_cast<double>(copy.next_u64() >> 11) / 9007199254740992.0);

  // The largest unit draw keeps a range's upper end exclusive.
  Xoshiro256pp ones({~0ULL, 0, 0, 0});  // first output: rotl(~0, 23) + ~0 = all ones but bit 0
  const float u = ones.next_f32();
  EXPECT_EQ(u, 1.0f - 1.0f / 8388608.0f);
  // The product falls short of width by width * 2^-23, at least one float step at that size, so
  // rounding cannot bring it back up to width.
  for (float width : {1.0f, 3.0f, 7.77f, 1234.5f}) EXPECT_LT(0.0f + width * u, width);
}

TEST(Xoshiro256pp, BelowIsInRangeAndUnbiased) {
  Xoshiro256pp rng = Xoshiro256pp::seed_from_u64(7);
  EXPECT_EQ(rng.below(1), 0u);
  constexpr int kDraws = 60000;
  std::array<int, 6> counts{};
  for (int i = 0; i < kDraws; ++i) {
    const std::uint64_t v = rng.below(6);
    // An ASSERT, so that a value out of range stops the test before it indexes counts.
    ASSERT_LT(v, 6u);
    ++counts[v];
  }
  // Chi-square with 5 degrees of freedom; 20.5 is the 0.999 quantile.
  double chi2 = 0;
  // Each bucket expects 10000 draws; a count of 10100 adds 100 * 100 / 10000 = 1 to the sum.
  for (int c : counts) chi2 += (c - kDraws / 6.0) * (c - kDraws / 6.0) / (kDraws / 6.0);
  EXPECT_LT(chi2, 20.5);
  // A bound near 2^64 takes the rejection path and still stays in range.
  const std::uint64_t big = (1ULL << 63) + 12345;
  for (int i = 0; i < 100; ++i) EXPECT_LT(rng.below(big), big);
}

TEST(StandardNormal, HasUnitMomentsAndReachesTheTail) {
  Xoshiro256pp rng = Xoshiro256pp::seed_from_u64(2024);
  constexpr int kDraws = 400000;
  double sum = 0;
  double sum_sq = 0;
  int within_one = 0;
  int beyond_base = 0;
  for (int i = 0; i < kDraws; ++i) {
    const double x = standard_normal(rng);
    // One NaN or infinity would spoil both running sums, so the test stops at the first.
    ASSERT_TRUE(std::isfinite(x));
    sum += x;
    sum_sq += x * x;
    within_one += std::abs(x) < 1.0;
    beyond_base += std::abs(x) > 3.6541528853610088;
  }
  const double mean = sum / kDraws;
  const double var = sum_sq / kDraws - mean * mean;
  // The tolerances are wide for this many draws: the standard error of the mean is 1 /
  // sqrt(400000), about 0.0016, and that of the variance about 0.0022, so each bound lies over six
  // errors out.
  EXPECT_NEAR(mean, 0.0, 0.01);
  EXPECT_NEAR(var, 1.0, 0.015);
  EXPECT_NEAR(within_one / double(kDraws), 0.682689, 0.005);
  // P(|x| > 3.654) is about 2.6e-4: roughly 100 draws come from the tail sampler.
  EXPECT_GT(beyond_base, 50);
  EXPECT_LT(beyond_base, 170);
}

}  // namespace
}  // namespace orvik
