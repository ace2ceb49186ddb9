#pragma once
// A short list of the best distinct samples of one placement search, best first.
#include <cstddef>
#include <optional>
#include <vector>

#include "orvik/sample/sample.hpp"

namespace orvik {

class BestSamples {
 public:
  BestSamples(std::size_t capacity, float unique_thresh)
      : capacity_(capacity), unique_thresh_(unique_thresh) {
    samples_.reserve(capacity + 1);
  }

  // Keeps the sample when it is valid, better than the worst kept one of a full list and not
  // dominated by a similar kept sample; similar worse samples are replaced.
  void report(const beltra::DTransformation& dt, SampleEval eval);

  // The worst kept evaluation when the list is full, otherwise Invalid.
  SampleEval upper_bound() const;

  std::optional<Sample> best() const;

  // Same place: translations closer than the threshold on both axes and rotations (modulo a
  // full turn, sign kept) within one degree.
  bool similar(const beltra::DTransformation& a, const beltra::DTransformation& b) const;

  const std::vector<Sample>& samples() const { return samples_; }
  std::size_t capacity() const { return capacity_; }
  float unique_thresh() const { return unique_thresh_; }

 private:
  std::vector<Sample> samples_;
  std::size_t capacity_;
  float unique_thresh_;
};

}  // namespace orvik
