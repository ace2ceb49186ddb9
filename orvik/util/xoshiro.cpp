/*
 * Produces the random bits and derives floats, bounded integers and child streams from them. Every
 * draw goes through Xoshiro256pp::next_u64 and advances s_, so the order and number of calls
 * decide all later values. SplitMix64 serves only to spread a 64-bit seed over the four state
 * words.
 */
#include "orvik/util/xoshiro.hpp"

#include "beltra/util/invariant.hpp"

namespace orvik {

namespace {
// k must be 1 to 63; at 0 the right shift by 64 would be undefined.
constexpr std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

std::uint64_t SplitMix64::next_u64() {
  state_ += 0x9e3779b97f4a7c15ULL;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

Xoshiro256pp::Xoshiro256pp(const std::array<std::uint64_t, 4>& state) : s_(state) {
  BELTRA_INVARIANT((s_[0] | s_[1] | s_[2] | s_[3]) != 0, "xoshiro256++ state must not be all zero");
}

Xoshiro256pp Xoshiro256pp::seed_from_u64(std::uint64_t seed) {
  SplitMix64 sm(seed);
  std::array<std::uint64_t, 4> state{};
  for (auto& word : state) word = sm.next_u64();
  // Four consecutive SplitMix64 outputs are distinct, so at most one is zero.
  return Xoshiro256pp(state);
}

Xoshiro256pp Xoshiro256pp::child() { return seed_from_u64(next_u64()); }

std::uint64_t Xoshiro256pp::next_u64() {
  const std::uint64_t result = rotl(s_[0] + s_[3], 23) + s_[0];
  const std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 45);
  return result;
}

float Xoshiro256pp::next_f32() {
  // 23 bits convert to float exactly, so the largest result is 1 - 2^-23 and never 1.
  return static_cast<float>(next_u64() >> 41) * (1.0f / static_cast<float>(1u << 23));
}

double Xoshiro256pp::next_f64() {
  return static_cast<double>(next_u64() >> 11) * (1.0 / static_cast<double>(1ULL << 53));
}

std::uint64_t Xoshiro256pp::below(std::uint64_t n) {
  BELTRA_INVARIANT(n > 0, "cannot draw from an empty range");
  // Multiply-shift with rejection of the biased low products (Lemire).
  unsigned __int128 m = static_cast<unsigned __int128>(next_u64()) * n;
  auto low = static_cast<std::uint64_t>(m);
  if (low < n) {
    // This is 2^64 mod n, computed in wrapping arithmetic: for n = 10 it is 6, so a low half of 0
    // to 5 is drawn again.
    const std::uint64_t threshold = (0 - n) % n;
    while (low < threshold) {
      m = static_cast<unsigned __int128>(next_u64()) * n;
      low = static_cast<std::uint64_t>(m);
    }
  }
  return static_cast<std::uint64_t>(m >> 64);
}

float Xoshiro256pp::uniform_f32(float lo, float hi) { return lo + (hi - lo) * next_f32(); }

}  // namespace orvik
