#include "e2e/program_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <stdexcept>

#include "testutil/temp_dir.h"

namespace fbrenew {

std::vector<std::string> ProgramCommand() {
  std::vector<std::string> command;
  const char* program = std::getenv("FBRENEW_TEST_PROGRAM");
  std::istringstream words(program != nullptr && *program != 0
                               ? program
                               : FBRENEW_BINARY);
  for (std::string word; words >> word;) command.push_back(word);
  return command;
}

bool TestingWindowsBuild() {
  const char* windows = std::getenv("FBRENEW_TEST_WINDOWS");
  return windows != nullptr && std::string(windows) == "1";
}

RunResult RunProgram(const std::vector<std::string>& arguments,
                     const std::string& cwd, const std::string& input) {
  // Standard streams go through files in a directory of their own, so that
  // nothing can block and the list directory holds only what the program
  // leaves there.
  ScopedTempDir streams;
  std::string in_path = streams.File("in");
  std::string out_path = streams.File("out");
  std::string err_path = streams.File("err");
  WriteFileBytes(in_path, input);

  std::vector<std::string> command = ProgramCommand();
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(&word[0]);
  argv.push_back(nullptr);

  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    int in = open(in_path.c_str(), O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
        dup2(err, 2) < 0 || chdir(cwd.c_str()) != 0) {
      _exit(126);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int wait_status = 0;
  while (waitpid(child, &wait_status, 0) < 0) {
  }
  RunResult result;
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status)
                                         : 128 + WTERMSIG(wait_status);
  result.out = ReadFileBytes(out_path);
  result.err = ReadFileBytes(err_path);
  return result;
}

}  // namespace fbrenew
