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
  double seconds = 0;  // from the start to the end of the program
  // The largest resident size of the program or of any process it waited
  // for, in KiB.
  long max_rss_kib = 0;
};

// A resource limit for the program: setrlimit(resource) with both the soft
// and the hard limit at `value`.
struct ResourceLimit {
  int resource;
  unsigned long long value;
};

// How to run the program, beyond its arguments. The defaults run it plainly.
struct RunOptions {
  std::string input;  // standard input; empty is at its end at once
  // "NAME=value" entries added to the program's environment.
  std::vector<std::string> environment;
  // Words put in front of the program's command, e.g. {"sh", "-c", script,
  // "sh"}: the wrapper then finds the program and its arguments in "$@".
  std::vector<std::string> wrapper;
  std::vector<ResourceLimit> limits;
  bool ignore_sigxfsz = false;  // SIGXFSZ ignored: a write over the limit fails
  // When >= 0, the program runs as this user and group with no supplementary
  // groups (the test must be root to change users).
  int user = -1;
  int group = -1;
  // When >= 0, the program is sent `kill_signal` this many microseconds
  // after it was started (if it is still running).
  long kill_after_us = -1;
  int kill_signal = 9;  // SIGKILL
  // Standard output goes to this file (e.g. "/dev/full") instead of being
  // kept; or, with `closed_pipe_out`, to a pipe whose reader has gone.
  std::string out_path;
  bool closed_pipe_out = false;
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

// The same with everything `options` asks for. When the child cannot set up
// what was asked (a limit, the user, the directory), it ends with status 126
// and says why on standard error, starting "program_runner: ".
RunResult RunProgram(const std::vector<std::string>& arguments,
                     const std::string& cwd, const RunOptions& options);

}  // namespace fbrenew

#endif  // FBRENEW_TESTS_E2E_PROGRAM_RUNNER_H_
