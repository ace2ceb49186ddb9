#pragma once
// Broken invariants are programming errors: they stop the program with their message.
#include <fmt/format.h>

#include <string_view>

namespace beltra {

// Prints the message to standard error and aborts.
[[noreturn]] void invariant_failure(std::string_view message);

}  // namespace beltra

// Stops the program with the formatted message when `cond` is false. The message arguments are
// evaluated only on failure.
#define BELTRA_INVARIANT(cond, ...)                                       \
  do {                                                                    \
    if (!(cond)) [[unlikely]]                                             \
      ::beltra::invariant_failure(::fmt::format(__VA_ARGS__));            \
  } while (0)
