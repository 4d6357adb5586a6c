// A library preloaded (LD_PRELOAD) into the program by the fault tests: it
// makes read, write, fsync, close or rename fail for files in one directory,
// the way a full or failing disk does.
//
// Set by the environment:
//   FBRENEW_FAULT      "<call>:<error>[:<bytes>]", <call> one of read, write,
//                      fsync, close, rename; <error> an errno name (ENOSPC,
//                      EIO, ...). For read and write, <bytes> lets that many
//                      bytes through first (the call that crosses the mark
//                      is cut short), then every call fails. EINTR fails
//                      every other call. "<call>:short:<n>" fails nothing but
//                      passes at most n bytes per read or write.
//   FBRENEW_FAULT_DIR  the directory whose files fail (the temporary file of
//                      a save is in it, beside the list).
//   FBRENEW_FAULT_LOG  a file that gets "loaded" once the shim sees its first
//                      call, and "<call> <error>" for each failure it makes,
//                      so that a test can tell that its fault happened.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/uio.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using ReadFn = ssize_t (*)(int, void*, size_t);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using FsyncFn = int (*)(int);
using CloseFn = int (*)(int);
using RenameFn = int (*)(const char*, const char*);

struct ErrorName {
  const char* name;
  int value;
};

const ErrorName kErrors[] = {
    {"ENOSPC", ENOSPC}, {"EIO", EIO},     {"EDQUOT", EDQUOT},
    {"EFBIG", EFBIG},   {"EXDEV", EXDEV}, {"EACCES", EACCES},
    {"EROFS", EROFS},   {"EINTR", EINTR},
};

struct Fault {
  bool ready = false;
  bool active = false;
  char call[16] = {};
  int error = 0;
  const char* error_name = "";
  bool short_calls = false;  // pass at most `bytes` per call, fail nothing
  bool has_bytes = false;
  unsigned long long bytes = 0;
  unsigned long long passed = 0;  // bytes let through so far
  unsigned long calls = 0;        // matching calls so far
  char directory[PATH_MAX] = {};
  int log = -1;
  ReadFn real_read = nullptr;
  WriteFn real_write = nullptr;
  FsyncFn real_fsync = nullptr;
  CloseFn real_close = nullptr;
  RenameFn real_rename = nullptr;
  RenameFn real_link = nullptr;
};

Fault fault;

void Log(const char* text) {
  if (fault.log < 0) return;
  size_t length = std::strlen(text);
  ssize_t ignored = fault.real_write(fault.log, text, length);
  (void)ignored;
}

void Setup() {
  if (fault.ready) return;
  fault.ready = true;
  fault.real_read = reinterpret_cast<ReadFn>(dlsym(RTLD_NEXT, "read"));
  fault.real_write = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
  fault.real_fsync = reinterpret_cast<FsyncFn>(dlsym(RTLD_NEXT, "fsync"));
  fault.real_close = reinterpret_cast<CloseFn>(dlsym(RTLD_NEXT, "close"));
  fault.real_rename = reinterpret_cast<RenameFn>(dlsym(RTLD_NEXT, "rename"));
  fault.real_link = reinterpret_cast<RenameFn>(dlsym(RTLD_NEXT, "link"));
  const char* log = std::getenv("FBRENEW_FAULT_LOG");
  if (log != nullptr && *log != 0) {
    fault.log = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  }
  Log("loaded\n");

  const char* request = std::getenv("FBRENEW_FAULT");
  const char* directory = std::getenv("FBRENEW_FAULT_DIR");
  if (request == nullptr || directory == nullptr) return;
  if (realpath(directory, fault.directory) == nullptr) return;
  const char* colon = std::strchr(request, ':');
  if (colon == nullptr ||
      static_cast<size_t>(colon - request) >= sizeof fault.call) {
    return;
  }
  std::memcpy(fault.call, request, static_cast<size_t>(colon - request));
  const char* error = colon + 1;
  const char* second = std::strchr(error, ':');
  size_t error_length =
      second ? static_cast<size_t>(second - error) : std::strlen(error);
  if (second != nullptr) {
    fault.has_bytes = true;
    fault.bytes = std::strtoull(second + 1, nullptr, 10);
  }
  if (error_length == 5 && std::strncmp(error, "short", 5) == 0) {
    fault.short_calls = fault.has_bytes && fault.bytes > 0;
    fault.active = fault.short_calls;
    fault.error_name = "short";
    return;
  }
  for (const ErrorName& known : kErrors) {
    if (std::strlen(known.name) == error_length &&
        std::strncmp(known.name, error, error_length) == 0) {
      fault.error = known.value;
      fault.error_name = known.name;
      fault.active = true;
    }
  }
}

bool Wants(const char* call) {
  Setup();
  return fault.active && std::strcmp(fault.call, call) == 0;
}

// True when `path` names an entry of the fault directory.
bool InDirectory(const char* path) {
  char copy[PATH_MAX];
  std::snprintf(copy, sizeof copy, "%s", path);
  char* slash = std::strrchr(copy, '/');
  char resolved[PATH_MAX];
  if (slash == nullptr) {
    if (realpath(".", resolved) == nullptr) return false;
  } else {
    if (slash == copy) {
      slash[1] = 0;
    } else {
      *slash = 0;
    }
    if (realpath(copy, resolved) == nullptr) return false;
  }
  return std::strcmp(resolved, fault.directory) == 0;
}

bool FdInDirectory(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[PATH_MAX];
  ssize_t length = readlink(link, path, sizeof path - 1);
  if (length <= 0) return false;
  path[length] = 0;
  return path[0] == '/' && InDirectory(path);
}

int Fail(const char* call) {
  char line[64];
  std::snprintf(line, sizeof line, "%s %s\n", call, fault.error_name);
  Log(line);
  errno = fault.error;
  return -1;
}

// How many of `count` bytes a read or write may move now; -1: fail it.
long long Allowance(size_t count) {
  ++fault.calls;
  if (fault.short_calls) {
    return static_cast<long long>(count < fault.bytes ? count : fault.bytes);
  }
  if (fault.error == EINTR) {
    return fault.calls % 2 == 1 ? -1 : static_cast<long long>(count);
  }
  if (!fault.has_bytes || fault.passed >= fault.bytes) return -1;
  unsigned long long left = fault.bytes - fault.passed;
  return static_cast<long long>(count < left ? count : left);
}

ssize_t FaultyRead(int fd, void* buffer, size_t count) {
  if (!Wants("read") || count == 0 || !FdInDirectory(fd)) {
    return fault.real_read(fd, buffer, count);
  }
  long long allowed = Allowance(count);
  if (allowed < 0) return Fail("read");
  ssize_t got = fault.real_read(fd, buffer, static_cast<size_t>(allowed));
  if (got > 0) fault.passed += static_cast<unsigned long long>(got);
  return got;
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buffer, size_t count) {
  return FaultyRead(fd, buffer, count);
}

// The fortified form, in case the program is built with _FORTIFY_SOURCE.
ssize_t __read_chk(int fd, void* buffer, size_t count, size_t) {
  return FaultyRead(fd, buffer, count);
}

ssize_t write(int fd, const void* buffer, size_t count) {
  if (!Wants("write") || count == 0 || !FdInDirectory(fd)) {
    return fault.real_write(fd, buffer, count);
  }
  long long allowed = Allowance(count);
  if (allowed < 0) return Fail("write");
  ssize_t put = fault.real_write(fd, buffer, static_cast<size_t>(allowed));
  if (put > 0) fault.passed += static_cast<unsigned long long>(put);
  return put;
}

// The gathered form of write fails the same way: as far as the allowance
// goes, one piece after the other.
ssize_t writev(int fd, const struct iovec* pieces, int count) {
  size_t total = 0;
  for (int i = 0; i < count; ++i) total += pieces[i].iov_len;
  bool faulty = Wants("write") && total != 0 && FdInDirectory(fd);
  long long allowed = faulty ? Allowance(total) : static_cast<long long>(total);
  if (allowed < 0) return Fail("write");
  ssize_t done = 0;
  for (int i = 0; i < count && allowed > 0; ++i) {
    size_t size = pieces[i].iov_len < static_cast<size_t>(allowed)
                      ? pieces[i].iov_len
                      : static_cast<size_t>(allowed);
    ssize_t put = fault.real_write(fd, pieces[i].iov_base, size);
    if (put < 0) return done > 0 ? done : put;
    done += put;
    allowed -= put;
    if (static_cast<size_t>(put) < size) break;
  }
  if (faulty && done > 0) fault.passed += static_cast<unsigned long long>(done);
  return done;
}

int fsync(int fd) {
  if (Wants("fsync") && FdInDirectory(fd)) return Fail("fsync");
  return fault.real_fsync(fd);
}

// Only files open for writing fail; the descriptor is released all the same,
// as Linux does when close reports an error.
int close(int fd) {
  if (Wants("close") && (fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY &&
      FdInDirectory(fd)) {
    fault.real_close(fd);
    return Fail("close");
  }
  return fault.real_close(fd);
}

int rename(const char* from, const char* to) {
  if (Wants("rename") && InDirectory(to)) return Fail("rename");
  return fault.real_rename(from, to);
}

// A list that did not exist is put in place with link: the same step as a
// rename, and it fails the same way.
int link(const char* from, const char* to) {
  if (Wants("rename") && InDirectory(to)) return Fail("rename");
  return fault.real_link(from, to);
}

}  // extern "C"
