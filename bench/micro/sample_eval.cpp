// Sample evaluations per second on one thread: a 30-vertex item moved among 50 placed items of
// a strip, by the separation evaluator (colliding region with and without a bound, free region)
// and by the constructive evaluator.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "orvik/eval/lbf_evaluator.hpp"
#include "orvik/eval/sep_evaluator.hpp"
#include "orvik/quantify/tracker.hpp"
#include "orvik/util/xoshiro.hpp"
#include "tests/orvik/search_fixtures.hpp"

namespace {

using beltra::DTransformation;
using orvik::SampleEval;
using orvik::Xoshiro256pp;

// A wavy 30-gon of radius about 2.
std::vector<beltra::Point> blob(float phase) {
  std::vector<beltra::Point> pts;
  for (int k = 0; k < 30; ++k) {
    const float a = 2.0f * static_cast<float>(M_PI) * static_cast<float>(k) / 30.0f;
    const float r = 2.0f + 0.4f * std::sin(3.0f * a + phase) + 0.2f * std::cos(5.0f * a);
    pts.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return pts;
}

// 50 items on a 10 x 5 grid in the left part of a 60 x 23 strip (touching neighbours here and
// there); the right part is free. The moving item is the first one.
struct Scene {
  beltra::Problem problem;
  orvik::CollisionTracker tracker;
  beltra::PlacedItemKey moving;

  static beltra::Problem build() {
    std::vector<std::pair<std::shared_ptr<const beltra::Item>, std::uint64_t>> items;
    for (std::size_t i = 0; i < 5; ++i)
      items.emplace_back(orvik::test::make_item(i, blob(static_cast<float>(i)), beltra::RotationSet::continuous()),
                         10);
    beltra::Problem p = orvik::test::make_problem(orvik::test::make_instance(items, 23.0f, 60.0f));
    for (int gx = 0; gx < 10; ++gx)
      for (int gy = 0; gy < 5; ++gy)
        p.place_item(beltra::SPPlacement{static_cast<std::size_t>(gy),
                                         DTransformation{0.3f * gx, {2.5f + 4.3f * gx, 2.5f + 4.4f * gy}, false}});
    return p;
  }

  Scene() : problem(build()), tracker(problem.layout()) {
    moving = (*problem.layout().placed_items().begin()).key;
    tracker.update_weights();
  }
};

std::vector<DTransformation> samples(float x0, float x1, float y0, float y1) {
  Xoshiro256pp rng = Xoshiro256pp::seed_from_u64(1);
  std::vector<DTransformation> out(1024);
  for (DTransformation& d : out)
    d = DTransformation{rng.uniform_f32(0, 6.28f), {rng.uniform_f32(x0, x1), rng.uniform_f32(y0, y1)}, false};
  return out;
}

void run_sep(benchmark::State& state, const std::vector<DTransformation>& dts, SampleEval bound) {
  static Scene scene;
  orvik::SepEvaluator ev(scene.problem.layout(), scene.tracker, scene.moving);
  std::size_t i = 0, collisions = 0;
  for (auto _ : state) {
    const SampleEval e = ev.evaluate_sample(dts[i++ & 1023], bound);
    collisions += !e.is_clear();
    benchmark::DoNotOptimize(e);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.counters["colliding_share"] = static_cast<double>(collisions) / static_cast<double>(state.iterations());
}

void BM_SepEval_Colliding_NoBound(benchmark::State& state) {
  run_sep(state, samples(2, 42, 2, 21), SampleEval::invalid());
}
// The bound of a full best-sample list: most samples stop after their first collisions.
void BM_SepEval_Colliding_Bounded(benchmark::State& state) {
  run_sep(state, samples(2, 42, 2, 21), SampleEval::collision(1.0f));
}
void BM_SepEval_Free(benchmark::State& state) { run_sep(state, samples(47, 57, 3, 20), SampleEval::invalid()); }

void BM_LBFEval_Colliding(benchmark::State& state) {
  static Scene scene;
  orvik::LBFEvaluator ev(scene.problem.layout(), scene.problem.instance().item(0));
  const std::vector<DTransformation> dts = samples(2, 42, 2, 21);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(ev.evaluate_sample(dts[i++ & 1023], SampleEval::invalid()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_LBFEval_Free(benchmark::State& state) {
  static Scene scene;
  orvik::LBFEvaluator ev(scene.problem.layout(), scene.problem.instance().item(0));
  const std::vector<DTransformation> dts = samples(47, 57, 3, 20);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(ev.evaluate_sample(dts[i++ & 1023], SampleEval::invalid()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

BENCHMARK(BM_SepEval_Colliding_NoBound);
BENCHMARK(BM_SepEval_Colliding_Bounded);
BENCHMARK(BM_SepEval_Free);
BENCHMARK(BM_LBFEval_Colliding);
BENCHMARK(BM_LBFEval_Free);

}  // namespace
