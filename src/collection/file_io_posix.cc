#include "collection/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace fbrenew {
namespace {

std::string ErrnoText(int error) { return std::strerror(error); }

std::string DirectoryOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Follows symbolic links from `path` to the file they finally name, which
// need not exist yet (a dangling link names the file to create).
bool ResolveLinks(const std::string& path, std::string* target,
                  std::string* reason) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      *target = current;
      return true;
    }
    std::vector<char> link(static_cast<std::size_t>(info.st_size) + PATH_MAX);
    ssize_t length = readlink(current.c_str(), link.data(), link.size());
    if (length < 0) {
      *reason = ErrnoText(errno);
      return false;
    }
    std::string next(link.data(), static_cast<std::size_t>(length));
    if (next.empty() || next[0] != '/') {
      std::string::size_type slash = current.rfind('/');
      if (slash != std::string::npos) next = current.substr(0, slash + 1) + next;
    }
    current = next;
  }
  *reason = ErrnoText(ELOOP);
  return false;
}

// The longest file name most file systems take (NAME_MAX on Linux).
constexpr std::size_t kLongestFileName = 255;
const char kTempSuffix[] = ".fbrenew-XXXXXX";

// ".NAME.fbrenew-XXXXXX" beside the list, with NAME cut so that the whole
// stays within kLongestFileName: a list with a long name can still be saved.
std::string TemporaryName(const std::string& directory, std::string base) {
  std::size_t room = kLongestFileName - 1 - (sizeof kTempSuffix - 1);
  if (base.size() > room) base.resize(room);
  return directory + "/." + base + kTempSuffix;
}

// The reason to give when no file can be made in `directory`: a directory
// the user may not write is named, so the sysop is not sent to the list.
std::string CreateFailure(const std::string& directory, int error) {
  if (error == EACCES || error == EPERM || error == EROFS) {
    return "cannot create a file in directory " + directory + ": " +
           ErrnoText(error);
  }
  return ErrnoText(error);
}

bool WriteAll(int fd, const char* data, std::size_t size, std::string* reason) {
  while (size > 0) {
    ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      *reason = ErrnoText(errno);
      return false;
    }
    if (written == 0) {
      *reason = ErrnoText(ENOSPC);
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

InputFile::~InputFile() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

FileStatus InputFile::Open(const char* name, std::string* reason) {
  int fd = open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    int error = errno;
    // A socket, or a device with no driver behind it, cannot be opened.
    *reason = error == ENXIO ? "not a regular file" : ErrnoText(error);
    return error == ENOENT ? FileStatus::kNotFound : FileStatus::kOtherError;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    *reason = ErrnoText(errno);
    close(fd);
    return FileStatus::kOtherError;
  }
  if (!S_ISREG(info.st_mode)) {
    *reason = S_ISDIR(info.st_mode) ? ErrnoText(EISDIR) : "not a regular file";
    close(fd);
    return FileStatus::kOtherError;
  }
  handle_ = fd;
  return FileStatus::kOkay;
}

long InputFile::Read(char* buffer, std::size_t size, std::string* reason) {
  for (;;) {
    ssize_t count = read(static_cast<int>(handle_), buffer, size);
    if (count >= 0) return static_cast<long>(count);
    if (errno == EINTR) continue;
    *reason = ErrnoText(errno);
    return -1;
  }
}

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

void AtomicFileWriter::Abandon() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
  handle_ = -1;
  if (temp_exists_) unlink(temp_.c_str());
  temp_exists_ = false;
}

bool AtomicFileWriter::Begin(const char* name, std::string* reason) {
  if (!ResolveLinks(name, &target_, reason)) return false;
  // A list the user may not write is not replaced behind its back, even
  // where the directory would allow it (root may, as with any file).
  if (faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0 &&
      errno != ENOENT) {
    *reason = ErrnoText(errno);
    return false;
  }
  std::string directory = DirectoryOf(target_);
  // The name is made here, so that nothing is allocated between creating
  // the file and knowing its name: Abandon must find it.
  temp_ = TemporaryName(directory, target_.substr(target_.rfind('/') + 1));
#ifdef O_TMPFILE
  // An unnamed file gets its name only just before the rename. Naming it
  // goes through /proc; without /proc, or on a file system that has no
  // unnamed files, the file is named from the start.
  if (access("/proc/self/fd", X_OK) == 0) {
    int unnamed =
        open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (unnamed >= 0) {
      handle_ = unnamed;
      return true;
    }
  }
#endif
  int fd = mkstemp(&temp_[0]);
  if (fd < 0) {
    *reason = CreateFailure(directory, errno);
    return false;
  }
  handle_ = fd;
  temp_exists_ = true;
  return true;
}

// Gives the unnamed file `fd` the name reserved in temp_, its last six
// characters chosen afresh until the name is free.
bool AtomicFileWriter::NameUnnamedFile(int fd) {
  static const char kDigits[] =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  char proc[40];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  unsigned long long seed = static_cast<unsigned long long>(getpid()) *
                                0x9E3779B97F4A7C15ull ^
                            static_cast<unsigned long long>(now.tv_nsec);
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned long long value = seed + static_cast<unsigned long long>(attempt) *
                                          0xBF58476D1CE4E5B9ull;
    for (std::size_t i = temp_.size() - 6; i < temp_.size(); ++i) {
      temp_[i] = kDigits[value % 62];
      value /= 62;
    }
    if (linkat(AT_FDCWD, proc, AT_FDCWD, temp_.c_str(), AT_SYMLINK_FOLLOW) ==
        0) {
      temp_exists_ = true;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool AtomicFileWriter::Write(const char* data, std::size_t size,
                             std::string* reason) {
  if (WriteAll(static_cast<int>(handle_), data, size, reason)) return true;
  Abandon();
  return false;
}

bool AtomicFileWriter::Commit(std::string* reason) {
  int fd = static_cast<int>(handle_);
  struct stat old_info;
  bool old_exists = stat(target_.c_str(), &old_info) == 0;
  mode_t mode;
  if (old_exists) {
    mode = old_info.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = fchmod(fd, mode) == 0;
  if (ok && old_exists && geteuid() == 0) {
    ok = fchown(fd, old_info.st_uid, old_info.st_gid) == 0;
    // chown clears set-id bits; put them back.
    if (ok && (mode & 06000) != 0) ok = fchmod(fd, mode) == 0;
  }
  // A failed fsync is never retried: the kernel may already have dropped
  // the dirty pages, so a second fsync could report success for lost data.
  if (ok) ok = fsync(fd) == 0;
  if (ok && !temp_exists_) ok = NameUnnamedFile(fd);
  if (!ok) {
    *reason = ErrnoText(errno);
    Abandon();
    return false;
  }
  handle_ = -1;
  if (close(fd) != 0) {
    *reason = ErrnoText(errno);
    Abandon();
    return false;
  }
  // Everything that can fail comes before the rename: once it is done, the
  // save must report success.
  std::string directory = DirectoryOf(target_);
  if (rename(temp_.c_str(), target_.c_str()) != 0) {
    *reason = ErrnoText(errno);
    Abandon();
    return false;
  }
  temp_exists_ = false;
  // Flush the directory so that the rename survives a crash. The new
  // contents are already in place, so a failure here cannot be undone and is
  // not a failed save.
  int dir = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

}  // namespace fbrenew
