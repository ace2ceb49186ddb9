#pragma once
// A strip-packing instance: the items with positive demand, in input order, and the strip.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "beltra/entities/item.hpp"
#include "beltra/probs/spp/entities/strip.hpp"

namespace beltra {

struct Instance {
  // Entry k holds the item whose id is k and its demand (> 0).
  std::vector<std::pair<std::shared_ptr<const Item>, std::uint64_t>> items;
  Strip strip;

  std::size_t n_items() const { return items.size(); }
  const Item& item(std::size_t id) const { return *items[id].first; }
  const std::shared_ptr<const Item>& item_ptr(std::size_t id) const { return items[id].first; }
  std::uint64_t demand(std::size_t id) const { return items[id].second; }
  // The sum of all demands.
  std::uint64_t total_item_qty() const {
    std::uint64_t total = 0;
    for (const auto& entry : items) total += entry.second;
    return total;
  }
};

}  // namespace beltra
