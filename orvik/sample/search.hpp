#pragma once
// Placement search: the best placement found for one item in a layout, by the measure of a
// given evaluator, from its current placement, focussed samples around it, samples over the
// whole container, coordinate descents of the best few and a final fine refinement.
#include <cstdint>
#include <optional>

#include "beltra/entities/item.hpp"
#include "beltra/entities/layout.hpp"
#include "orvik/eval/sample_evaluator.hpp"
#include "orvik/sample/sample.hpp"
#include "orvik/util/xoshiro.hpp"

namespace orvik {

struct SampleConfig {
  std::uint64_t n_container_samples;  // uniform samples over the container
  std::uint64_t n_focussed_samples;   // uniform samples around the current placement
  std::uint64_t n_coord_descents;     // best-sample list capacity, hence coordinate descents
};

// `current`: the key of the item's current placement in `layout`, if it has one. None only
// when no sample was kept (never with a current placement and the separation evaluator).
std::optional<Sample> search_placement(const beltra::Layout& layout, const beltra::Item& item,
                                       std::optional<beltra::PlacedItemKey> current,
                                       SampleEvaluator& evaluator, const SampleConfig& config,
                                       Xoshiro256pp& rng);

}  // namespace orvik
