#pragma once
// One placement of one copy of an item of a strip-packing problem.
#include <cstddef>
#include <string>

#include "beltra/geometry/d_transformation.hpp"

namespace beltra {

struct SPPlacement {
  std::size_t item_idx = 0;  // the item's id
  DTransformation d_transf;  // placement of the item's prepared shape

  friend bool operator==(const SPPlacement&, const SPPlacement&) = default;

  // "SPPlacement { item_idx: 3, d_transf: DTransformation { ... } }".
  std::string debug() const;
  // The same with one field per line, nested fields indented by four blanks.
  std::string debug_pretty() const;
};

}  // namespace beltra
