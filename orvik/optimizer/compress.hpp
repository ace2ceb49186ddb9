#pragma once
// The compression phase: from the narrowest feasible solution, ever smaller shrinks of the strip
// at random split lines, each separated; a success becomes the new best solution.
#include <cstdint>

#include "beltra/probs/spp/entities/solution.hpp"
#include "orvik/cli/ctrlc_terminator.hpp"
#include "orvik/optimizer/separator.hpp"
#include "orvik/optimizer/solution_listener.hpp"
#include "orvik/util/duration.hpp"

namespace orvik {

// The shrink ratio at `progress` through the phase (the share of its time limit or step budget
// used so far): 0.0005 at the start, falling linearly by 0.00049 to 0.00001 when it is used up.
float shrink_ratio_at_progress(float progress);

// The shrink ratio with early termination after `failed` failed attempts: 0.0005 x 0.9^failed.
float shrink_ratio_after_failures(std::uint64_t failed);

// The shrink ratio falls from 0.05 % to 0.001 % over the phase's time limit (or its step budget),
// or, with `early_termination`, by a factor 0.9 per failed attempt; the phase ends below 0.001 %,
// at the strip-width lower bound, or when the terminator stops it. Reports every success
// (CmprFeasible) and finally the best solution (Final), which it returns: never wider than
// `initial`, and the initial solution itself when no shrink succeeded.
beltra::Solution compress(Separator& separator, const beltra::Solution& initial, SolutionListener& listener,
                          const Terminator& terminator, bool early_termination, Duration time_limit);

}  // namespace orvik
