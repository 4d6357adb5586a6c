#include "driver/console.h"

#include <unistd.h>

namespace fbrenew {

void PrepareConsole() {}

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace fbrenew
