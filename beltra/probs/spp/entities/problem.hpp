#pragma once
// The strip-packing problem: the instance, one layout in a strip container of the current width,
// and per item the number of copies still to be placed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "beltra/collision_detection/hazards/hazard_key.hpp"
#include "beltra/entities/container.hpp"
#include "beltra/entities/layout.hpp"
#include "beltra/probs/spp/entities/instance.hpp"
#include "beltra/probs/spp/entities/solution.hpp"
#include "beltra/probs/spp/entities/sp_placement.hpp"
#include "beltra/probs/spp/entities/strip.hpp"
#include "beltra/util/error.hpp"

namespace beltra {

// The strip container (0, 0)-(width, height), its outline deflated by the strip's settings,
// with its own base engine. InvalidRect (0, 0, width, height) unless both sides are > 0.
Result<Container> build_strip_container(const Strip& strip);

class Problem {
 public:
  // A problem with an empty layout in the strip container of the instance's strip.
  static Result<Problem> create(Instance instance);

  // Places a copy of the item; its remaining demand must be positive ("item demand exhausted").
  PlacedItemKey place_item(const SPPlacement& placement);
  // Removes a placed copy and gives its unit of demand back.
  SPPlacement remove_item(PlacedItemKey key);

  // Moves the layout into a new strip container of width w; the placed items keep their keys
  // and placements. On error nothing changes.
  Status change_strip_width(float width);

  Solution save() const;
  // Puts the problem in the saved state: the cheap path when the layout's container still shares
  // the solution's static base, otherwise the layout is rebuilt from the solution's container.
  void restore(const Solution& solution);

  const Instance& instance() const { return instance_; }
  const Layout& layout() const { return layout_; }
  const Strip& strip() const { return strip_; }
  float strip_width() const { return strip_.width; }
  float density() const { return layout_.density(); }
  const std::vector<std::uint64_t>& missing_item_qtys() const { return missing_item_qtys_; }
  std::uint64_t missing_item_qty(std::size_t item_id) const;

 private:
  Problem(Instance instance, Layout layout, std::vector<std::uint64_t> missing);

  Instance instance_;
  Layout layout_;
  std::vector<std::uint64_t> missing_item_qtys_;
  Strip strip_;
};

}  // namespace beltra
