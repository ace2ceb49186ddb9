#pragma once
// A candidate placement of one item together with its evaluation.
#include <string>
#include <utility>

#include "beltra/geometry/d_transformation.hpp"
#include "orvik/eval/sample_eval.hpp"

namespace orvik {

using Sample = std::pair<beltra::DTransformation, SampleEval>;

// "(DTransformation { .. }, Clear { loss: 0.0 })".
std::string sample_debug(const Sample& sample);

}  // namespace orvik
