#include <iostream>

#include "driver/console.h"

namespace fbrenew {

void PrepareConsole() {
  // The program writes through the C++ streams only.
  std::ios::sync_with_stdio(false);
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace fbrenew
