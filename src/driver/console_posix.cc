#include "driver/console.h"

#include <signal.h>
#include <unistd.h>

namespace fbrenew {

// A reader of standard output that has gone (`fbrenew ... | head -1`) must
// not end the run: a list saved is saved, and the status says so. Writes to
// the pipe fail instead, and the run says that on standard error.
void PrepareConsole() { signal(SIGPIPE, SIG_IGN); }

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

bool IsSwitchWord(const std::string&) { return false; }

std::string PathForConsole(const std::string& path) { return path; }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace fbrenew
