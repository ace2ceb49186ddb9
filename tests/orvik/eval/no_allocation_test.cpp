// Evaluations and descent steps run millions of times per run: once an evaluator is built, they
// must not touch the heap. Counts every allocation of this test program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "orvik/eval/lbf_evaluator.hpp"
#include "orvik/eval/sep_evaluator.hpp"
#include "orvik/quantify/tracker.hpp"
#include "orvik/sample/coord_descent.hpp"
#include "orvik/util/xoshiro.hpp"
#include "tests/orvik/search_fixtures.hpp"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace orvik {
namespace {

using beltra::DTransformation;
using beltra::SPPlacement;

TEST(HotPaths, EvaluationsAndDescentStepsDoNotAllocate) {
  std::vector<std::pair<std::shared_ptr<const beltra::Item>, std::uint64_t>> items;
  items.emplace_back(test::make_item(0, {{-1, -1}, {2, -1}, {2, 0}, {0, 0}, {0, 2}, {-1, 2}},
                                     beltra::RotationSet::continuous()),
                     30);
  beltra::Problem p = test::make_problem(test::make_instance(items, 8, 20));
  Xoshiro256pp rng = Xoshiro256pp::seed_from_u64(3);
  for (int k = 0; k < 20; ++k)
    p.place_item(SPPlacement{0, DTransformation{rng.uniform_f32(0, 6), {rng.uniform_f32(0, 20), rng.uniform_f32(0, 8)}, false}});
  const CollisionTracker tracker(p.layout());
  const beltra::PlacedItemKey moving = (*p.layout().placed_items().begin()).key;
  SepEvaluator sep(p.layout(), tracker, moving);
  LBFEvaluator lbf(p.layout(), p.instance().item(0));
  std::vector<DTransformation> dts;
  for (int k = 0; k < 500; ++k)
    dts.push_back(DTransformation{rng.uniform_f32(0, 6), {rng.uniform_f32(-2, 22), rng.uniform_f32(-2, 10)}, false});
  const SampleEval bounds[] = {SampleEval::invalid(), SampleEval::collision(1.0f), SampleEval::clear(0.0f)};
  // Warm up: the collector's table reaches its size on the first insertions.
  for (const DTransformation& dt : dts) (void)sep.evaluate_sample(dt, SampleEval::invalid());

  const long before = g_allocations.load();
  int collisions = 0;
  for (const SampleEval& bound : bounds)
    for (const DTransformation& dt : dts) {
      collisions += sep.evaluate_sample(dt, bound).is_collision();
      collisions += lbf.evaluate_sample(dt, bound).is_invalid();
    }
  const Sample start{dts[0], sep.evaluate_sample(dts[0], SampleEval::invalid())};
  (void)refine_coord_desc(start, sep, CDConfig{0.5f, 0.01f, 0.1f, 0.01f, true}, rng);
  EXPECT_EQ(g_allocations.load() - before, 0);
  int* volatile probe = new int(1);  // the counter does see allocations
  delete probe;
  EXPECT_EQ(g_allocations.load() - before, 1);
  EXPECT_GT(collisions, 100);  // the samples do collide
}

}  // namespace
}  // namespace orvik
