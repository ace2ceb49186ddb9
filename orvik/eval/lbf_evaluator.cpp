#include "orvik/eval/lbf_evaluator.hpp"

#include "beltra/geometry/d_transformation.hpp"
#include "beltra/util/invariant.hpp"

namespace orvik {

LBFEvaluator::LBFEvaluator(const beltra::Layout& layout, const beltra::Item& item)
    : shape_buffer_(*item.shape), layout_(layout), item_(item) {
  BELTRA_INVARIANT(item.shape->surrogate.has_value(), "surrogate not generated");
  fail_fast_buffer_.resize(item.shape->surrogate->n_fail_fast_poles);
}

SampleEval LBFEvaluator::evaluate_sample(const beltra::DTransformation& dt, SampleEval) {
  ++n_evals_;
  const beltra::Transformation t = beltra::transformation_from_dt(dt);
  const beltra::SPolygon& shape = *item_.shape;
  static const beltra::HazardFilter no_filter{};

  // Fail-fast poles first: most colliding samples are rejected without the polygon test.
  const auto poles = shape.surrogate->ff_poles();
  for (std::size_t i = 0; i < poles.size(); ++i)
    fail_fast_buffer_[i] = beltra::Circle{t.apply(poles[i].center), poles[i].radius};
  if (layout_.cde().detect_surrogate_collision(fail_fast_buffer_, no_filter)) return SampleEval::invalid();

  // A placement whose box collapses in float cannot be tested for collisions, nor placed.
  if (!beltra::try_transform_from(shape_buffer_, shape, t)) [[unlikely]]
    return SampleEval::invalid();
  if (layout_.cde().detect_poly_collision(shape_buffer_, no_filter)) return SampleEval::invalid();

  // Prefers placements far left first and low second, by where the bulk of the shape lies.
  const beltra::Rect& b = shape_buffer_.bbox;
  const beltra::Point& p = shape_buffer_.pole_of_inaccessibility.center;
  return SampleEval::clear(((b.x_max + p.x) * 10.0f) + (b.y_max + p.y));
}

}  // namespace orvik
