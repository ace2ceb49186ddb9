#pragma once
// Constructive evaluator: a placement that collides with anything, or whose box collapses in
// float, is Invalid; a free one is scored by how far left (first) and down (second) it lies.
#include <cstdint>
#include <vector>

#include "beltra/entities/item.hpp"
#include "beltra/entities/layout.hpp"
#include "beltra/geometry/primitives/circle.hpp"
#include "beltra/geometry/primitives/simple_polygon.hpp"
#include "orvik/eval/sample_evaluator.hpp"

namespace orvik {

class LBFEvaluator final : public SampleEvaluator {
 public:
  LBFEvaluator(const beltra::Layout& layout, const beltra::Item& item);

  // The bound is not used.
  SampleEval evaluate_sample(const beltra::DTransformation& dt, SampleEval upper_bound) override;
  std::uint64_t n_evals() const override { return n_evals_; }

 private:
  beltra::SPolygon shape_buffer_;                 // the item's shape, overwritten per sample
  std::vector<beltra::Circle> fail_fast_buffer_;  // the transformed fail-fast poles
  const beltra::Layout& layout_;
  const beltra::Item& item_;
  std::uint64_t n_evals_ = 0;
};

}  // namespace orvik
