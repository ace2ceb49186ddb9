#pragma once
// Separation evaluator: prices a placement of a moving item by the weighted overlap loss it
// would cause, with the collision tracker's weights, and stops as soon as the placement is
// certainly worse than the bound it was given. A placement whose box collapses in float (a
// sliver turned almost parallel to an axis) is Invalid whatever the bound.
#include <cstddef>
#include <cstdint>

#include "beltra/collision_detection/hazards/collector.hpp"
#include "beltra/entities/item.hpp"
#include "beltra/entities/layout.hpp"
#include "beltra/geometry/primitives/simple_polygon.hpp"
#include "orvik/eval/sample_evaluator.hpp"
#include "orvik/quantify/tracker.hpp"

namespace orvik {

// The accumulating collector of the separation evaluator's queries: wraps the hazard collector,
// adds the weighted loss of every inserted hazard to `total` and asks the query to stop once the
// total exceeds `upper_bound` (or a single loss no longer fits under it).
class WeightedLossCollector {
 public:
  // `shape` is the evaluator's shape buffer: the sample's transformed shape.
  WeightedLossCollector(beltra::HazardCollector& collector, const beltra::SPolygon& shape,
                        const beltra::Layout& layout, const CollisionTracker& tracker, beltra::PlacedItemKey pk);

  void reset(float bound) {
    total = 0.0f;
    upper_bound = bound;
    stop_ = false;
  }

  bool contains(beltra::HazardKey key) const { return collector_.contains(key); }
  void insert(beltra::HazardKey key, const beltra::HazardEntity& entity);
  bool should_stop() const { return stop_; }

  const beltra::Layout& layout;
  const CollisionTracker& tracker;
  beltra::PlacedItemKey pk;
  float total = 0.0f;
  float upper_bound = 0.0f;

 private:
  beltra::HazardCollector& collector_;
  const beltra::SPolygon& shape_;
  std::size_t idx_;  // tracker index of pk
  beltra::Rect container_box_;
  bool stop_ = false;
};

class SepEvaluator final : public SampleEvaluator {
 public:
  // For the item placed under `pk` in `layout`, priced with `tracker`'s weights.
  SepEvaluator(const beltra::Layout& layout, const CollisionTracker& tracker, beltra::PlacedItemKey pk);
  SepEvaluator(const SepEvaluator&) = delete;
  SepEvaluator& operator=(const SepEvaluator&) = delete;

  SampleEval evaluate_sample(const beltra::DTransformation& dt, SampleEval upper_bound) override;
  std::uint64_t n_evals() const override { return n_evals_; }

 private:
  beltra::HazardCollector collector_;
  beltra::SPolygon shape_buffer_;
  beltra::HazardKey own_key_;
  beltra::HazardEntity own_entity_;
  const beltra::Layout& layout_;
  const beltra::Item& item_;
  WeightedLossCollector loss_collector_;  // refers to collector_ and shape_buffer_
  std::uint64_t n_evals_ = 0;
};

}  // namespace orvik
