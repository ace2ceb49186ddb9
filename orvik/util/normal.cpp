#include "orvik/util/normal.hpp"

#include <array>
#include <cmath>

namespace orvik {

namespace {

// Right edge of the base layer and the common area of all 256 layers for f(x) = exp(-x^2 / 2).
constexpr double kR = 3.6541528853610088;
constexpr double kV = 0.00492867323399;
constexpr int kLayers = 256;

double pdf(double x) { return std::exp(-0.5 * x * x); }

struct Tables {
  // x[i] is the right edge of layer i (x[0] the base layer's virtual width including the tail),
  // decreasing to x[256] = 0; f[i] = pdf(x[i]).
  std::array<double, kLayers + 1> x{};
  std::array<double, kLayers + 1> f{};

  Tables() {
    x[0] = kV / pdf(kR);
    x[1] = kR;
    for (int i = 1; i < kLayers - 1; ++i) x[i + 1] = std::sqrt(-2.0 * std::log(kV / x[i] + pdf(x[i])));
    x[kLayers] = 0.0;
    for (int i = 0; i <= kLayers; ++i) f[i] = pdf(x[i]);
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

// Uniform in the open interval (0, 1).
double open01(Xoshiro256pp& rng) {
  return (static_cast<double>(rng.next_u64() >> 12) + 0.5) * (1.0 / static_cast<double>(1ULL << 52));
}

}  // namespace

double standard_normal(Xoshiro256pp& rng) {
  const Tables& t = tables();
  for (;;) {
    const std::uint64_t bits = rng.next_u64();
    const auto i = static_cast<std::size_t>(bits & 0xff);
    // Bits 11..63 give a uniform value in [-1, 1), independent of the layer bits 0..7.
    const double u = 2.0 * (static_cast<double>(bits >> 11) * (1.0 / static_cast<double>(1ULL << 53))) - 1.0;
    const double x = u * t.x[i];
    if (std::abs(x) < t.x[i + 1]) return x;
    if (i == 0) {
      // Tail beyond kR (Marsaglia's method).
      double tx;
      double ty;
      do {
        tx = std::log(open01(rng)) / kR;
        ty = std::log(open01(rng));
      } while (-2.0 * ty < tx * tx);
      return u < 0.0 ? tx - kR : kR - tx;
    }
    if (t.f[i + 1] + (t.f[i] - t.f[i + 1]) * rng.next_f64() < pdf(x)) return x;
  }
}

}  // namespace orvik
