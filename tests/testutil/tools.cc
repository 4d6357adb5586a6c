/*
 * Reports whether a program is on the PATH by running the shell's `command -v` quietly and taking
 * a zero exit status as found.
 */
#include "testutil/tools.h"

#include <cstdlib>
#include <string>

namespace fbrenew {

bool ToolInstalled(const char* tool) {
  std::string command =
      std::string("command -v '") + tool + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace fbrenew
