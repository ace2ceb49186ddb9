#include "orvik/cli/driver.hpp"

int main(int argc, char** argv) { return orvik::cli_main(argc, argv); }
