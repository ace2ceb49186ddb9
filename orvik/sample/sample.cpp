/*
 * Formats a sample as its placement and evaluation in parentheses, for log lines.
 */
#include "orvik/sample/sample.hpp"

namespace orvik {

std::string sample_debug(const Sample& sample) {
  std::string out = "(";
  out += sample.first.debug();
  out += ", ";
  out += sample.second.debug();
  out += ")";
  return out;
}

}  // namespace orvik
