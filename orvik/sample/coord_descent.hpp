#pragma once
// Coordinate descent: a local search over one placement that tries a step forwards and
// backwards along one axis at a time and adapts its step sizes multiplicatively.
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "beltra/geometry/d_transformation.hpp"
#include "orvik/eval/sample_eval.hpp"
#include "orvik/eval/sample_evaluator.hpp"
#include "orvik/sample/sample.hpp"
#include "orvik/util/xoshiro.hpp"

namespace orvik {

struct CDConfig {
  float t_step_init;   // first translation step
  float t_step_limit;  // translation steps below this count as converged
  float r_step_init;   // first rotation step (radians)
  float r_step_limit;  // rotation steps below this count as converged (radians)
  bool wiggle;         // rotation steps are tried (continuously rotatable items)
};

enum class CDAxis { Horizontal, Vertical, ForwardDiag, BackwardDiag, Wiggle };

// A random axis: one of the four translation axes, or with `wiggle` also Wiggle (probability 1/3).
CDAxis random_cd_axis(bool wiggle, Xoshiro256pp& rng);

struct CoordinateDescent {
  beltra::DTransformation pos;
  SampleEval eval;
  CDAxis axis;
  std::pair<float, float> t_steps;  // (x step, y step)
  float r_step;
  float t_step_limit;
  float r_step_limit;
  bool wiggle;

  // None when converged; otherwise the two candidates along the current axis.
  std::optional<std::array<beltra::DTransformation, 2>> ask() const;
  // Takes the chosen candidate when it is not worse, rescales the step of the axis just used
  // (x1.1 on improvement, x0.5 otherwise) and draws a new axis after a failure.
  void tell(const beltra::DTransformation& candidate, SampleEval candidate_eval, Xoshiro256pp& rng);

  // "CoordinateDescent { pos: .., eval: .., axis: .., t_steps: .., r_step: .., ... }"
  std::string debug() const;
};

// Runs the descent from `start` until it converges and returns the final placement.
Sample refine_coord_desc(const Sample& start, SampleEvaluator& evaluator, const CDConfig& config,
                         Xoshiro256pp& rng);

}  // namespace orvik
