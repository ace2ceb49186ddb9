/*
 * Formats a placement as debug text, either on one line or as an indented block with one field per
 * line.
 */
#include "beltra/probs/spp/entities/sp_placement.hpp"

#include <fmt/format.h>

#include "beltra/geometry/float_form.hpp"

namespace beltra {

std::string SPPlacement::debug() const {
  return fmt::format("SPPlacement {{ item_idx: {}, d_transf: {} }}", item_idx, d_transf.debug());
}

std::string SPPlacement::debug_pretty() const {
  const auto [tx, ty] = d_transf.translation;
  // Doubled braces are fmt's escape for literal ones; the single pairs take the five arguments in
  // order, with the floats already formatted by debug_float.
  return fmt::format(
      "SPPlacement {{\n"
      "    item_idx: {},\n"
      "    d_transf: DTransformation {{\n"
      "        reflected: {},\n"
      "        rotation: {},\n"
      "        translation: (\n"
      "            {},\n"
      "            {},\n"
      "        ),\n"
      "    }},\n"
      "}}",
      item_idx, d_transf.reflected, debug_float(d_transf.rotation), debug_float(tx), debug_float(ty));
}

}  // namespace beltra
