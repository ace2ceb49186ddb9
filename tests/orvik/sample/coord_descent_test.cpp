/*
 * Checks the coordinate descent that refines one sample by trying two opposite steps along an
 * axis. FnEvaluator turns a plain loss function into the evaluator that refine_coord_desc queries,
 * so whole descents run on landscapes with known minima and pockets. Other tests drive a
 * CoordinateDescent by hand: ask proposes the two candidates, and tell takes a candidate with its
 * evaluation and updates position, step sizes and axis. Where randomness matters, a second
 * generator in the same state is advanced alongside to show how many draws were made.
 */
#include "orvik/sample/coord_descent.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace orvik {
namespace {

using beltra::DTransformation;

// An evaluator over a loss function of the placement; a loss <= 0 counts as Clear.
class FnEvaluator final : public SampleEvaluator {
 public:
  explicit FnEvaluator(std::function<float(const DTransformation&)> fn) : fn_(std::move(fn)) {}
  SampleEval evaluate_sample(const DTransformation& dt, SampleEval) override {
    ++n_;
    const float l = fn_(dt);
    // Infinity is the landscape's way of saying Invalid. It is tested before the sign, so a
    // negative infinity would also be Invalid rather than Clear.
    if (std::isinf(l)) return SampleEval::invalid();
    // Neither bowl nor rugged falls below 1, since 5 - 3 - 1 = 1 is the lowest rugged can get, so
    // their finite values all become collisions.
    return l <= 0.0f ? SampleEval::clear(0.0f) : SampleEval::collision(l);
  }
  std::uint64_t n_evals() const override { return n_; }

 private:
  std::function<float(const DTransformation&)> fn_;
  std::uint64_t n_ = 0;
};

DTransformation at(float x, float y, float r = 0.0f) { return DTransformation{r, {x, y}, false}; }

// The minimum is 1 at (3, -2) and rotation has no influence; (1, 1) gives 1 + 4 + 9 = 14.
float bowl(const DTransformation& d) {
  const float dx = d.translation.first - 3.0f, dy = d.translation.second + 2.0f;
  return 1.0f + dx * dx + dy * dy;
}

// A rugged landscape: many local minima, invalid pockets.
float rugged(const DTransformation& d) {
  const float x = d.translation.first, y = d.translation.second;
  const float v = 5.0f + std::sin(7.0f * x) * std::cos(5.0f * y) * 3.0f + 0.1f * (x * x + y * y) +
                  std::sin(3.0f * d.rotation);
  return std::sin(11.0f * x + 13.0f * y) > 0.95f ? INFINITY : v;
}

TEST(CoordDescent, NeverWorsensTheStartSample) {
  // The values are the first translation step and its limit, the first rotation step and its
  // limit, then whether the rotation axis may be used.
  const CDConfig configs[] = {{1.0f, 0.01f, 0.1f, 0.01f, false}, {0.5f, 0.001f, 0.2f, 0.001f, true}};
  for (const auto& fn : {std::function<float(const DTransformation&)>(bowl), std::function<float(const DTransformation&)>(rugged)}) {
    for (const CDConfig& config : configs) {
      // Seeding again for each landscape and config keeps every combination reproducible on its
      // own, however many draws the previous one used.
      Xoshiro256pp rng = Xoshiro256pp::seed_from_u64(42);
      for (int k = 0; k < 200; ++k) {
        FnEvaluator ev(fn);
        const DTransformation start = at(rng.uniform_f32(-10, 10), rng.uniform_f32(-10, 10), rng.uniform_f32(0, 6));
        // In the rugged landscape a start may fall into a pocket, so e0 can be Invalid and such
        // starts go through the descent as well.
        const SampleEval e0 = ev.evaluate_sample(start, SampleEval::invalid());
        const Sample out = refine_coord_desc({start, e0}, ev, config, rng);
        EXPECT_LE(out.second, e0);
        // The result's evaluation belongs to its placement.
        EXPECT_EQ(out.second, FnEvaluator(fn).evaluate_sample(out.first, SampleEval::invalid()));
        EXPECT_FALSE(out.first.reflected);
        if (!config.wiggle) {
          // Exact float equality is intended: without wiggle no step touches the rotation, so not
          // even rounding may change it.
          EXPECT_EQ(out.first.rotation, start.rotation);
        }
      }
    }
  }
}

TEST(CoordDescent, FindsTheMinimumOfABowl) {
  Xoshiro256pp rng = Xoshiro256pp::seed_from_u64(7);
  FnEvaluator ev(bowl);
  const DTransformation start = at(-4.0f, 5.0f);
  const Sample out = refine_coord_desc({start, ev.evaluate_sample(start, SampleEval::invalid())}, ev,
                                       CDConfig{1.0f, 1e-4f, 0.1f, 0.01f, false}, rng);
  // The tolerance is far wider than the step limit of 1e-4 because float cannot resolve the bottom
  // of the bowl: an offset of 1e-4 adds only 1e-8 to a loss of 1, which rounds away.
  EXPECT_NEAR(out.first.translation.first, 3.0f, 1e-2f);
  EXPECT_NEAR(out.first.translation.second, -2.0f, 1e-2f);
}

TEST(CoordDescent, ConvergedStartIsReturnedWithoutEvaluation) {
  Xoshiro256pp rng = Xoshiro256pp::seed_from_u64(1);
  FnEvaluator ev(bowl);
  // The stated loss of 9 is deliberately not what bowl gives at (1, 1), which is 14, so getting 9
  // back shows that the start's evaluation was carried through and not recomputed.
  const Sample start{at(1.0f, 1.0f, 0.3f), SampleEval::collision(9.0f)};
  // Translation steps below their limit; rotation step too large but wiggle is off.
  const Sample out = refine_coord_desc(start, ev, CDConfig{0.01f, 0.02f, 1.0f, 0.1f, false}, rng);
  EXPECT_EQ(ev.n_evals(), 0u);
  EXPECT_EQ(out.first, start.first);
  EXPECT_EQ(out.second, start.second);
}

TEST(CoordDescent, AskGivesBothDirectionsOfTheAxis) {
  // The x step 0.25 and y step 0.5 differ so that mixing them up would show; 0.1 is the rotation
  // step. The steps are above the limits of 0.01, so ask still has candidates to give.
  CoordinateDescent cd{at(1.0f, 2.0f, 0.5f), SampleEval::collision(1.0f), CDAxis::Horizontal, {0.25f, 0.5f},
                       0.1f, 0.01f, 0.01f, true};
  struct Case {
    CDAxis axis;
    DTransformation first, second;
  };
  const Case cases[] = {
      {CDAxis::Horizontal, at(1.25f, 2.0f, 0.5f), at(0.75f, 2.0f, 0.5f)},
      {CDAxis::Vertical, at(1.0f, 2.5f, 0.5f), at(1.0f, 1.5f, 0.5f)},
      {CDAxis::ForwardDiag, at(1.25f, 2.5f, 0.5f), at(0.75f, 1.5f, 0.5f)},
      {CDAxis::BackwardDiag, at(0.75f, 2.5f, 0.5f), at(1.25f, 1.5f, 0.5f)},
      {CDAxis::Wiggle, at(1.0f, 2.0f, 0.6f), at(1.0f, 2.0f, 0.4f)},
  };
  // The same object is asked for each axis and the expected values all start from (1, 2) at 0.5,
  // so ask must leave position and steps unchanged.
  for (const Case& c : cases) {
    cd.axis = c.axis;
    const auto cand = cd.ask();
    ASSERT_TRUE(cand.has_value());
    EXPECT_EQ((*cand)[0], c.first);
    EXPECT_EQ((*cand)[1], c.second);
  }
}

TEST(CoordDescent, TellScalesTheStepOfTheAxisUsed) {
  Xoshiro256pp rng = Xoshiro256pp::seed_from_u64(3);
  CoordinateDescent cd{at(0.0f, 0.0f), SampleEval::collision(10.0f), CDAxis::Horizontal, {1.0f, 1.0f},
                       0.1f, 0.01f, 0.01f, false};
  // Improvement: x step grows by 10 %, the axis stays.
  cd.tell(at(1.0f, 0.0f), SampleEval::collision(5.0f), rng);
  EXPECT_EQ(cd.pos, at(1.0f, 0.0f));
  // Only the horizontal axis was used, so 1.0 * 1.1 applies to x while the y step stays at 1.
  EXPECT_FLOAT_EQ(cd.t_steps.first, 1.1f);
  EXPECT_EQ(cd.axis, CDAxis::Horizontal);
  // A worse candidate: nothing moves, the step halves.
  cd.tell(at(2.0f, 0.0f), SampleEval::collision(6.0f), rng);
  EXPECT_EQ(cd.pos, at(1.0f, 0.0f));
  // The failure halves the grown step, 1.1 * 0.5 = 0.55, and also draws a new axis, which is why
  // the next case sets the axis by hand.
  EXPECT_FLOAT_EQ(cd.t_steps.first, 0.55f);
  // A tolerantly equal candidate is taken sideways, but counts as a failure.
  cd.axis = CDAxis::ForwardDiag;
  cd.tell(at(3.0f, 3.0f), SampleEval::collision(5.0f), rng);
  EXPECT_EQ(cd.pos, at(3.0f, 3.0f));
  // A diagonal failure shrinks both steps by sqrt(0.5), so two of them equal one halving: x goes
  // from 0.55 to about 0.389 and y from 1 to about 0.707.
  EXPECT_FLOAT_EQ(cd.t_steps.first, 0.55f * std::sqrt(0.5f));
  EXPECT_FLOAT_EQ(cd.t_steps.second, std::sqrt(0.5f));
  // An invalid candidate never replaces a valid position.
  cd.tell(at(9.0f, 9.0f), SampleEval::invalid(), rng);
  // The axis for this call was drawn by the failure before it, so which step shrinks is not fixed
  // here and only position and evaluation are checked.
  EXPECT_EQ(cd.pos, at(3.0f, 3.0f));
  EXPECT_EQ(cd.eval, SampleEval::collision(5.0f));
}

TEST(CoordDescent, DrawsAnAxisAtTheStartAndAfterEveryFailureOnly) {
  Xoshiro256pp rng = Xoshiro256pp::seed_from_u64(9);
  // The copy is advanced only where a draw is expected. Equal generator states then prove that the
  // code under test drew the same number of times, not just that it chose the same axis.
  Xoshiro256pp replay = rng;
  // A converged start still draws its first axis.
  FnEvaluator ev(bowl);
  refine_coord_desc({at(1.0f, 1.0f), SampleEval::collision(9.0f)}, ev, CDConfig{0.01f, 0.02f, 1.0f, 0.1f, false},
                    rng);
  (void)random_cd_axis(false, replay);
  EXPECT_EQ(rng, replay);

  CoordinateDescent cd{at(0.0f, 0.0f), SampleEval::collision(10.0f), CDAxis::Horizontal, {1.0f, 1.0f},
                       0.1f, 0.01f, 0.01f, true};
  struct Step {
    SampleEval eval;
    bool draws;
  };
  // Each evaluation is judged against the one held at that moment: 5 beats the initial 10, 6 loses
  // to 5, the second 5 ties, Invalid loses, and Clear beats the collision.
  const Step steps[] = {{SampleEval::collision(5.0f), false},  // improved: same axis, no draw
                        {SampleEval::collision(6.0f), true},   // worse
                        {SampleEval::collision(5.0f), true},   // sideways
                        {SampleEval::invalid(), true},
                        {SampleEval::clear(0.0f), false}};
  for (const Step& step : steps) {
    const CDAxis before = cd.axis;
    cd.tell(at(1.0f, 0.0f), step.eval, rng);
    if (step.draws) {
      EXPECT_EQ(cd.axis, random_cd_axis(true, replay));
    } else {
      EXPECT_EQ(cd.axis, before);
    }
    // Comparing after each step ties a surplus or absent draw to the step that caused it.
    EXPECT_EQ(rng, replay);
  }
}

TEST(CoordDescent, TieBetweenCandidatesPicksTheFirst) {
  Xoshiro256pp rng = Xoshiro256pp::seed_from_u64(5);
  // Flat landscape: the two candidates always tie, and the first is taken sideways.
  std::vector<DTransformation> seen;
  // Records the placements in the order they are evaluated, so the last two entries are the final
  // pair of candidates.
  FnEvaluator ev([&](const DTransformation& d) {
    seen.push_back(d);
    return 2.0f;
  });
  const Sample out = refine_coord_desc({at(0.0f, 0.0f), SampleEval::collision(2.0f)}, ev,
                                       CDConfig{1.0f, 0.1f, 0.1f, 0.01f, false}, rng);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.size() % 2, 0u);
  // Each tie moves to the first candidate, so the descent must end on the first of the last pair.
  EXPECT_EQ(out.first, seen[seen.size() - 2]);
  // First candidates never go down: +x, +y, +x+y or -x+y.
  EXPECT_GT(out.first.translation.second, 0.0f);
}

TEST(CoordDescent, WiggleDrawsRotationAxisAboutOneThirdOfTheTime) {
  Xoshiro256pp rng = Xoshiro256pp::seed_from_u64(11);
  int wiggles = 0, plain_wiggles = 0;
  for (int k = 0; k < 6000; ++k) {
    wiggles += random_cd_axis(true, rng) == CDAxis::Wiggle;
    plain_wiggles += random_cd_axis(false, rng) == CDAxis::Wiggle;
  }
  EXPECT_EQ(plain_wiggles, 0);
  // With a chance of one third, 6000 draws give 2000 on average with a standard deviation of about
  // 37, so 150 leaves roughly four deviations of room.
  EXPECT_NEAR(wiggles, 2000, 150);
}

}  // namespace
}  // namespace orvik
