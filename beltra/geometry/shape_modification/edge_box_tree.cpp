#include "beltra/geometry/shape_modification/edge_box_tree.hpp"

#include <algorithm>

namespace beltra {

EdgeBoxTree::EdgeBoxTree(std::size_t slots) : leaves_(1) {
  while (leaves_ < slots) leaves_ *= 2;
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
  for (std::size_t i = leaves_; i-- > 1;) pull(i);
}

void EdgeBoxTree::set(std::size_t slot, const Entry& e) {
  std::size_t i = leaves_ + slot;
  nodes_[i] = e;
  for (i /= 2; i >= 1; i /= 2) pull(i);
}

}  // namespace beltra
