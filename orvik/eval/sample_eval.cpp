/*
 * Orders and prints placement evaluations: the kind decides first and the loss only between two of
 * the same kind, so a clear placement beats a colliding one whatever their losses.
 */
#include "orvik/eval/sample_eval.hpp"

#include <cmath>

#include "beltra/geometry/float_form.hpp"
#include "beltra/geometry/tolerant_compare.hpp"
#include "beltra/util/invariant.hpp"

namespace orvik {

std::weak_ordering operator<=>(const SampleEval& a, const SampleEval& b) {
  if (a.kind_ != b.kind_) return a.kind_ < b.kind_ ? std::weak_ordering::less : std::weak_ordering::greater;
  // Two Invalid values tie before their losses are read, so the NaN check below concerns Clear and
  // Collision alone.
  if (a.kind_ == SampleEval::Kind::Invalid) return std::weak_ordering::equivalent;
  BELTRA_INVARIANT(!std::isnan(a.loss_) && !std::isnan(b.loss_), "sample evaluation loss is NaN");
  switch (beltra::tolerant_compare(a.loss_, b.loss_)) {
    case beltra::FloatOrdering::Less: return std::weak_ordering::less;
    case beltra::FloatOrdering::Greater: return std::weak_ordering::greater;
    default: return std::weak_ordering::equivalent;
  }
}

std::string SampleEval::debug() const {
  switch (kind_) {
    case Kind::Clear: return "Clear { loss: " + beltra::debug_float(loss_) + " }";
    case Kind::Collision: return "Collision { loss: " + beltra::debug_float(loss_) + " }";
    case Kind::Invalid: break;
  }
  return "Invalid";
}

}  // namespace orvik
