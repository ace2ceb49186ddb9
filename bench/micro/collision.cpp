// Collision queries: a 30-vertex shape against a strip holding 100 placed items, and the
// hazard index on its own with 1,000 boxes.
#include "beltra/collision_detection/cd_engine.hpp"
#include "beltra/geometry/d_transformation.hpp"
#include "beltra/geometry/fail_fast/sp_surrogate.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace beltra;

SPSurrogateConfig item_config() {
  SPSurrogateConfig c;
  c.pole_limits = {{{64, 0.0f}, {16, 0.8f}, {8, 0.9f}}};
  c.fail_fast_pole_area_ratio = 0.5f;
  return c;
}

// A star-shaped polygon of n vertices and radius about `size`, with its surrogate.
SPolygon star(std::mt19937& rng, int n, float size) {
  for (;;) {
    std::uniform_real_distribution<float> ur(0.6f, 1.0f);
    std::vector<Point> pts;
    for (int i = 0; i < n; ++i) {
      const float a = 2 * float(M_PI) * (float(i) + 0.3f * ur(rng)) / float(n);
      pts.push_back({size * ur(rng) * std::cos(a), size * ur(rng) * std::sin(a)});
    }
    auto r = SPolygon::try_new(std::move(pts));
    if (!r.ok()) continue;
    SPolygon p = std::move(r).value();
    p.surrogate = generate_surrogate(p, item_config());
    return p;
  }
}

SPolygon placed(const SPolygon& ref, float x, float y, float rotation) {
  DTransformation dt;
  dt.rotation = rotation;
  dt.translation = {x, y};
  SPolygon s = ref;
  transform(s, transformation_from_dt(dt));
  return s;
}

std::shared_ptr<const SPolygon> rect(float x0, float y0, float x1, float y1) {
  return std::make_shared<const SPolygon>(SPolygon::try_new({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}).value());
}

// 100 items on a 20 x 5 grid of cells 4 wide in a strip 80 x 20; the cell at column 10,
// row 2 is left empty.
struct StripScene {
  CDEngine engine;
  SPolygon colliding;  // on top of the item of the cell below the empty one
  SPolygon free;       // in the empty cell, its box overlapping its neighbours' boxes
};

StripScene make_scene() {
  std::mt19937 rng(1);
  CDEngine engine(Rect{0, 0, 80, 20}, {new_hazard(HazardEntity::Exterior{}, rect(0, 0, 80, 20))}, item_config());
  std::uint64_t id = 0;
  for (int row = 0; row < 5; ++row)
    for (int col = 0; col < 20; ++col) {
      const int n = std::uniform_int_distribution<int>(8, 30)(rng);
      SPolygon s = placed(star(rng, n, 1.9f), 4.0f * col + 2, 4.0f * row + 2,
                          std::uniform_real_distribution<float>(0, 6.28f)(rng));
      if (row == 2 && col == 10) continue;
      HazardEntity::PlacedItem e;
      e.id = id++;
      e.pk = PlacedItemKey{static_cast<std::uint32_t>(id), 1};
      engine.register_hazard(new_hazard(e, std::make_shared<const SPolygon>(std::move(s))));
    }
  const SPolygon q = star(rng, 30, 2.0f);
  // The free placement: the spot in the empty cell whose box meets the most neighbours' boxes
  // without the shape touching any of them.
  SPolygon best_free = placed(q, 42.0f, 10.0f, 0.0f);
  std::size_t best_candidates = 0;
  for (float dx = -1.0f; dx <= 1.0f; dx += 0.1f)
    for (float dy = -1.0f; dy <= 1.0f; dy += 0.1f) {
      SPolygon s = placed(q, 42.0f + dx, 10.0f + dy, 0.0f);
      if (engine.detect_poly_collision(s, HazardFilter{})) continue;
      std::size_t n = 0;
      engine.hazard_index().query(s.bbox, [&](HazardKey) { return ++n, false; });
      if (n > best_candidates) best_candidates = n, best_free = std::move(s);
    }
  StripScene sc{std::move(engine), placed(q, 43.0f, 6.5f, 0.3f), std::move(best_free)};
  return sc;
}

const StripScene& scene() {
  static const StripScene s = make_scene();
  return s;
}

std::span<const Circle> ff_poles(const SPolygon& s) { return s.surrogate->ff_poles(); }

// The separation evaluator's query: fail-fast poles (optional), then the exact polygon test.
void collect(benchmark::State& state, const SPolygon& shape) {
  const CDEngine& e = scene().engine;
  const bool poles = state.range(0) != 0;
  HazardCollector c(e.hazards().slot_count());
  for (auto _ : state) {
    c.clear();
    if (poles) e.collect_surrogate_collisions(ff_poles(shape), c);
    e.collect_poly_collisions(shape, c);
    benchmark::DoNotOptimize(c.size());
  }
  state.counters["hazards"] = static_cast<double>(c.size());
  std::size_t candidates = 0;
  e.hazard_index().query(shape.bbox, [&](HazardKey) { return ++candidates, false; });
  state.counters["candidates"] = static_cast<double>(candidates);
}

// The constructive evaluator's query: stops at the first collision.
void detect(benchmark::State& state, const SPolygon& shape) {
  const CDEngine& e = scene().engine;
  const bool poles = state.range(0) != 0;
  const HazardFilter none;
  bool hit = false;
  for (auto _ : state) {
    hit = poles && e.detect_surrogate_collision(ff_poles(shape), none);
    hit = hit || e.detect_poly_collision(shape, none);
    benchmark::DoNotOptimize(hit);
  }
  state.counters["collides"] = hit;
}

void BM_CollectColliding(benchmark::State& s) { collect(s, scene().colliding); }
void BM_CollectFree(benchmark::State& s) { collect(s, scene().free); }
void BM_DetectColliding(benchmark::State& s) { detect(s, scene().colliding); }
void BM_DetectFree(benchmark::State& s) { detect(s, scene().free); }
BENCHMARK(BM_CollectColliding)->ArgName("poles")->Arg(0)->Arg(1);
BENCHMARK(BM_CollectFree)->ArgName("poles")->Arg(0)->Arg(1);
BENCHMARK(BM_DetectColliding)->ArgName("poles")->Arg(0)->Arg(1);
BENCHMARK(BM_DetectFree)->ArgName("poles")->Arg(0)->Arg(1);

// 1,000 boxes of size up to 4 spread over a 400 x 40 strip, queried with boxes of size 4.
struct IndexScene {
  HazardIndex index;
  std::vector<Rect> queries;
  std::vector<Circle> circles;
};

const IndexScene& index_scene() {
  static const IndexScene s = [] {
    IndexScene sc;
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> ux(0, 400), uy(0, 40), us(0.5f, 4);
    for (std::uint32_t i = 1; i <= 1000; ++i) {
      const float x = ux(rng), y = uy(rng);
      sc.index.insert(HazardKey{i, 1}, Rect{x, y, x + us(rng), y + us(rng)});
    }
    for (int i = 0; i < 256; ++i) {
      const float x = ux(rng), y = uy(rng);
      sc.queries.push_back(Rect{x, y, x + 4, y + 4});
      // Three poles of one shape: close together.
      sc.circles.push_back(Circle{{x + 2, y + 2}, 1.5f});
      sc.circles.push_back(Circle{{x + 1, y + 2.5f}, 0.8f});
      sc.circles.push_back(Circle{{x + 3, y + 1.5f}, 0.6f});
    }
    return sc;
  }();
  return s;
}

void BM_IndexQuery(benchmark::State& state) {
  const IndexScene& sc = index_scene();
  std::size_t i = 0, hits = 0;
  for (auto _ : state) {
    sc.index.query(sc.queries[i++ & 255], [&](HazardKey) {
      ++hits;
      return false;
    });
  }
  benchmark::DoNotOptimize(hits);
  state.counters["hits/query"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_IndexQuery);

void BM_IndexQueryCircles(benchmark::State& state) {
  const IndexScene& sc = index_scene();
  std::size_t i = 0, hits = 0;
  for (auto _ : state) {
    const std::span<const Circle> three(sc.circles.data() + 3 * (i++ & 255), 3);
    sc.index.query_circles(three, [&](std::size_t, HazardKey) {
      ++hits;
      return false;
    });
  }
  benchmark::DoNotOptimize(hits);
  state.counters["hits/query"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_IndexQueryCircles);

}  // namespace
