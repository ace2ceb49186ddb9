#include <cstdio>

int main() {
  std::puts("orvik-cli: not yet implemented");
  return 0;
}
