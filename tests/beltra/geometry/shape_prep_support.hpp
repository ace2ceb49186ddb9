#pragma once
// Helpers shared by the shape preparation tests: polygon construction, log capture and an
// area-based containment check.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <polyclipping/clipper.hpp>
#include <random>
#include <string>
#include <vector>

#include "beltra/geometry/primitives/simple_polygon.hpp"
#include "beltra/log/log.hpp"

namespace shape_prep_test {

inline beltra::SPolygon polygon(std::vector<beltra::Point> points) {
  auto result = beltra::SPolygon::try_new(std::move(points));
  if (!result.ok()) ADD_FAILURE() << "invalid test polygon: " << result.error().message();
  return std::move(result).value();
}

struct LogLine {
  beltra::log::Level level;
  std::string target;
  std::string message;
};

// Captures every line up to `max` while alive.
class LogCapture {
 public:
  explicit LogCapture(beltra::log::Level max = beltra::log::Level::Debug)
      : previous_(beltra::log::max_level()) {
    beltra::log::set_max_level(max);
    beltra::log::set_sink([this](beltra::log::Level l, std::string_view t, std::string_view m) {
      lines_.push_back({l, std::string(t), std::string(m)});
    });
  }
  ~LogCapture() {
    beltra::log::set_sink({});
    beltra::log::set_max_level(previous_);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> messages(beltra::log::Level level) const {
    std::vector<std::string> out;
    for (const LogLine& l : lines_)
      if (l.level == level) out.push_back(l.message);
    return out;
  }
  const std::vector<LogLine>& lines() const { return lines_; }

 private:
  beltra::log::Level previous_;
  std::vector<LogLine> lines_;
};

// Area of `inner` that lies outside `outer`, computed on a fine integer grid.
inline double area_outside(const beltra::SPolygon& inner, const beltra::SPolygon& outer) {
  float reach = 0.0f;
  for (const auto* poly : {&inner, &outer})
    for (const beltra::Point& p : poly->vertices)
      reach = std::max({reach, std::fabs(p.x), std::fabs(p.y)});
  int exponent = 0;
  std::frexp(static_cast<double>(reach), &exponent);
  const double scale = std::ldexp(1.0, 40 - exponent);
  auto path = [&](const beltra::SPolygon& poly) {
    ClipperLib::Path out;
    for (const beltra::Point& p : poly.vertices)
      out.push_back({static_cast<ClipperLib::cInt>(std::llround(p.x * scale)),
                     static_cast<ClipperLib::cInt>(std::llround(p.y * scale))});
    return out;
  };
  ClipperLib::Clipper clipper;
  clipper.AddPath(path(inner), ClipperLib::ptSubject, true);
  clipper.AddPath(path(outer), ClipperLib::ptClip, true);
  ClipperLib::Paths rest;
  clipper.Execute(ClipperLib::ctDifference, rest, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  double area = 0.0;
  for (const auto& r : rest) area += ClipperLib::Area(r);
  return std::fabs(area) / (scale * scale);
}

// The bit patterns of the points' coordinates, for comparisons that must hold bit for bit.
inline std::vector<std::uint64_t> bits(const std::vector<beltra::Point>& points) {
  std::vector<std::uint64_t> out;
  for (const beltra::Point& q : points)
    out.push_back(std::uint64_t{std::bit_cast<std::uint32_t>(q.x)} << 32 |
                  std::bit_cast<std::uint32_t>(q.y));
  return out;
}

// Star-shaped polygon about `center` with n corners at random angles and radii in
// [0.2, 1] x radius: always simple, often with deep narrow pockets.
inline std::vector<beltra::Point> random_star(std::mt19937& rng, std::size_t n,
                                              beltra::Point center, float radius) {
  std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
  std::uniform_real_distribution<float> fraction(0.2f, 1.0f);
  std::vector<float> angles(n);
  for (float& a : angles) a = angle(rng);
  std::sort(angles.begin(), angles.end());
  std::vector<beltra::Point> points;
  for (float a : angles) {
    const float r = radius * fraction(rng);
    points.push_back({center.x + r * std::cos(a), center.y + r * std::sin(a)});
  }
  return points;
}

}  // namespace shape_prep_test
