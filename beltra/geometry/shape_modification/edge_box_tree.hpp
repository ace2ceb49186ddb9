#pragma once
// The edges of a polygon whose vertices sit in fixed slots, one edge per slot (the edge leaving
// that slot's vertex), in a complete binary tree of bounding boxes and shortest squared lengths.
// Changing an edge costs O(log n); a box query visits only the branches that overlap the box.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "beltra/geometry/primitives/point.hpp"
#include "beltra/geometry/primitives/rect.hpp"

namespace beltra {

class EdgeBoxTree {
 public:
  // Bounding box (empty: +inf minima, -inf maxima) and squared length (+inf when empty).
  struct Entry {
    float x_min = std::numeric_limits<float>::infinity();
    float y_min = std::numeric_limits<float>::infinity();
    float x_max = -std::numeric_limits<float>::infinity();
    float y_max = -std::numeric_limits<float>::infinity();
    float len2 = std::numeric_limits<float>::infinity();
  };

  explicit EdgeBoxTree(std::size_t slots);

  static Entry entry_of(Point start, Point end);

  // Sets a leaf without updating its ancestors; rebuild() then updates all of them at once.
  void put(std::size_t slot, const Entry& e) { nodes_[leaves_ + slot] = e; }
  void rebuild();

  // Sets (or, with a default Entry, clears) a slot and updates its ancestors.
  void set(std::size_t slot, const Entry& e);
  const Entry& at(std::size_t slot) const { return nodes_[leaves_ + slot]; }

  // Union of all boxes and the smallest squared length over all edges.
  const Entry& total() const { return nodes_[1]; }

  // Calls visit(slot) for every slot whose box meets the closed box, until visit returns true;
  // returns whether it did.
  template <class Visit>
  bool any_meeting(const Rect& box, Visit&& visit) const {
    std::uint32_t stack[64];
    std::size_t top = 0;
    stack[top++] = 1;
    while (top > 0) {
      const std::uint32_t i = stack[--top];
      const Entry& e = nodes_[i];
      if (e.x_max < box.x_min || e.x_min > box.x_max || e.y_max < box.y_min ||
          e.y_min > box.y_max)
        continue;
      if (i >= leaves_) {
        if (visit(static_cast<std::size_t>(i - leaves_))) return true;
        continue;
      }
      stack[top++] = 2 * i + 1;
      stack[top++] = 2 * i;
    }
    return false;
  }

  // An upper bound of the squared distance from p to every edge end point (0 when empty): the
  // farthest corner of the nearest-fitting boxes, with a margin above the float rounding of
  // sq_distance.
  double reach_sq_from(Point p) const;

 private:
  void pull(std::size_t i);

  std::size_t leaves_;
  std::vector<Entry> nodes_;
};

}  // namespace beltra
