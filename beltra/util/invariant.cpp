/*
 * Prints the failure message, then ends the program through abort.
 */
#include "beltra/util/invariant.hpp"

#include <cstdio>
#include <cstdlib>

namespace beltra {

void invariant_failure(std::string_view message) {
  // The precision bounds the read, since a string_view need not be null-terminated.
  std::fprintf(stderr, "orvik: fatal: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace beltra
