#pragma once
// Removal of vertices closer than 1e-5 x diameter to the previous kept vertex.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "beltra/geometry/primitives/point.hpp"

namespace beltra {

struct DuplicateRemovalReport {
  struct Record {
    std::size_t removed_index;  // input index of the dropped vertex
    Point removed_point;
    std::size_t kept_index;  // input index of the vertex it was too close to
    Point kept_point;
    float distance;
  };
  std::vector<Record> removed;  // sorted by removed_index
  float eps = 0.0f;

  // "removed 1 vertex closer than ... to the previous kept vertex: vertex 2 [...] is ... from ...".
  std::string display() const;
};

// Replaces the points by the kept ones, in order, and reports what was dropped.
DuplicateRemovalReport eliminate_near_duplicates(std::vector<Point>& points);

// "[Point(0.0, 0.0), Point(1.0, 0.0)]".
std::string debug_points(std::span<const Point> points);

}  // namespace beltra
