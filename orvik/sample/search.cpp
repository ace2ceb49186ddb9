/*
 * Searches a placement for one item in stages that narrow from random sampling to fine descent.
 * The sampling stages and the coarse descents report into one shared list of best samples, whose
 * bound is passed to the evaluator during sampling. The fine descent starts from the best entry of
 * that list, and its result is returned directly.
 */
#include "orvik/sample/search.hpp"

#include <cmath>
#include <vector>

#include "beltra/log/log.hpp"
#include "orvik/sample/best_samples.hpp"
#include "orvik/sample/coord_descent.hpp"
#include "orvik/sample/uniform_sampler.hpp"

namespace orvik {

namespace {

constexpr const char* k_target = "orvik::sample::search";

void sample_stage(const std::optional<UniformBBoxSampler>& sampler, std::uint64_t n, SampleEvaluator& evaluator,
                  BestSamples& best, Xoshiro256pp& rng) {
  if (!sampler) return;
  for (std::uint64_t k = 0; k < n; ++k) {
    const beltra::DTransformation dt = sampler->sample(rng);
    // The bound is read anew for every sample because each report can tighten it; it is Invalid
    // until the list is full.
    const SampleEval e = evaluator.evaluate_sample(dt, best.upper_bound());
    best.report(dt, e);
  }
}

}  // namespace

std::optional<Sample> search_placement(const beltra::Layout& layout, const beltra::Item& item,
                                       std::optional<beltra::PlacedItemKey> current, SampleEvaluator& evaluator,
                                       const SampleConfig& config, Xoshiro256pp& rng) {
  const beltra::Rect& item_box = item.shape->bbox;
  // fmin: a NaN height takes the width.
  const float m = std::fmin(item_box.x_max - item_box.x_min, item_box.y_max - item_box.y_min);
  // Samples count as similar within 5% of the item's shorter side: 10 units for a side of 200.
  BestSamples best(config.n_coord_descents, 0.05f * m);
  const beltra::Rect container_box = layout.container().outer->bbox;

  if (current) {
    const beltra::PlacedItem& placed = layout.placed_item(*current);
    const SampleEval e0 = evaluator.evaluate_sample(placed.d_transf, SampleEval::invalid());
    LOG_DEBUG(k_target, "[S] Starting from: {}", sample_debug(Sample{placed.d_transf, e0}));
    best.report(placed.d_transf, e0);

    sample_stage(UniformBBoxSampler::create(placed.shape->bbox, item, container_box), config.n_focussed_samples,
                 evaluator, best, rng);
  }
  sample_stage(UniformBBoxSampler::create(container_box, item, container_box), config.n_container_samples,
               evaluator, best, rng);

  const bool wiggle = item.allowed_rotations.is_continuous();
  const CDConfig coarse{0.25f * m, 0.02f * m, 0.08726646f, 0.017453292f, wiggle};
  // A copy, because the reports in the loop insert into and erase from the list being walked.
  const std::vector<Sample> starts = best.samples();
  for (const Sample& start : starts) {
    const Sample refined = refine_coord_desc(start, evaluator, coarse, rng);
    best.report(refined.first, refined.second);
  }

  std::optional<Sample> result;
  if (const auto top = best.best()) {
    // The fine steps start at half the coarse limits: 0.01 against 0.02 of the shorter side, and
    // half a degree against one degree.
    const CDConfig fine{0.01f * m, 0.001f * m, 0.008726646f, 0.0008726646f, wiggle};
    result = refine_coord_desc(*top, evaluator, fine, rng);
  }
  LOG_DEBUG(k_target, "[S] {} samples evaluated, final: {}", evaluator.n_evals(),
            result ? "Some(" + sample_debug(*result) + ")" : std::string("None"));
  return result;
}

}  // namespace orvik
