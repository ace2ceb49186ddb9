/*
 * Refines one placement by repeatedly asking for two opposite steps along an axis, scoring both
 * and telling the better one back. ask only reads the state; tell alone moves the placement,
 * rescales a step or redraws the axis, so the loop advances only if each ask is followed by a
 * tell. Rounds without improvement halve the step just used, which is what finally brings the
 * steps under their limits and ends the descent.
 */
#include "orvik/sample/coord_descent.hpp"

#include <cmath>

#include <fmt/format.h>

#include "beltra/geometry/float_form.hpp"
#include "beltra/log/log.hpp"
#include "beltra/util/invariant.hpp"

namespace orvik {

namespace {

constexpr const char* k_target = "orvik::sample::coord_descent";

// A NaN step compares false with its limit and so never counts as converged; the checks stop it as
// soon as it enters a coordinate.
beltra::DTransformation candidate(float tx, float ty, float rot) {
  BELTRA_INVARIANT(!std::isnan(rot), "rotation is NaN");
  BELTRA_INVARIANT(!std::isnan(tx), "translation.0 is NaN");
  BELTRA_INVARIANT(!std::isnan(ty), "translation.1 is NaN");
  return beltra::DTransformation{rot, {tx, ty}, false};
}

const char* axis_name(CDAxis axis) {
  switch (axis) {
    case CDAxis::Horizontal: return "Horizontal";
    case CDAxis::Vertical: return "Vertical";
    case CDAxis::ForwardDiag: return "ForwardDiag";
    case CDAxis::BackwardDiag: return "BackwardDiag";
    case CDAxis::Wiggle: return "Wiggle";
  }
  return "?";
}

}  // namespace

CDAxis random_cd_axis(bool wiggle, Xoshiro256pp& rng) {
  // The top two bits give 0 to 3, the values of the four translation axes, so those must stay
  // first in CDAxis.
  if (!wiggle) return static_cast<CDAxis>(rng.next_u64() >> 62);
  const std::uint64_t v = rng.below(6);
  BELTRA_INVARIANT(v < 6, "axis draw out of range: {}", v);
  // Draws 4 and 5 both become Wiggle, 2 out of 6, which leaves each translation axis 1 out of 6.
  return v < 4 ? static_cast<CDAxis>(v) : CDAxis::Wiggle;
}

std::optional<std::array<beltra::DTransformation, 2>> CoordinateDescent::ask() const {
  const auto [sx, sy] = t_steps;
  // Both translation steps must be under the limit, whatever the current axis. Without wiggle the
  // rotation step never shrinks, so testing it would keep the loop running.
  if (sx < t_step_limit && sy < t_step_limit && (r_step < r_step_limit || !wiggle)) return std::nullopt;
  const float tx = pos.translation.first;
  const float ty = pos.translation.second;
  const float rot = pos.rotation;
  switch (axis) {
    case CDAxis::Horizontal: return std::array{candidate(tx + sx, ty, rot), candidate(tx - sx, ty, rot)};
    case CDAxis::Vertical: return std::array{candidate(tx, ty + sy, rot), candidate(tx, ty - sy, rot)};
    case CDAxis::ForwardDiag:
      return std::array{candidate(tx + sx, ty + sy, rot), candidate(tx - sx, ty - sy, rot)};
    case CDAxis::BackwardDiag:
      return std::array{candidate(tx - sx, ty + sy, rot), candidate(tx + sx, ty - sy, rot)};
    case CDAxis::Wiggle: return std::array{candidate(tx, ty, rot + r_step), candidate(tx, ty, rot - r_step)};
  }
  beltra::invariant_failure("invalid coordinate descent axis");
}

void CoordinateDescent::tell(const beltra::DTransformation& c, SampleEval e, Xoshiro256pp& rng) {
  bool improved = false;
  if (e.is_invalid()) {
    // Among invalid placements the descent keeps wandering.
    if (eval.is_invalid()) pos = c;
  } else {
    // An equal evaluation moves the placement but does not count as an improvement, so the step
    // still halves and a plateau cannot keep the descent going forever.
    const auto order = e <=> eval;
    if (order == std::weak_ordering::less) {
      pos = c;
      eval = e;
      improved = true;
    } else if (order == std::weak_ordering::equivalent) {
      pos = c;  // sideways move
      eval = e;
    }
  }

  // One failure outweighs several successes: a step of 1.0 grows to 1.1 and then drops to 0.55.
  const float factor = improved ? 1.1f : 0.5f;
  switch (axis) {
    case CDAxis::Horizontal: t_steps.first *= factor; break;
    case CDAxis::Vertical: t_steps.second *= factor; break;
    case CDAxis::ForwardDiag:
    case CDAxis::BackwardDiag: {
      // A diagonal move uses both steps, so each takes the square root and their product changes
      // by the factor: 0.5 scales each by about 0.707.
      const float f = std::sqrt(factor);
      t_steps.first *= f;
      t_steps.second *= f;
      break;
    }
    case CDAxis::Wiggle: r_step *= factor; break;
  }
  // After an improvement the axis stays, and the next round tries it again with the longer step.
  if (!improved) axis = random_cd_axis(wiggle, rng);
}

std::string CoordinateDescent::debug() const {
  return fmt::format(
      "CoordinateDescent {{ pos: {}, eval: {}, axis: {}, t_steps: ({}, {}), r_step: {}, t_step_limit: {}, "
      "r_step_limit: {}, wiggle: {} }}",
      pos.debug(), eval.debug(), axis_name(axis), beltra::debug_float(t_steps.first),
      beltra::debug_float(t_steps.second), beltra::debug_float(r_step), beltra::debug_float(t_step_limit),
      beltra::debug_float(r_step_limit), wiggle);
}

// A valid start never comes back with a worse evaluation, because tell accepts only better or
// equal ones. An invalid start may end at another placement that is still invalid.
Sample refine_coord_desc(const Sample& start, SampleEvaluator& evaluator, const CDConfig& config, Xoshiro256pp& rng) {
  const std::uint64_t n_evals_start = evaluator.n_evals();
  CoordinateDescent cd{start.first,
                       start.second,
                       random_cd_axis(config.wiggle, rng),
                       {config.t_step_init, config.t_step_init},
                       config.r_step_init,
                       config.t_step_limit,
                       config.r_step_limit,
                       config.wiggle};
  while (const auto candidates = cd.ask()) {
    // Both candidates get the same cd.eval, since it changes only in tell.
    const SampleEval e0 = evaluator.evaluate_sample((*candidates)[0], cd.eval);
    const SampleEval e1 = evaluator.evaluate_sample((*candidates)[1], cd.eval);
    // Ties and an invalid second candidate go to the first.
    if (!e1.is_invalid() && e1 < e0) {
      cd.tell((*candidates)[1], e1, rng);
    } else {
      cd.tell((*candidates)[0], e0, rng);
    }
    LOG_TRACE(k_target, "CD: {}", cd.debug());
  }
  LOG_TRACE(k_target, "CD: {} evals, {} -> {}, eval: {}", evaluator.n_evals() - n_evals_start,
            start.first.display(), cd.pos.display(), cd.eval.debug());
  return {cd.pos, cd.eval};
}

}  // namespace orvik
