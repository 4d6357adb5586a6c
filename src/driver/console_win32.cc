#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>

#include "driver/console.h"

// The C runtime would expand wildcards in the arguments ("*.zip" becoming
// the names it matches); the program takes its words as typed.
extern "C" {
int _dowildcard = 0;
}

namespace fbrenew {

void PrepareConsole() {
  // Binary mode: the program writes its own CR LF, which text mode would
  // turn into CR CR LF, and the help screen's pause reads its line raw.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // The program writes through the C++ streams only.
  std::ios::sync_with_stdio(false);
}

}  // namespace fbrenew
