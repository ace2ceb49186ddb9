/*
 * Builds the printed text of an error from its chain, outermost message first.
 */
#include "beltra/util/error.hpp"

#include <fmt/format.h>

namespace beltra {

std::string Error::report() const {
  std::string out = chain_.front();
  if (chain_.size() == 1) return out;
  out += "\n\nCaused by:";
  if (chain_.size() == 2) {
    out += "\n    " + chain_[1];
  } else {
    // Entry 0 is the message itself, so chain_[1] is printed as cause 0.
    for (size_t i = 1; i < chain_.size(); ++i) out += fmt::format("\n    {}: {}", i - 1, chain_[i]);
  }
  return out;
}

}  // namespace beltra
