#include "e2e/program_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "testutil/temp_dir.h"

namespace fbrenew {
namespace {

// In the child: says what could not be set up and ends with status 126.
[[noreturn]] void SetupFailed(const char* what) {
  std::string message = std::string("program_runner: ") + what + ": " +
                        std::strerror(errno) + "\n";
  ssize_t ignored = write(2, message.data(), message.size());
  (void)ignored;
  _exit(126);
}

}  // namespace

std::vector<std::string> ProgramCommand() {
  std::vector<std::string> command;
  const char* program = std::getenv("FBRENEW_TEST_PROGRAM");
  std::istringstream words(
      program != nullptr && *program != 0 ? program : FBRENEW_BINARY);
  for (std::string word; words >> word;) command.push_back(word);
  return command;
}

bool TestingWindowsBuild() {
  const char* windows = std::getenv("FBRENEW_TEST_WINDOWS");
  return windows != nullptr && std::string(windows) == "1";
}

RunResult RunProgram(const std::vector<std::string>& arguments,
                     const std::string& cwd, const std::string& input) {
  RunOptions options;
  options.input = input;
  return RunProgram(arguments, cwd, options);
}

RunResult RunProgram(const std::vector<std::string>& arguments,
                     const std::string& cwd, const RunOptions& options) {
  // Standard streams go through files in a directory of their own, so that
  // nothing can block and the list directory holds only what the program
  // leaves there.
  ScopedTempDir streams;
  std::string in_path = streams.File("in");
  std::string out_path = streams.File("out");
  std::string err_path = streams.File("err");
  WriteFileBytes(in_path, options.input);

  std::vector<std::string> command = options.wrapper;
  std::vector<std::string> program = ProgramCommand();
  command.insert(command.end(), program.begin(), program.end());
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(&word[0]);
  argv.push_back(nullptr);

  // A pipe whose reader is gone before the program starts.
  int closed_pipe[2] = {-1, -1};
  if (options.closed_pipe_out) {
    if (pipe(closed_pipe) != 0) throw std::runtime_error("pipe failed");
    close(closed_pipe[0]);
  }
  auto started = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    int in = open(in_path.c_str(), O_RDONLY);
    int out = options.closed_pipe_out ? closed_pipe[1]
              : options.out_path.empty()
                  ? open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                  : open(options.out_path.c_str(), O_WRONLY);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
        dup2(err, 2) < 0) {
      _exit(126);
    }
    for (const std::string& entry : options.environment) {
      std::string::size_type equals = entry.find('=');
      if (equals == std::string::npos ||
          setenv(entry.substr(0, equals).c_str(),
                 entry.substr(equals + 1).c_str(), 1) != 0) {
        SetupFailed("setenv");
      }
    }
    for (const ResourceLimit& limit : options.limits) {
      rlimit value{static_cast<rlim_t>(limit.value),
                   static_cast<rlim_t>(limit.value)};
      if (setrlimit(limit.resource, &value) != 0) SetupFailed("setrlimit");
    }
    // An ignored signal stays ignored across exec.
    if (options.ignore_sigxfsz && signal(SIGXFSZ, SIG_IGN) == SIG_ERR) {
      SetupFailed("signal");
    }
    if (options.group >= 0 &&
        (setgroups(0, nullptr) != 0 ||
         setresgid(options.group, options.group, options.group) != 0)) {
      SetupFailed("setresgid");
    }
    if (options.user >= 0 &&
        setresuid(options.user, options.user, options.user) != 0) {
      SetupFailed("setresuid");
    }
    // After the change of user, so that the directory must be reachable by
    // the user the program runs as.
    if (chdir(cwd.c_str()) != 0) SetupFailed("chdir");
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (closed_pipe[1] >= 0) close(closed_pipe[1]);
  if (options.kill_after_us >= 0) {
    std::this_thread::sleep_until(
        started + std::chrono::microseconds(options.kill_after_us));
    // A child that has ended already is a zombie until waited for: the
    // signal cannot reach another process.
    kill(child, options.kill_signal);
  }
  int wait_status = 0;
  struct rusage usage = {};
  while (wait4(child, &wait_status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  RunResult result;
  result.max_rss_kib = usage.ru_maxrss;
  result.seconds = std::chrono::duration<double>(
                       std::chrono::steady_clock::now() - started)
                       .count();
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status)
                                         : 128 + WTERMSIG(wait_status);
  result.out = ReadFileBytes(out_path);
  result.err = ReadFileBytes(err_path);
  return result;
}

}  // namespace fbrenew
