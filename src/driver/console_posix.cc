#include "driver/console.h"

namespace fbrenew {

void PrepareConsole() {}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace fbrenew
