#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "beltra/geometry/d_transformation.hpp"
#include "orvik/eval/collision_loss.hpp"
#include "orvik/eval/lbf_evaluator.hpp"
#include "orvik/eval/sep_evaluator.hpp"
#include "orvik/quantify/tracker.hpp"
#include "orvik/util/xoshiro.hpp"
#include "tests/orvik/search_fixtures.hpp"

namespace orvik {
namespace {

using beltra::DTransformation;
using beltra::PlacedItemKey;
using beltra::SPPlacement;

DTransformation at(float x, float y, float r = 0.0f) { return DTransformation{r, {x, y}, false}; }

// Strip 10 x 4 with two 2 x 2 squares: a at (2, 2), b at (6, 2), both free.
struct Fixture {
  beltra::Problem problem;
  PlacedItemKey a, b;
  Fixture()
      : problem(test::make_problem(test::make_instance({{test::make_item(0, test::rect_points(2, 2)), 3}}, 4, 10))) {
    a = problem.place_item(SPPlacement{0, at(2, 2)});
    b = problem.place_item(SPPlacement{0, at(6, 2)});
  }
};

TEST(SepEvaluator, OwnOldPositionDoesNotCount) {
  Fixture f;
  CollisionTracker t(f.problem.layout());
  SepEvaluator ev(f.problem.layout(), t, f.a);
  // Overlaps only a's own hazard.
  EXPECT_EQ(ev.evaluate_sample(at(2.5f, 2), SampleEval::invalid()).debug(), "Clear { loss: 0.0 }");
  EXPECT_EQ(ev.evaluate_sample(at(2, 2), SampleEval::clear(0)), SampleEval::clear(0));
  EXPECT_EQ(ev.n_evals(), 2u);
}

TEST(SepEvaluator, WeightedLossAndBounds) {
  Fixture f;
  CollisionTracker t(f.problem.layout());
  // Make the weights differ from 1: put b onto a, update, put it back.
  {
    const auto old = f.problem.remove_item(f.b);
    const PlacedItemKey b2 = f.problem.place_item(SPPlacement{old.item_idx, at(3, 3.5f)});
    t.register_item_move(f.problem.layout(), f.b, b2);
    t.update_weights();
    f.problem.remove_item(b2);
    f.b = f.problem.place_item(SPPlacement{old.item_idx, at(6, 2)});
    t.register_item_move(f.problem.layout(), b2, f.b);
  }
  ASSERT_GT(t.get_pair_weight(f.a, f.b), 1.0f);
  SepEvaluator ev(f.problem.layout(), t, f.a);

  // a moved over b and out through the top of the strip.
  const DTransformation dt = at(5.5f, 3.5f);
  const beltra::SPolygon& reference = *f.problem.layout().placed_item(f.a).item->shape;
  beltra::SPolygon moved = reference;
  beltra::transform_from(moved, reference, beltra::transformation_from_dt(dt));
  const float expected =
      container_overlap_proxy(moved, f.problem.layout().container().outer->bbox) * t.get_container_weight(f.a) +
      pair_overlap_proxy(*f.problem.layout().placed_item(f.b).shape, moved) * t.get_pair_weight(f.a, f.b);

  const SampleEval unbounded = ev.evaluate_sample(dt, SampleEval::invalid());
  ASSERT_TRUE(unbounded.is_collision());
  EXPECT_NEAR(unbounded.loss(), expected, 1e-5f * expected);
  // A bound above the loss keeps the collision; one below it, or Clear, gives Invalid.
  EXPECT_EQ(ev.evaluate_sample(dt, SampleEval::collision(unbounded.loss() * 1.001f)), unbounded);
  EXPECT_EQ(ev.evaluate_sample(dt, SampleEval::collision(expected * 2)), unbounded);
  EXPECT_TRUE(ev.evaluate_sample(dt, SampleEval::collision(unbounded.loss() * 0.9f)).is_invalid());
  EXPECT_TRUE(ev.evaluate_sample(dt, SampleEval::clear(0)).is_invalid());
  // Free places stay Clear whatever the bound.
  EXPECT_TRUE(ev.evaluate_sample(at(8.5f, 2), SampleEval::clear(0)).is_clear());
}

TEST(SepEvaluator, NeverInvalidWithoutBound) {
  Fixture f;
  const CollisionTracker t(f.problem.layout());
  SepEvaluator ev(f.problem.layout(), t, f.b);
  Xoshiro256pp rng = Xoshiro256pp::seed_from_u64(9);
  for (int k = 0; k < 2000; ++k) {
    const DTransformation dt = at(rng.uniform_f32(-3, 13), rng.uniform_f32(-3, 7), rng.uniform_f32(0, 6.3f));
    const SampleEval e = ev.evaluate_sample(dt, SampleEval::invalid());
    EXPECT_FALSE(e.is_invalid());
    if (e.is_clear()) {
      EXPECT_EQ(e.loss(), 0.0f);
    }
  }
}

TEST(LBFEvaluator, ScoresFreePlacementsAndRejectsCollisions) {
  Fixture f;
  const beltra::Item& item = f.problem.instance().item(0);
  LBFEvaluator ev(f.problem.layout(), item);
  EXPECT_TRUE(ev.evaluate_sample(at(2.5f, 2), SampleEval::invalid()).is_invalid());  // hits a
  EXPECT_TRUE(ev.evaluate_sample(at(9.5f, 2), SampleEval::invalid()).is_invalid());  // hits the exterior
  // Far outside the strip's box, touching nothing at all: still refused.
  EXPECT_TRUE(ev.evaluate_sample(at(4, 40), SampleEval::invalid()).is_invalid());

  const SampleEval e0 = ev.evaluate_sample(at(8.5f, 1.5f), SampleEval::clear(0));
  ASSERT_TRUE(e0.is_clear());
  // Box corner (9.5, 2.5) plus pole centre (8.5, 1.5).
  EXPECT_FLOAT_EQ(e0.loss(), (9.5f + 8.5f) * 10.0f + (2.5f + 1.5f));
  // Moving by (dx, dy) changes the score by 20 dx + 2 dy.
  const SampleEval e1 = ev.evaluate_sample(at(8.25f, 2.0f), SampleEval::clear(0));
  ASSERT_TRUE(e1.is_clear());
  EXPECT_NEAR(e1.loss() - e0.loss(), 20 * -0.25f + 2 * 0.5f, 1e-4f);
  EXPECT_EQ(ev.n_evals(), 5u);
}

// Placements whose box collapses in float: a sliver 2e-7 wide standing upright at x = 6 (spacing
// of floats there 4.8e-7), and a unit square at y = 8.8e6 (spacing 1). Both evaluators refuse them
// as samples; the same shapes placed elsewhere are evaluated as usual.
TEST(Evaluators, PlacementsWhoseBoxCollapsesAreInvalid) {
  struct Case {
    std::vector<beltra::Point> shape;
    float strip_height, strip_width;
    DTransformation collapsed, fine;
  };
  const Case cases[] = {
      {{{0, 0}, {2e-7f, 2}, {0, 4}}, 10, 10, at(6, 5), at(5, 5, 1.5f)},
      {test::rect_points(1, 1), 1e7f, 1e6f, at(5, 8.8e6f), at(5, 100)},
  };
  for (const Case& c : cases) {
    beltra::Problem problem = test::make_problem(test::make_instance({{test::make_item(0, c.shape), 2}}, c.strip_height, c.strip_width));
    const beltra::Item& item = problem.instance().item(0);
    LBFEvaluator lbf(problem.layout(), item);
    EXPECT_TRUE(lbf.evaluate_sample(c.collapsed, SampleEval::invalid()).is_invalid());
    EXPECT_TRUE(lbf.evaluate_sample(c.fine, SampleEval::invalid()).is_clear());

    const PlacedItemKey k = problem.place_item(SPPlacement{0, c.fine});
    const CollisionTracker t(problem.layout());
    SepEvaluator sep(problem.layout(), t, k);
    EXPECT_TRUE(sep.evaluate_sample(c.collapsed, SampleEval::invalid()).is_invalid());
    EXPECT_TRUE(sep.evaluate_sample(c.fine, SampleEval::invalid()).is_clear());
  }
}

}  // namespace
}  // namespace orvik
