#pragma once
// A point (or vector) in the plane, 32-bit float coordinates.
#include <cmath>
#include <string>

namespace beltra {

struct Point {
  float x = 0.0f;
  float y = 0.0f;

  // Exact equality of both coordinates.
  friend bool operator==(Point, Point) = default;

  // "Point(1.0, -2.5)" with debug floats.
  std::string debug() const;
};

inline Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Point operator*(Point a, float s) { return {a.x * s, a.y * s}; }
inline float dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
inline float cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
inline float sq_distance(Point a, Point b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return dx * dx + dy * dy;
}
inline float distance(Point a, Point b) { return std::sqrt(sq_distance(a, b)); }

}  // namespace beltra
