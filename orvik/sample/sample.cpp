#include "orvik/sample/sample.hpp"

namespace orvik {

std::string sample_debug(const Sample& sample) {
  return "(" + sample.first.debug() + ", " + sample.second.debug() + ")";
}

}  // namespace orvik
