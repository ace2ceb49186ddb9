#include "orvik/eval/collision_loss.hpp"

#include <algorithm>
#include <cmath>

#include "beltra/util/invariant.hpp"

namespace orvik {

namespace {

constexpr float k_pi = 3.1415927f;

const beltra::SPSurrogate& surrogate_of(const beltra::SPolygon& shape) {
  BELTRA_INVARIANT(shape.surrogate.has_value(), "surrogate not generated");
  return *shape.surrogate;
}

// max/min that take the first operand when the second is NaN.
inline float max_keep_first(float a, float b) { return b > a ? b : a; }
inline float min_keep_first(float a, float b) { return b < a ? b : a; }

}  // namespace

float pair_overlap_proxy(const beltra::SPolygon& a, const beltra::SPolygon& b) {
  const beltra::SPSurrogate& sa = surrogate_of(a);
  const beltra::SPSurrogate& sb = surrogate_of(b);
  const float eps = 0.01f * max_keep_first(a.diameter, b.diameter);
  const float eps2 = eps * eps;
  const float two_eps = 2.0f * eps;

  float s = 0.0f;
  for (const beltra::Circle& p : sa.poles) {
    for (const beltra::Circle& q : sb.poles) {
      const float dx = p.center.x - q.center.x;
      const float dy = p.center.y - q.center.y;
      const float d = std::sqrt(dx * dx + dy * dy);
      const float pd = p.radius + q.radius - d;
      // Shallow and non-overlapping pole pairs still contribute a small positive tail.
      const float f = pd >= eps ? pd : eps2 / (two_eps - pd);
      s += std::min(p.radius, q.radius) * f;
    }
  }
  const float total = eps2 + s * k_pi;
  return std::sqrt(total) * std::sqrt(std::sqrt(sa.convex_hull_area) * std::sqrt(sb.convex_hull_area));
}

float container_overlap_proxy(const beltra::SPolygon& a, const beltra::Rect& r) {
  const beltra::SPSurrogate& sa = surrogate_of(a);
  const beltra::Rect& b = a.bbox;
  const float area = (b.x_max - b.x_min) * (b.y_max - b.y_min);
  const float lo_x = max_keep_first(b.x_min, r.x_min);
  const float lo_y = max_keep_first(b.y_min, r.y_min);
  const float hi_x = min_keep_first(b.x_max, r.x_max);
  const float hi_y = min_keep_first(b.y_max, r.y_max);

  float k;
  if (lo_x < hi_x && lo_y < hi_y) {
    // The part of the box outside the container plus a small share of the whole box.
    k = area * 1e-4f + (area - (hi_x - lo_x) * (hi_y - lo_y));
  } else {
    const auto centre = [](float lo, float hi) {
      return static_cast<float>((static_cast<double>(lo) + static_cast<double>(hi)) * 0.5);
    };
    const float dx = centre(b.x_min, b.x_max) - centre(r.x_min, r.x_max);
    const float dy = centre(b.y_min, b.y_max) - centre(r.y_min, r.y_max);
    k = std::sqrt(dx * dx + dy * dy) + area;
  }
  const float sk = std::sqrt(k);
  return (sk + sk) * std::sqrt(std::sqrt(sa.convex_hull_area) * std::sqrt(sa.convex_hull_area));
}

}  // namespace orvik
