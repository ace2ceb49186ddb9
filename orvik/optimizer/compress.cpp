/*
 * Narrows a feasible strip in small steps. Each round derives a shrink ratio, from the failures or
 * from the share of the budget used, and passes the resulting width to attempt, which restores the
 * best solution, cuts the strip and runs the separator. A result without loss becomes the base of
 * the next round; a failure leaves the base as it was. The initial solution has to be feasible,
 * because it is returned unchanged when no round succeeds.
 */
#include "orvik/optimizer/compress.hpp"

#include <chrono>
#include <cmath>
#include <optional>

#include "beltra/geometry/float_form.hpp"
#include "beltra/log/log.hpp"
#include "beltra/util/invariant.hpp"
#include "orvik/optimizer/lower_bound.hpp"

namespace orvik {

namespace {

constexpr const char* kTarget = "orvik::optimizer::compress";
constexpr float kMaxShrinkRatio = 0.0005f;
constexpr float kShrinkRatioSpan = 0.00049f;
constexpr float kMinShrinkRatio = 0.00001f;
constexpr float kFailureDecay = 0.9f;

// Back to the best solution, cut the strip at a random line and shrink it to `width`; the
// separated solution when it is feasible.
std::optional<beltra::Solution> attempt(Separator& separator, const beltra::Solution& best, float width,
                                        const Terminator& terminator, SolutionListener& listener) {
  // The strip may still have the width of an earlier attempt, so the best solution's width is set
  // before its placements are restored.
  if (!separator.change_strip_width(best.strip_width(), std::nullopt)) return std::nullopt;
  separator.rollback(best, nullptr);
  const float strip_width = separator.problem().strip_width();
  BELTRA_INVARIANT(strip_width > 0.0f && std::isfinite(strip_width),
                   "strip width must be positive and finite to draw a split, it is {}", strip_width);
  float split = separator.rng().uniform_f32(0.0f, strip_width);
  if (!(split < strip_width)) split = std::nextafter(strip_width, 0.0f);  // rounding of u x width
  if (!separator.change_strip_width(width, split)) return std::nullopt;
  SeparationResult result = separator.separate(terminator, listener);
  if (result.tracker.get_total_loss() == 0.0f) return std::move(result.solution);
  return std::nullopt;
}

}  // namespace

// Halfway through, 0.0005 - 0.5 x 0.00049 gives 0.000255. Past the full budget the value keeps
// falling, which ends the loop in compress.
float shrink_ratio_at_progress(float progress) { return kMaxShrinkRatio + progress * -kShrinkRatioSpan; }

// After 37 failures the ratio is about 0.0000101 and still allowed; the 38th brings it to about
// 0.0000091, below the minimum. A success does not reset the count.
float shrink_ratio_after_failures(std::uint64_t failed) {
  return kMaxShrinkRatio * std::pow(kFailureDecay, static_cast<float>(failed));
}

beltra::Solution compress(Separator& separator, const beltra::Solution& initial, SolutionListener& listener,
                          const Terminator& terminator, bool early_termination, Duration time_limit) {
  const float lower_bound = strip_width_lower_bound(separator.problem());
  beltra::Solution best = initial;
  const auto start = std::chrono::steady_clock::now();
  const std::uint64_t steps_at_start = step_counter.load();
  const float limit_secs = time_limit.as_secs_f32();
  std::uint64_t failed = 0;

  for (;;) {
    const float decayed = shrink_ratio_after_failures(failed);
    if (terminator.should_stop()) break;

    float ratio;
    if (early_termination) {
      ratio = decayed;
    } else {
      float progress;
      const std::optional<std::uint64_t> budget = step_budget_from_env(time_limit);
      if (budget && *budget > 0) {
        // The counter may have started before this phase, hence the subtraction. A zero budget
        // would divide by zero and uses the clock instead.
        progress = static_cast<float>(step_counter.load() - steps_at_start) / static_cast<float>(*budget);
      } else {
        const float elapsed = std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
        progress = elapsed / limit_secs;
      }
      ratio = shrink_ratio_at_progress(progress);
    }
    // Negated so that a NaN ratio, such as from 0/0 with a zero time limit, also ends the loop.
    if (!(ratio >= kMinShrinkRatio)) break;

    const float new_width = (1.0f - ratio) * best.strip_width();
    if (lower_bound > new_width || new_width >= best.strip_width()) {
      LOG_INFO(kTarget, "[CMPR] stopping at strip width lower bound: {}", beltra::display_float(lower_bound, 3));
      break;
    }

    if (std::optional<beltra::Solution> found = attempt(separator, best, new_width, terminator, listener)) {
      LOG_INFO(kTarget, "[CMPR] success at {}% ({} | {}%)", beltra::display_float(ratio * 100.0f, 3),
               beltra::display_float(found->strip_width(), 3), beltra::display_float(found->density() * 100.0f, 3));
      listener.report(ReportKind::CmprFeasible, *found);
      best = std::move(*found);
    } else {
      LOG_INFO(kTarget, "[CMPR] failed at {}%", beltra::display_float(ratio * 100.0f, 3));
      failed += 1;
    }
  }

  const float d0 = initial.density();
  const float d1 = best.density();
  LOG_INFO(kTarget, "[CMPR] finished, compressed from {}% to {}% (+{}%)", beltra::display_float(d0 * 100.0f, 3),
           beltra::display_float(d1 * 100.0f, 3), beltra::display_float((d1 - d0) * 100.0f, 3));
  listener.report(ReportKind::Final, best);
  return best;
}

}  // namespace orvik
