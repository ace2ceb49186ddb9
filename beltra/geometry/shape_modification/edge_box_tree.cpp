/*
 * Keeps the tree as a flat array in which node 1 is the root and node i has the children 2i and 2i
 * + 1. Edges enter at the leaves, and pull() carries their boxes and shortest length upwards.
 * reach_sq_from() walks down from the root and skips branches that cannot raise its result.
 */
#include "beltra/geometry/shape_modification/edge_box_tree.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace beltra {

EdgeBoxTree::EdgeBoxTree(std::size_t slots) : leaves_(1) {
  while (leaves_ < slots) leaves_ *= 2;
  // 5 slots give 8 leaves, at nodes 8 to 15; the unused ones stay empty and change no minimum or
  // maximum above them.
  nodes_.assign(2 * leaves_, Entry{});
}

EdgeBoxTree::Entry EdgeBoxTree::entry_of(Point start, Point end) {
  return {std::min(start.x, end.x), std::min(start.y, end.y), std::max(start.x, end.x),
          std::max(start.y, end.y), sq_distance(start, end)};
}

void EdgeBoxTree::pull(std::size_t i) {
  const Entry& l = nodes_[2 * i];
  const Entry& r = nodes_[2 * i + 1];
  nodes_[i] = {std::min(l.x_min, r.x_min), std::min(l.y_min, r.y_min), std::max(l.x_max, r.x_max),
               std::max(l.y_max, r.y_max), std::min(l.len2, r.len2)};
}

void EdgeBoxTree::rebuild() {
  // Descending, so that both children are final before their parent reads them.
  for (std::size_t i = leaves_; i-- > 1;) pull(i);
}

void EdgeBoxTree::set(std::size_t slot, const Entry& e) {
  std::size_t i = leaves_ + slot;
  nodes_[i] = e;
  for (i /= 2; i >= 1; i /= 2) pull(i);
}

double EdgeBoxTree::reach_sq_from(Point p) const {
  auto corner_sq = [&](const Entry& e) {
    const double dx = std::max(std::fabs(double{p.x} - e.x_min), std::fabs(double{e.x_max} - p.x));
    const double dy = std::max(std::fabs(double{p.y} - e.y_min), std::fabs(double{e.y_max} - p.y));
    return (dx * dx + dy * dy) * (1.0 + 1e-6);
  };
  double best = 0.0;
  std::uint32_t stack[64];
  std::size_t top = 0;
  stack[top++] = 1;
  while (top > 0) {
    const std::uint32_t i = stack[--top];
    const Entry& e = nodes_[i];
    // Must come before the bound, which would be infinite for an empty box.
    if (e.x_min > e.x_max) continue;  // empty
    const double bound = corner_sq(e);
    if (bound <= best) continue;
    if (i >= leaves_) {
      best = bound;
      continue;
    }
    // The child reaching farther first, so that the other is more often cut off.
    const bool left_first = corner_sq(nodes_[2 * i]) > corner_sq(nodes_[2 * i + 1]);
    stack[top++] = left_first ? 2 * i + 1 : 2 * i;
    stack[top++] = left_first ? 2 * i : 2 * i + 1;
  }
  return best;
}

}  // namespace beltra
