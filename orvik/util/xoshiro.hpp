#pragma once
// The run's pseudo-random generators: xoshiro256++ seeded through SplitMix64.
//
// A generator seeded from a 64-bit value takes the first four SplitMix64 outputs of that value as
// its state words; a child generator is seeded that way from one output of its parent, so every
// stream of a run follows from the master seed.
#include <array>
#include <cstdint>
#include <limits>

namespace orvik {

class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next_u64();

 private:
  std::uint64_t state_;
};

class Xoshiro256pp {
 public:
  using result_type = std::uint64_t;

  // The state must not be all zero (the generator would only produce zeros).
  explicit Xoshiro256pp(const std::array<std::uint64_t, 4>& state);
  static Xoshiro256pp seed_from_u64(std::uint64_t seed);

  // A new generator seeded from one output of this one.
  Xoshiro256pp child();

  std::uint64_t next_u64();

  // (top 23 bits of one output) / 2^23, in [0, 1).
  float next_f32();
  // (top 53 bits of one output) / 2^53, in [0, 1).
  double next_f64();
  // Uniform in [0, n) without bias; n must be positive.
  std::uint64_t below(std::uint64_t n);
  // lo + (hi - lo) x next_f32(): uniform in [lo, hi) for lo < hi.
  float uniform_f32(float lo, float hi);

  const std::array<std::uint64_t, 4>& state() const { return s_; }
  friend bool operator==(const Xoshiro256pp&, const Xoshiro256pp&) = default;

  // UniformRandomBitGenerator, for standard algorithms.
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return std::numeric_limits<result_type>::max(); }
  result_type operator()() { return next_u64(); }

 private:
  std::array<std::uint64_t, 4> s_;
};

}  // namespace orvik
