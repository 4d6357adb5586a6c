// Runs the built fbrenew as a separate process, the way a batch job does,
// and captures what it printed and its exit status.
#ifndef FBRENEW_TESTS_E2E_PROGRAM_RUNNER_H_
#define FBRENEW_TESTS_E2E_PROGRAM_RUNNER_H_

#include <string>
#include <vector>

namespace fbrenew {

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  // the exit status, or 128 + signal
};

// The command that starts the program: FBRENEW_TEST_PROGRAM split at blanks
// (e.g. "wine /path/fbrenew.exe") or the program this build made.
std::vector<std::string> ProgramCommand();

// True when the program under test is the Windows build (FBRENEW_TEST_WINDOWS
// is 1): tests of POSIX-only behaviour skip themselves then.
bool TestingWindowsBuild();

// Runs the program with `arguments` in directory `cwd`, feeding `input` on
// standard input (an empty input is at its end at once).
RunResult RunProgram(const std::vector<std::string>& arguments,
                     const std::string& cwd, const std::string& input = "");

}  // namespace fbrenew

#endif  // FBRENEW_TESTS_E2E_PROGRAM_RUNNER_H_
