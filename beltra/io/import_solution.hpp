#pragma once
// Warm start: the solution of a solution document placed into a freshly built problem.
#include "beltra/io/ext_records.hpp"
#include "beltra/probs/spp/entities/problem.hpp"
#include "beltra/probs/spp/entities/solution.hpp"
#include "beltra/util/error.hpp"

namespace beltra {

// Sets the problem's strip to the solution's width and places every listed item at the pose
// the file gives (converted to the centred prepared shape), then saves. The problem must hold
// an empty layout. Placements are taken as they are: overlaps or items outside the strip are
// left for the optimisation to resolve. On error the problem is left as it was.
Result<Solution> import_solution(const ExtSPSolution& ext, Problem& problem);

}  // namespace beltra
