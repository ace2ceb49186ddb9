#pragma once
// Constructive initial placement: every demanded copy, biggest items first, at the free place
// furthest left (then lowest) that the placement search finds; the strip widens by 20 % when an
// item finds no place and is cut to the width the items need at the end.
#include <chrono>
#include <cstdint>
#include <string>

#include "beltra/probs/spp/entities/instance.hpp"
#include "beltra/probs/spp/entities/problem.hpp"
#include "beltra/util/error.hpp"
#include "orvik/sample/search.hpp"
#include "orvik/util/xoshiro.hpp"

namespace orvik {

// No strip the widening may reach holds the item.
struct ConstructionError {
  std::uint64_t external_id;  // the item's id in the JSON file

  // "could not construct an initial placement for item {}"
  std::string message() const;
  // "ConstructionError { external_id: 7 }"
  std::string debug() const;
  beltra::Error to_error() const { return beltra::Error(message()); }
};

class LBFBuilder {
 public:
  // The builder, or the error of building the problem from the instance.
  static beltra::Result<LBFBuilder> create(beltra::Instance instance, Xoshiro256pp rng);
  // A builder whose construction places only the copies still missing from `problem`'s layout,
  // around the items already there (a warm start that places fewer copies than the demand).
  static LBFBuilder completing(beltra::Problem problem, Xoshiro256pp rng);

  // Places every demanded copy and cuts the strip; the builder with the initial layout in its
  // problem, or the construction's error.
  beltra::Result<LBFBuilder> construct() &&;

  const beltra::Instance& instance() const { return instance_; }
  const beltra::Problem& problem() const { return problem_; }
  beltra::Problem& problem() { return problem_; }
  Xoshiro256pp& rng() { return rng_; }
  const SampleConfig& sample_config() const { return sample_config_; }

 private:
  LBFBuilder(beltra::Instance instance, beltra::Problem problem, Xoshiro256pp rng)
      : instance_(std::move(instance)), problem_(std::move(problem)), rng_(rng) {}

  // Item indices in placing order: by convex-hull area x diameter, larger first, each repeated
  // for its remaining demand.
  std::vector<std::size_t> placement_order() const;

  beltra::Instance instance_;
  beltra::Problem problem_;
  Xoshiro256pp rng_;
  SampleConfig sample_config_{1000, 0, 3};
};

// A duration in the largest of s, ms, µs, ns in which it is at least 1, with the fraction digits
// needed: "1.5ms", "2s", "730ns".
std::string format_elapsed(std::chrono::nanoseconds d);

}  // namespace orvik
