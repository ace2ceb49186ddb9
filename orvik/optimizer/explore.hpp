#pragma once
// The exploration phase: separate at the current width, shrink the strip by 0.1 % after every
// success, and after every failure disrupt a solution drawn from the pool of failed attempts
// (the least-overlapping ones preferred) by swapping two large items.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "beltra/entities/layout.hpp"
#include "beltra/probs/spp/entities/solution.hpp"
#include "orvik/cli/ctrlc_terminator.hpp"
#include "orvik/optimizer/separator.hpp"
#include "orvik/optimizer/solution_listener.hpp"
#include "orvik/util/xoshiro.hpp"

namespace orvik {

// Runs until the terminator stops it, the strip-width lower bound is reached, a resize fails or,
// when `max_consecutive_failed_attempts` is set, that many separations in a row at one width
// failed. Returns the feasible solutions found, narrowest last; never empty (the first entry is
// the initial solution, replaced by the first feasible one when the initial one overlaps).
std::vector<beltra::Solution> explore(Separator& separator, SolutionListener& listener,
                                      const Terminator& terminator,
                                      std::optional<std::uint64_t> max_consecutive_failed_attempts);

// The index of the entry to disrupt in a pool of `pool_size` (> 0) failed solutions sorted by
// ascending loss: pool_size x min(|0.25 x a standard normal draw|, 0.999), truncated. About two
// thirds of the draws fall in the first quarter of the pool.
std::size_t draw_pool_index(std::size_t pool_size, Xoshiro256pp& rng);

// Swaps two large items of the separator's problem (each takes the other's position and an
// allowed rotation) and drags the items lying inside each item's new place over to its old one.
void disrupt(Separator& separator);

// The keys of the placed items other than `key` that collide with it and whose pole of
// inaccessibility's centre lies inside its shape, in the collector's order.
std::vector<beltra::PlacedItemKey> colliding_items_centred_inside(const beltra::Layout& layout,
                                                                  beltra::PlacedItemKey key);

}  // namespace orvik
