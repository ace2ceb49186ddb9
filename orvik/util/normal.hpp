#pragma once
// Standard normal variates drawn from a run generator.
#include "orvik/util/xoshiro.hpp"

namespace orvik {

// One standard normal variate (mean 0, standard deviation 1) by the ziggurat method with 256
// layers. Usually costs a single generator output.
double standard_normal(Xoshiro256pp& rng);

}  // namespace orvik
