// DescriptionReader on POSIX: the archives are read in a child process, one
// archive after another. The decompressors then run where a limit can hold them:
//
// - memory: the child's address space may grow by the budget's
//   memory_bytes beyond what it had when it started (RLIMIT_AS); a
//   decompressor that asks for more gets no memory and libarchive says so;
// - processor time: an interval timer counts the child's processor time for
//   each archive (ITIMER_PROF), and its signal ends the child;
// - time on the clock: the reader waits for each answer that long at most,
//   then kills the child;
// - decompressed bytes: counted by ReadArchiveDescription in the child.
//
// The child is started at the first archive and kept for the run; one that
// was ended is replaced for the next archive. The child is a fork of the
// program, not a new program: it needs no file of its own, and
// it opens the archives itself, so it keeps none of the program's other
// files open (the list's lock stays the program's alone).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "description/description_member.h"
#include "description/description_reader.h"

namespace fbrenew {
namespace {

// The longest text of an answer: member names and reasons are short, the
// description is at most kMaxArchiveDescriptionBytes.
constexpr std::uint32_t kMaxAnswerText = 1 << 20;


// --- The messages between the program and the child -----------------------
// A question is the archive's path; an answer is the status, the member's
// name, the reason and the text. Each string goes as its length (4 bytes)
// and its bytes.

bool SendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

void AppendString(std::string* message, const std::string& text) {
  std::uint32_t size = static_cast<std::uint32_t>(text.size());
  message->append(reinterpret_cast<const char*>(&size), sizeof size);
  message->append(text);
}

// Reads exactly `size` bytes, waiting until `deadline` at most (none: as
// long as it takes). kEnd: the other side closed the connection.
enum class Received { kOkay, kEnd, kTimedOut, kFailed };

using Clock = std::chrono::steady_clock;

Received ReceiveAll(int fd, char* data, std::size_t size,
                    const Clock::time_point* deadline) {
  while (size > 0) {
    if (deadline != nullptr) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          *deadline - Clock::now());
      if (left.count() < 0) return Received::kTimedOut;
      struct pollfd wait = {fd, POLLIN, 0};
      int ready = poll(&wait, 1, static_cast<int>(left.count()) + 1);
      if (ready < 0 && errno != EINTR) return Received::kFailed;
      if (ready <= 0) continue;
    }
    ssize_t got = recv(fd, data, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Received::kFailed;
    }
    if (got == 0) return Received::kEnd;
    data += got;
    size -= static_cast<std::size_t>(got);
  }
  return Received::kOkay;
}

Received ReceiveString(int fd, std::string* text,
                       const Clock::time_point* deadline) {
  std::uint32_t size = 0;
  Received got =
      ReceiveAll(fd, reinterpret_cast<char*>(&size), sizeof size, deadline);
  if (got != Received::kOkay) return got;
  if (size > kMaxAnswerText) return Received::kFailed;
  text->assign(size, '\0');
  return size == 0 ? Received::kOkay
                   : ReceiveAll(fd, &(*text)[0], size, deadline);
}

// --- The child --------------------------------------------------------------

// The child's address space now, in bytes; 0 when it cannot be told.
std::uint64_t AddressSpaceSize() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  unsigned long long pages = 0;
  int read = std::fscanf(statm, "%llu", &pages);
  std::fclose(statm);
  long page_size = sysconf(_SC_PAGESIZE);
  return read == 1 && page_size > 0
             ? pages * static_cast<unsigned long long>(page_size)
             : 0;
}

void SetLimit(int resource, std::uint64_t value) {
  struct rlimit limit;
  limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(value);
  setrlimit(resource, &limit);
}

// Makes the freshly forked child a reader of archives: the program's
// signal handling and files left behind, its limits set.
void SetUpChild(int socket, const DescriptionBudget& budget) {
  // Whatever the program did with signals (a save holds some off) is not
  // the child's: each ends it, as by default.
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGPROF,
                     SIGXCPU, SIGPIPE, SIGUSR1, SIGUSR2}) {
    std::signal(signal, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // The child ends with the program, however the program ends.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The program's files (a list and its lock among them) are not the
  // child's: only the standard files and the connection stay.
  unsigned after = static_cast<unsigned>(socket) + 1;
  if (close_range(after, ~0U, 0) != 0 ||
      (socket > 3 && close_range(3, static_cast<unsigned>(socket) - 1, 0) != 0)) {
    int highest = static_cast<int>(sysconf(_SC_OPEN_MAX));
    if (highest < 0 || highest > 65536) highest = 65536;
    for (int fd = 3; fd < highest; ++fd) {
      if (fd != socket) close(fd);
    }
  }
  // A sanitizer reserves terabytes of address space at start: the limit
  // counts from what the child has now. Without /proc, from a guess at a
  // program's own size.
  std::uint64_t now = AddressSpaceSize();
  if (now == 0) now = std::uint64_t{512} << 20;
  SetLimit(RLIMIT_AS, now + budget.memory_bytes);
  SetLimit(RLIMIT_CORE, 0);
  SetLimit(RLIMIT_FSIZE, 0);
}

void ArmTimer(double seconds) {
  struct itimerval timer = {};
  timer.it_value.tv_sec = static_cast<time_t>(seconds);
  timer.it_value.tv_usec = static_cast<suseconds_t>(
      (seconds - static_cast<double>(timer.it_value.tv_sec)) * 1e6);
  setitimer(ITIMER_PROF, &timer, nullptr);
}

ArchiveDescription ReadOne(const std::string& path,
                           const DescriptionBudget& budget) {
  try {
    std::unique_ptr<ArchiveSource> file;
    std::string reason;
    if (!OpenArchiveFile(path, &file, &reason)) {
      return DescriptionFailure(ArchiveDescriptionStatus::kCannotOpen, reason);
    }
    return ReadArchiveDescription(*file, budget);
  } catch (const std::bad_alloc&) {
    return OverBudget(BudgetPart::kMemory, budget);
  }
}

[[noreturn]] void ServeArchives(int socket, const DescriptionBudget& budget) {
  SetUpChild(socket, budget);
  for (;;) {
    std::string path;
    if (ReceiveString(socket, &path, nullptr) != Received::kOkay) _exit(0);
    ArmTimer(budget.cpu_seconds);
    ArchiveDescription found = ReadOne(path, budget);
    ArmTimer(0);
    std::string answer(1, static_cast<char>(found.status));
    try {
      AppendString(&answer, found.member);
      AppendString(&answer, found.reason);
      AppendString(&answer, found.text);
    } catch (const std::bad_alloc&) {
      _exit(1);
    }
    if (!SendAll(socket, answer.data(), answer.size())) _exit(0);
  }
}

// --- The program's side -----------------------------------------------------

class ChildDescriptionReader : public DescriptionReader {
 public:
  explicit ChildDescriptionReader(const DescriptionBudget& budget)
      : budget_(budget) {}

  ~ChildDescriptionReader() override { Stop(false); }

  ArchiveDescription Read(const std::string& path) override {
    if (child_ < 0 && !Start()) {
      return DescriptionFailure(
          ArchiveDescriptionStatus::kNoReader,
          "cannot start the archive reader: " + start_error_);
    }
    std::string question;
    AppendString(&question, path);
    if (!SendAll(socket_, question.data(), question.size())) {
      // The child is gone (it ended after the last archive): a new one.
      Stop(true);
      if (!Start()) {
        return DescriptionFailure(
            ArchiveDescriptionStatus::kNoReader,
            "cannot start the archive reader: " + start_error_);
      }
      if (!SendAll(socket_, question.data(), question.size())) {
        return Ended();
      }
    }
    Clock::time_point deadline =
        Clock::now() +
        std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(budget_.wall_seconds));
    char status = 0;
    ArchiveDescription found;
    Received got = ReceiveAll(socket_, &status, 1, &deadline);
    if (got == Received::kOkay) got = ReceiveString(socket_, &found.member, &deadline);
    if (got == Received::kOkay) got = ReceiveString(socket_, &found.reason, &deadline);
    if (got == Received::kOkay) got = ReceiveString(socket_, &found.text, &deadline);
    switch (got) {
      case Received::kOkay:
        found.status = static_cast<ArchiveDescriptionStatus>(status);
        return found;
      case Received::kTimedOut:
        Stop(true);
        return OverBudget(BudgetPart::kClockTime, budget_);
      case Received::kEnd:
      case Received::kFailed:
        break;
    }
    return Ended();
  }

 private:
  bool Start() {
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
      start_error_ = std::strerror(errno);
      return false;
    }
    // Whatever the program has written but not yet flushed must not be
    // written twice, by the child too.
    std::fflush(nullptr);
    pid_t child = fork();
    if (child < 0) {
      start_error_ = std::strerror(errno);
      close(sockets[0]);
      close(sockets[1]);
      return false;
    }
    if (child == 0) {
      close(sockets[0]);
      ServeArchives(sockets[1], budget_);
    }
    close(sockets[1]);
    socket_ = sockets[0];
    child_ = child;
    return true;
  }

  // Ends the child: at once when `kill` (it may be in the middle of an
  // archive), else by closing the connection, which it waits on.
  int Stop(bool kill_it) {
    if (child_ < 0) return 0;
    if (kill_it) kill(child_, SIGKILL);
    close(socket_);
    int status = 0;
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
    socket_ = -1;
    return status;
  }

  // The child ended before it answered: its processor-time timer, or a
  // decompressor that could not have memory and gave up the hard way.
  ArchiveDescription Ended() {
    int status = Stop(true);
    if (WIFSIGNALED(status)) {
      int signal = WTERMSIG(status);
      if (signal == SIGPROF || signal == SIGXCPU) {
        return OverBudget(BudgetPart::kProcessorTime, budget_);
      }
      // Killed by the system for want of memory.
      if (signal == SIGKILL) return OverBudget(BudgetPart::kMemory, budget_);
      return DescriptionFailure(
          ArchiveDescriptionStatus::kDamaged,
          "the archive reader ended with signal " + std::to_string(signal));
    }
    return DescriptionFailure(
        ArchiveDescriptionStatus::kDamaged,
        "the archive reader ended with status " +
            std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1));
  }

  DescriptionBudget budget_;
  pid_t child_ = -1;
  int socket_ = -1;
  std::string start_error_;
};

}  // namespace

DescriptionReader::~DescriptionReader() = default;

std::unique_ptr<DescriptionReader> DescriptionReader::Open(
    const DescriptionBudget& budget) {
  return std::make_unique<ChildDescriptionReader>(budget);
}

}  // namespace fbrenew
