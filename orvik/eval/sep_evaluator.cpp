/*
 * Prices one candidate pose of a placed item by the weighted overlap it would cause. Each
 * evaluation transforms the item's shape into a buffer, resets the collectors and runs up to two
 * hazard queries, the surrogate's poles before the full polygon. Both feed the same loss
 * collector, which reads that buffer, so the buffer has to be filled before either query starts.
 */
#include "orvik/eval/sep_evaluator.hpp"

#include <limits>
#include <span>

#include "beltra/geometry/d_transformation.hpp"
#include "beltra/util/invariant.hpp"
#include "orvik/eval/collision_loss.hpp"

namespace orvik {

namespace {

constexpr float k_inf = std::numeric_limits<float>::infinity();

beltra::HazardEntity entity_of(const beltra::Layout& layout, beltra::PlacedItemKey pk) {
  const beltra::PlacedItem& p = layout.placed_item(pk);
  return beltra::HazardEntity(beltra::PlacedItemEntity{p.item->id, pk, p.d_transf});
}

}  // namespace

// The tracker index and the container box are read once here, so they go stale if the item's key
// or the strip width changes.
WeightedLossCollector::WeightedLossCollector(beltra::HazardCollector& collector, const beltra::SPolygon& shape,
                                             const beltra::Layout& layout, const CollisionTracker& tracker,
                                             beltra::PlacedItemKey pk)
    : layout(layout),
      tracker(tracker),
      pk(pk),
      collector_(collector),
      shape_(shape),
      idx_(tracker.index_of(pk)),
      container_box_(layout.container().outer->bbox) {}

// The hazard is recorded before it is priced, so contains() reports it from then on, even when its
// loss stops the query.
void WeightedLossCollector::insert(beltra::HazardKey key, const beltra::HazardEntity& entity) {
  collector_.insert(key, entity);
  if (entity.is_exterior()) {
    const float loss = container_overlap_proxy(shape_, container_box_) * tracker.container_collisions()[idx_].weight;
    total += loss;
    stop_ = total > upper_bound;
    return;
  }
  const beltra::PlacedItemEntity* other = entity.placed_item();
  if (other == nullptr) beltra::invariant_failure("not implemented: unsupported hazard entity");
  const float weight = tracker.pair_collisions().at(idx_, tracker.index_of(other->pk)).weight;
  // With bound 5 and total 3, 2 remains: a loss of 1.5 is added, one of 2.5 stops the query. An
  // infinite bound skips the subtraction, as infinity minus infinity would be NaN and stop it too.
  const float remaining = upper_bound == k_inf ? k_inf : upper_bound - total;
  // Past `remaining` the exact loss does not matter: the sample is rejected either way.
  const float loss = weighted_pair_overlap_proxy(*layout.placed_item(other->pk).shape, shape_, weight, remaining);
  // The loss alone no longer fits under the bound (a NaN comparison counts as such): stop
  // without adding it.
  if (!(remaining >= loss)) {
    stop_ = true;
    return;
  }
  total += loss;
  stop_ = total > upper_bound;
}

SepEvaluator::SepEvaluator(const beltra::Layout& layout, const CollisionTracker& tracker, beltra::PlacedItemKey pk)
    : collector_(layout.placed_items().size() + 2),
      shape_buffer_(*layout.placed_item(pk).item->shape),
      own_entity_(entity_of(layout, pk)),
      layout_(layout),
      item_(*layout.placed_item(pk).item),
      loss_collector_(collector_, shape_buffer_, layout, tracker, pk) {
  const auto key = layout.cde().hazards().find_if([&](const beltra::Hazard& h) { return h.entity == own_entity_; });
  BELTRA_INVARIANT(key.has_value(), "placed item should be registered in the CDE");
  own_key_ = *key;
}

SampleEval SepEvaluator::evaluate_sample(const beltra::DTransformation& dt, SampleEval upper_bound) {
  ++n_evals_;
  // A clear bound becomes 0, so the first positive loss ends the evaluation. An invalid bound
  // becomes infinity, which leaves the sample unrestricted.
  const float bound = upper_bound.is_clear()       ? 0.0f
                      : upper_bound.is_collision() ? upper_bound.loss()
                                                   : k_inf;
  // A placement whose box collapses in float cannot be tested for collisions, nor placed.
  if (!beltra::try_transform_from(shape_buffer_, *item_.shape, beltra::transformation_from_dt(dt))) [[unlikely]]
    return SampleEval::invalid();

  // The own hazard goes in first so that the queries skip it.
  collector_.clear();
  collector_.insert(own_key_, own_entity_);
  loss_collector_.reset(bound);
  const std::size_t n0 = collector_.size();

  const beltra::CDEngine& cde = layout_.cde();
  if (shape_buffer_.surrogate) {
    cde.collect_surrogate_collisions(shape_buffer_.surrogate->ff_poles(), loss_collector_);
    if (loss_collector_.should_stop()) return SampleEval::invalid();
  }
  cde.collect_poly_collisions(shape_buffer_, loss_collector_);
  if (loss_collector_.should_stop()) return SampleEval::invalid();

  // The hazard count decides, not the total: n0 already includes the item's own entry.
  if (collector_.size() == n0) return SampleEval::clear(0.0f);
  return SampleEval::collision(loss_collector_.total);
}

}  // namespace orvik
