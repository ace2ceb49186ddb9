#include <csignal>

#include "orvik/cli/driver.hpp"

int main(int argc, char** argv) {
  // A reader that goes away (`orvik-cli ... | head`) must not kill the run before its result
  // files are written; console writes simply fail then.
  std::signal(SIGPIPE, SIG_IGN);
  return orvik::cli_main(argc, argv);
}
