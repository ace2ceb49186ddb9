#pragma once
// The one interface through which the placement search and the coordinate descent judge
// candidate placements (separation and construction evaluators).
#include <cstdint>

#include "beltra/geometry/d_transformation.hpp"
#include "orvik/eval/sample_eval.hpp"

namespace orvik {

class SampleEvaluator {
 public:
  virtual ~SampleEvaluator() = default;

  // Evaluates the placement `dt` of the evaluator's item. An evaluator may return Invalid as
  // soon as the sample is certainly worse than `upper_bound`.
  virtual SampleEval evaluate_sample(const beltra::DTransformation& dt, SampleEval upper_bound) = 0;

  // Evaluations made so far.
  virtual std::uint64_t n_evals() const = 0;
};

}  // namespace orvik
