// timed_runs: times whole commands against each other, interleaved, each
// run on a fresh copy of a list, and reports medians and peak memory.
//
//   timed_runs RUNS MASTER LIST -- NAME WORD... [&& WORD...] [-- NAME ...]
//
// Before every run MASTER is copied to LIST and flushed, so that no run pays
// for the copy. Each round runs every command once, the first command of
// the round moving one place on each round, so that no command always runs
// after the same one; three rounds of warm-up come first. A command may be
// several programs joined by "&&", run one after the other and timed
// together (sed -i, then sync). Every program must end with status 0 or 1.
//
// Output, one line per command:
//   NAME median_ms p25_ms p75_ms max_rss_kib median_cpu_ms
// where the CPU time is the user and system time of the command's programs.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Command {
  std::string name;
  std::vector<std::vector<std::string>> programs;
  std::vector<double> milliseconds;
  std::vector<double> cpu_milliseconds;
  long max_rss_kib = 0;
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "timed_runs: %s\n", what.c_str());
  std::exit(2);
}

void CopyFresh(const std::string& bytes, const std::string& list) {
  int fd = open(list.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) Fail("cannot write " + list);
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put <= 0) Fail("cannot write " + list);
    done += static_cast<std::size_t>(put);
  }
  if (fsync(fd) != 0 || close(fd) != 0) Fail("cannot flush " + list);
}

double Milliseconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) * 1000.0 +
         static_cast<double>(time.tv_usec) / 1000.0;
}

// Runs one program; returns its peak memory in KiB and adds its CPU time to
// `cpu_ms`.
long RunProgram(const std::vector<std::string>& words, double* cpu_ms) {
  std::vector<char*> argv;
  std::vector<std::string> copy = words;
  for (std::string& word : copy) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child < 0) Fail("fork failed");
  if (child == 0) {
    int null = open("/dev/null", O_WRONLY);
    // Standard error too: the warnings of a run are not what is timed.
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) < 0) Fail("wait4 failed");
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
    Fail(words[0] + " ended with status " + std::to_string(status));
  }
  *cpu_ms += Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime);
  return usage.ru_maxrss;
}

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  double at = fraction * static_cast<double>(values.size() - 1);
  std::size_t low = static_cast<std::size_t>(at);
  std::size_t high = std::min(low + 1, values.size() - 1);
  return values[low] + (values[high] - values[low]) * (at - static_cast<double>(low));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || std::string(argv[4]) != "--") {
    Fail("usage: timed_runs RUNS MASTER LIST -- NAME WORD... [-- NAME ...]");
  }
  int runs = std::atoi(argv[1]);
  std::ifstream master_file(argv[2], std::ios::binary);
  std::ostringstream master_bytes;
  master_bytes << master_file.rdbuf();
  const std::string master = master_bytes.str();
  const std::string list = argv[3];

  std::vector<Command> commands;
  for (int i = 4; i < argc; ++i) {
    std::string word = argv[i];
    if (word == "--") {
      if (i + 1 >= argc) Fail("a command without a name");
      commands.push_back(Command{argv[++i], {{}}, {}, {}, 0});
    } else if (word == "&&") {
      commands.back().programs.push_back({});
    } else {
      commands.back().programs.back().push_back(word);
    }
  }
  const int warmup = 3;
  for (int round = 0; round < warmup + runs; ++round) {
    for (std::size_t k = 0; k < commands.size(); ++k) {
      Command& command = commands[(k + static_cast<std::size_t>(round)) %
                                  commands.size()];
      CopyFresh(master, list);
      auto start = std::chrono::steady_clock::now();
      long rss = 0;
      double cpu_ms = 0;
      for (const std::vector<std::string>& program : command.programs) {
        rss = std::max(rss, RunProgram(program, &cpu_ms));
      }
      double ms = std::chrono::duration<double, std::milli>(
                      std::chrono::steady_clock::now() - start)
                      .count();
      if (round >= warmup) {
        command.milliseconds.push_back(ms);
        command.cpu_milliseconds.push_back(cpu_ms);
        command.max_rss_kib = std::max(command.max_rss_kib, rss);
      }
    }
  }
  for (const Command& command : commands) {
    std::printf("%s %.3f %.3f %.3f %ld %.3f\n", command.name.c_str(),
                Percentile(command.milliseconds, 0.5),
                Percentile(command.milliseconds, 0.25),
                Percentile(command.milliseconds, 0.75), command.max_rss_kib,
                Percentile(command.cpu_milliseconds, 0.5));
  }
  return 0;
}
