/*
 * Runs search_placement on small layouts and checks what it returns, how often it evaluates and
 * how it uses the generator. The usual path is a problem with placed items, a CollisionTracker
 * built from its layout, and a SepEvaluator that scores candidates for one placed key. Runs that
 * are compared start from equal generators, so any difference comes from the evaluator or the
 * config. The last test swaps in its own evaluator and passes no key, which isolates the sampling
 * of the container.
 */
#include "orvik/sample/search.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "orvik/eval/sep_evaluator.hpp"
#include "orvik/quantify/tracker.hpp"
#include "orvik/sample/uniform_sampler.hpp"
#include "tests/orvik/search_fixtures.hpp"

namespace orvik {
namespace {

using beltra::DTransformation;
using beltra::PlacedItemKey;
using beltra::RotationSet;
using beltra::SPPlacement;

// Hands every sample to the separation evaluator without a bound.
class Unbounded final : public SampleEvaluator {
 public:
  // Only a reference is kept, so the wrapped evaluator must outlive this object.
  explicit Unbounded(SampleEvaluator& inner) : inner_(inner) {}
  SampleEval evaluate_sample(const DTransformation& dt, SampleEval) override {
    // Replaces the caller's bound with Invalid, the worst evaluation, so no candidate is cut short
    // for exceeding it.
    return inner_.evaluate_sample(dt, SampleEval::invalid());
  }
  std::uint64_t n_evals() const override { return inner_.n_evals(); }

 private:
  SampleEvaluator& inner_;
};

// Twelve items of three kinds crowded into the left part of a 20 x 6 strip.
beltra::Problem crowded(RotationSet rotations) {
  const std::vector<std::vector<beltra::Point>> shapes = {
      test::rect_points(3, 1.5f),
      {{-1, -1}, {2, -1}, {2, 0}, {0, 0}, {0, 2}, {-1, 2}},  // L
      {{-1.5f, -1}, {1.5f, -1}, {0, 1.5f}},                   // triangle
  };
  std::vector<std::pair<std::shared_ptr<const beltra::Item>, std::uint64_t>> items;
  // Four copies of each of the three shapes; the position in the list doubles as the item id used
  // when placing.
  for (std::size_t i = 0; i < shapes.size(); ++i) items.emplace_back(test::make_item(i, shapes[i], rotations), 4);
  beltra::Problem p = test::make_problem(test::make_instance(items, 6, 20));
  // With a fixed seed, and braces evaluating x before y, each call draws the same translations
  // whichever rotation set is passed.
  Xoshiro256pp rng = Xoshiro256pp::seed_from_u64(99);
  for (std::size_t i = 0; i < shapes.size(); ++i)
    for (int k = 0; k < 4; ++k)
      p.place_item(SPPlacement{i, DTransformation{0.0f, {rng.uniform_f32(1, 9), rng.uniform_f32(1, 5)}, false}});
  return p;
}

std::vector<PlacedItemKey> keys_of(const beltra::Layout& layout) {
  std::vector<PlacedItemKey> out;
  for (const auto& e : layout.placed_items()) out.push_back(e.key);
  return out;
}

TEST(SearchPlacement, EarlyExitGivesTheSameBestSample) {
  for (const RotationSet& rs : {RotationSet::none(), RotationSet::continuous()}) {
    beltra::Problem p = crowded(rs);
    CollisionTracker tracker(p.layout());
    tracker.update_weights();  // weights differ per pair
    const SampleConfig config{50, 25, 3};
    int searched = 0;
    for (const PlacedItemKey k : keys_of(p.layout())) {
      // Only colliding items are searched. The count checked after the loop keeps the test from
      // passing with nothing compared.
      if (tracker.get_loss(k) == 0.0f) continue;
      const beltra::Item& item = *p.layout().placed_item(k).item;
      // The seed moves on with each searched item, and the copy below gives both searches of that
      // item the same sequence.
      Xoshiro256pp rng_a = Xoshiro256pp::seed_from_u64(1000 + searched);
      Xoshiro256pp rng_b = rng_a;
      SepEvaluator bounded(p.layout(), tracker, k);
      const auto a = search_placement(p.layout(), item, k, bounded, config, rng_a);
      SepEvaluator plain(p.layout(), tracker, k);
      Unbounded unbounded(plain);
      const auto b = search_placement(p.layout(), item, k, unbounded, config, rng_b);
      ASSERT_TRUE(a.has_value());
      ASSERT_TRUE(b.has_value());
      EXPECT_EQ(a->first, b->first);
      // Kind and loss are compared separately so that the loss is held to exact float equality.
      EXPECT_EQ(a->second.kind(), b->second.kind());
      EXPECT_EQ(a->second.loss(), b->second.loss());
      // The bound may shorten the work inside an evaluation but must not remove one, so both
      // counts agree.
      EXPECT_EQ(bounded.n_evals(), plain.n_evals());
      // Descents draw a new axis after a failure, so equal final states also show that stopping
      // early did not turn any success into a failure or the reverse.
      EXPECT_EQ(rng_a, rng_b);
      // Never worse than where the item already is.
      EXPECT_LE(a->second, SepEvaluator(p.layout(), tracker, k)
                               .evaluate_sample(p.layout().placed_item(k).d_transf, SampleEval::invalid()));
      ++searched;
    }
    EXPECT_GE(searched, 4);
  }
}

TEST(SearchPlacement, ResultsUseOnlyAllowedRotations) {
  const RotationSet sets[] = {RotationSet::none(), RotationSet::discrete({0.0f, 1.5707964f, 4.712389f})};
  for (const RotationSet& rs : sets) {
    beltra::Problem p = crowded(rs);
    const CollisionTracker tracker(p.layout());
    Xoshiro256pp rng = Xoshiro256pp::seed_from_u64(5);
    for (const PlacedItemKey k : keys_of(p.layout())) {
      const beltra::Item& item = *p.layout().placed_item(k).item;
      SepEvaluator ev(p.layout(), tracker, k);
      const auto r = search_placement(p.layout(), item, k, ev, SampleConfig{30, 10, 3}, rng);
      ASSERT_TRUE(r.has_value());
      const std::vector<float> allowed = sample_rotations(item);
      // The lookup is exact, so the returned rotation must be one of the listed angles bit for
      // bit; a small rotation step during refinement would already break this.
      EXPECT_NE(std::find(allowed.begin(), allowed.end(), r->first.rotation), allowed.end()) << r->first.debug();
      EXPECT_FALSE(r->first.reflected);
    }
  }
}

TEST(SearchPlacement, ItemThatFitsNowhereStillGetsItsCurrentPlacementRefined) {
  // 5 x 5 in a strip of height 4: no sampler in any rotation.
  beltra::Problem p = test::make_problem(test::make_instance(
      {{test::make_item(0, test::rect_points(5, 5), RotationSet::continuous()), 1}}, 4, 10));
  // Centred at y = 2, the square spans -0.5 to 4.5 and sticks out by 0.5 at both the bottom and
  // the top. Turning a square never makes it lower than its side, so no placement can be Clear.
  const PlacedItemKey k = p.place_item(SPPlacement{0, DTransformation{0.0f, {5, 2}, false}});
  const CollisionTracker tracker(p.layout());
  SepEvaluator ev(p.layout(), tracker, k);
  Xoshiro256pp rng = Xoshiro256pp::seed_from_u64(2);
  const auto r = search_placement(p.layout(), p.instance().item(0), k, ev, SampleConfig{50, 25, 3}, rng);
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(r->second.is_collision());
  // A count of 1 would mean that only the current placement had been scored.
  EXPECT_GT(ev.n_evals(), 1u);  // the descents ran
}

TEST(SearchPlacement, WithoutCurrentPlacementOnlyContainerSamplesAreDrawn) {
  beltra::Problem p = test::make_problem(
      test::make_instance({{test::make_item(0, test::rect_points(1, 1)), 1}}, 4, 10));
  const beltra::Item& item = p.instance().item(0);
  // Prefers the left; Invalid outside the strip.
  struct Leftmost final : SampleEvaluator {
    std::uint64_t n = 0;
    SampleEval evaluate_sample(const DTransformation& dt, SampleEval) override {
      ++n;
      const auto [x, y] = dt.translation;
      // These are the centre positions that keep a 1 x 1 square inside the 10 x 4 strip: half a
      // side, 0.5, away from each edge.
      if (x < 0.5f || x > 9.5f || y < 0.5f || y > 3.5f) return SampleEval::invalid();
      // Using x as the loss of a Clear result gives the search a slope to follow even though
      // nothing collides.
      return SampleEval::clear(x);
    }
    std::uint64_t n_evals() const override { return n; }
  };
  std::optional<Sample> results[2];
  std::uint64_t evals[2];
  // With no current placement there is nothing to sample around, so asking for 1000 focussed
  // samples must change neither the evaluations nor the result.
  const std::uint64_t focussed[2] = {0, 1000};
  for (int run = 0; run < 2; ++run) {
    Leftmost ev;
    Xoshiro256pp rng = Xoshiro256pp::seed_from_u64(4);
    results[run] = search_placement(p.layout(), item, std::nullopt, ev, SampleConfig{200, focussed[run], 3}, rng);
    evals[run] = ev.n;
  }
  ASSERT_TRUE(results[0].has_value());
  EXPECT_EQ(evals[0], evals[1]);
  EXPECT_EQ(results[0]->first, results[1]->first);
  // The 200 container samples cost one evaluation each; whatever remains comes from descents and
  // must be even.
  EXPECT_EQ((evals[0] - 200) % 2, 0u);  // descents evaluate two candidates per step
  // The best reachable centre is x = 0.5, right at the border of the Invalid region.
  EXPECT_NEAR(results[0]->first.translation.first, 0.5f, 0.01f);
}

}  // namespace
}  // namespace orvik
