#include "orvik/sample/best_samples.hpp"

#include <algorithm>
#include <cmath>

namespace orvik {

namespace {
constexpr float k_two_pi = 6.2831855f;
constexpr float k_one_degree = 0.017453292f;
}  // namespace

bool BestSamples::similar(const beltra::DTransformation& a, const beltra::DTransformation& b) const {
  return std::fabs(a.translation.first - b.translation.first) < unique_thresh_ &&
         std::fabs(a.translation.second - b.translation.second) < unique_thresh_ &&
         std::fabs(std::fmod(a.rotation, k_two_pi) - std::fmod(b.rotation, k_two_pi)) < k_one_degree;
}

void BestSamples::report(const beltra::DTransformation& dt, SampleEval eval) {
  if (eval.is_invalid() || capacity_ == 0) return;
  const bool full = samples_.size() >= capacity_;
  if (full && !(eval < samples_.back().second)) return;

  bool any_similar = false;
  for (const Sample& s : samples_) {
    if (!similar(s.first, dt)) continue;
    if (s.second <= eval) return;  // a similar kept sample is at least as good
    any_similar = true;
  }
  if (any_similar) {
    std::erase_if(samples_, [&](const Sample& s) { return similar(s.first, dt); });
  } else if (full && !samples_.empty()) {
    samples_.pop_back();
  }
  // The list is sorted: inserting after every entry that is not worse is the stable sort of
  // the appended sample, without the sort's buffer.
  const auto pos = std::find_if(samples_.begin(), samples_.end(),
                                [&](const Sample& s) { return eval < s.second; });
  samples_.insert(pos, Sample{dt, eval});
}

SampleEval BestSamples::upper_bound() const {
  if (samples_.size() >= capacity_ && !samples_.empty()) return samples_.back().second;
  return SampleEval::invalid();
}

std::optional<Sample> BestSamples::best() const {
  if (samples_.empty()) return std::nullopt;
  return samples_.front();
}

}  // namespace orvik
