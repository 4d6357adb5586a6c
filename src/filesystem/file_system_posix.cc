#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "filesystem/file_system.h"

namespace fbrenew {
namespace {

std::string ErrnoText(int error) { return std::strerror(error); }

std::string DirectoryOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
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

// --- Temporary names ---------------------------------------------------------

// The longest file name most file systems take (NAME_MAX on Linux).
constexpr std::size_t kLongestFileName = 255;
const char kTempMark[] = ".fbrenew-";
constexpr std::size_t kTempDigits = 6;
// A new file is named ".NAME.fbrenew-000000", or with the next number while
// that name is taken. Runs on one list save one at a time (each holds the
// list's lock), so the first number is nearly always free, and a file that
// a killed run left is found again by name: leftovers are looked for under
// the first few numbers, not by reading the whole directory, which in a
// file area holds thousands of files.
constexpr int kTempAttempts = 100;
constexpr int kLeftoverNumbers = 8;

// The part of ".NAME.fbrenew-NNNNNN" before the number, for the list whose
// file name is `base`: NAME is cut so that the whole stays within
// kLongestFileName, and a list with a long name can still be saved.
std::string TemporaryPrefix(std::string base) {
  std::size_t room = kLongestFileName - 1 - (sizeof kTempMark - 1) - kTempDigits;
  if (base.size() > room) base.resize(room);
  return "." + base + kTempMark;
}

// `prefix` and `number` as six digits.
std::string TemporaryName(const std::string& prefix, int number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%06d", number);
  return prefix + digits;
}

// Creates the first free numbered file after `prefix`, for writing; its
// name goes to `name`. -1 (errno set) when none could be made.
int CreateNumbered(const std::string& prefix, std::string* name) {
  for (int number = 0; number < kTempAttempts; ++number) {
    *name = TemporaryName(prefix, number);
    int fd = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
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

// --- Reading -----------------------------------------------------------------

class PosixReadableFile : public ReadableFile {
 public:
  PosixReadableFile(int fd, std::uint64_t size, bool owned)
      : fd_(fd), size_(size), owned_(owned) {}
  ~PosixReadableFile() override {
    if (owned_) close(fd_);
  }

  long Read(char* buffer, std::size_t size, std::string* reason) override {
    for (;;) {
      ssize_t count = read(fd_, buffer, size);
      if (count >= 0) return static_cast<long>(count);
      if (errno == EINTR) continue;
      *reason = ErrnoText(errno);
      return -1;
    }
  }
  std::uint64_t SizeHint() const override { return size_; }

 private:
  int fd_;
  std::uint64_t size_;
  bool owned_;
};

// Opens `path` for reading as a regular file; -1 with `status` and `reason`
// set when it cannot be.
int OpenRegularFile(const std::string& path, FileStatus* status,
                    std::string* reason, struct stat* info) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    int error = errno;
    // A socket, or a device with no driver behind it, cannot be opened.
    *reason = error == ENXIO ? "not a regular file" : ErrnoText(error);
    *status = error == ENOENT ? FileStatus::kNotFound : FileStatus::kOtherError;
    return -1;
  }
  if (fstat(fd, info) != 0) {
    *reason = ErrnoText(errno);
    close(fd);
    *status = FileStatus::kOtherError;
    return -1;
  }
  if (!S_ISREG(info->st_mode)) {
    *reason = S_ISDIR(info->st_mode) ? ErrnoText(EISDIR) : "not a regular file";
    close(fd);
    *status = FileStatus::kOtherError;
    return -1;
  }
  // Reads block from here on; O_NONBLOCK only kept a FIFO from hanging open.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  *status = FileStatus::kOkay;
  return fd;
}

// --- Locking -----------------------------------------------------------------

// A blocking flock that gives up after a while: an interval timer
// interrupts the call. The handler does nothing; its only effect is EINTR.
extern "C" void WakeFromLockWait(int) {}

class LockTimer {
 public:
  explicit LockTimer(double seconds) {
    struct sigaction action = {};
    action.sa_handler = WakeFromLockWait;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: flock must return
    sigaction(SIGALRM, &action, &old_action_);
    itimerval timer = {};
    long long micros = static_cast<long long>(seconds * 1e6);
    if (micros < 1) micros = 1;
    timer.it_value.tv_sec = static_cast<time_t>(micros / 1000000);
    timer.it_value.tv_usec = static_cast<suseconds_t>(micros % 1000000);
    setitimer(ITIMER_REAL, &timer, nullptr);
  }
  ~LockTimer() {
    itimerval off = {};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &old_action_, nullptr);
  }

 private:
  struct sigaction old_action_;
};

using Clock = std::chrono::steady_clock;

// flock(fd, LOCK_EX) waiting until `deadline` at most. Returns 0, or the
// error: EWOULDBLOCK when the time ran out.
int LockUntil(int fd, Clock::time_point deadline) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
  if (errno != EWOULDBLOCK) return errno;
  for (;;) {
    std::chrono::duration<double> left = deadline - Clock::now();
    if (left.count() <= 0) return EWOULDBLOCK;
    int result;
    int error;
    {
      LockTimer timer(left.count());
      result = flock(fd, LOCK_EX);
      error = errno;
    }
    if (result == 0) return 0;
    if (error != EINTR) return error;
  }
}

// The identity of a file, to tell whether a path still names it.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

class PosixListLock : public ListLock {
 public:
  // `fd` is the locked list, or its locked directory when `missing`.
  PosixListLock(int fd, bool missing, std::uint64_t size)
      : fd_(fd), missing_(missing), size_(size) {}
  ~PosixListLock() override { close(fd_); }

  FileStatus OpenList(std::unique_ptr<ReadableFile>* file,
                      std::string*) override {
    if (missing_) return FileStatus::kNotFound;
    // Read through the locked descriptor itself: it is the file the lock
    // was checked against. The lock stays with it.
    lseek(fd_, 0, SEEK_SET);
    file->reset(new PosixReadableFile(fd_, size_, false));
    return FileStatus::kOkay;
  }

 private:
  int fd_;
  bool missing_;
  std::uint64_t size_;
};

// --- Saving ------------------------------------------------------------------

// Holds back the signals that ask the program to stop (interrupt,
// termination, hang-up) while a save is under way: the list must end up old
// or new, with nothing left beside it. A signal that arrives meanwhile takes
// effect when the mask is restored.
class StopSignalsHeld {
 public:
  StopSignalsHeld() {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGHUP);
    sigprocmask(SIG_BLOCK, &stops, &old_mask_);
  }
  ~StopSignalsHeld() { sigprocmask(SIG_SETMASK, &old_mask_, nullptr); }

 private:
  sigset_t old_mask_;
};

class PosixNewFile : public NewFile {
 public:
  PosixNewFile(std::string target, std::string directory,
               std::string temp_prefix)
      : target_(std::move(target)),
        directory_(std::move(directory)),
        temp_prefix_(std::move(temp_prefix)) {
    struct stat info;
    target_existed_ = lstat(target_.c_str(), &info) == 0;
  }
  ~PosixNewFile() override { Abandon(); }

  // Creates the file. An unnamed file (O_TMPFILE) gets its name only just
  // before the rename, so that a killed run leaves nothing behind; without
  // /proc, or on a file system that has no unnamed files, it is named from
  // the start.
  bool Create(std::string* reason) {
#ifdef O_TMPFILE
    if (access("/proc/self/fd", X_OK) == 0) {
      int unnamed =
          open(directory_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
      if (unnamed >= 0) {
        fd_ = unnamed;
        HoldAgainstCleanUp();
        return true;
      }
    }
#endif
    int fd = CreateNumbered(temp_prefix_, &temp_);
    if (fd < 0) {
      *reason = CreateFailure(directory_, errno);
      return false;
    }
    fd_ = fd;
    temp_exists_ = true;
    HoldAgainstCleanUp();
    return true;
  }

  bool Write(const char* data, std::size_t size, std::string* reason) override {
    if (WriteAll(fd_, data, size, reason)) return true;
    Abandon();
    return false;
  }

  bool WritePieces(const ByteSpan* pieces, std::size_t count,
                   std::string* reason) override {
    // writev takes at most IOV_MAX pieces a call, and may write less than
    // all it is given.
    std::vector<iovec> vectors(count);
    for (std::size_t i = 0; i < count; ++i) {
      vectors[i].iov_base = const_cast<char*>(pieces[i].data);
      vectors[i].iov_len = pieces[i].size;
    }
    std::size_t next = 0;
    while (next < count) {
      int batch = static_cast<int>(count - next < IOV_MAX ? count - next : IOV_MAX);
      ssize_t written = writev(fd_, &vectors[next], batch);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        *reason = ErrnoText(written < 0 ? errno : ENOSPC);
        Abandon();
        return false;
      }
      std::size_t left = static_cast<std::size_t>(written);
      while (next < count && left >= vectors[next].iov_len) {
        left -= vectors[next].iov_len;
        ++next;
      }
      if (left > 0) {
        vectors[next].iov_base = static_cast<char*>(vectors[next].iov_base) + left;
        vectors[next].iov_len -= left;
      }
      while (next < count && vectors[next].iov_len == 0) ++next;
    }
    return true;
  }

  bool Sync(std::string* reason) override {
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
    bool ok = fchmod(fd_, mode) == 0;
    struct stat new_info;
    if (ok && old_exists && geteuid() == 0 && fstat(fd_, &new_info) == 0 &&
        (new_info.st_uid != old_info.st_uid ||
         new_info.st_gid != old_info.st_gid)) {
      ok = fchown(fd_, old_info.st_uid, old_info.st_gid) == 0;
      // chown clears set-id bits; put them back.
      if (ok && (mode & 06000) != 0) ok = fchmod(fd_, mode) == 0;
    }
    // A failed fsync is never retried: the kernel may already have dropped
    // the dirty pages, so a second fsync could report success for lost data.
    if (ok) ok = fsync(fd_) == 0;
    if (ok && !temp_exists_) ok = NameUnnamedFile();
    if (!ok) {
      *reason = ErrnoText(errno);
      Abandon();
      return false;
    }
    return true;
  }

  bool Close(std::string* reason) override {
    int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) {
      *reason = ErrnoText(errno);
      Abandon();
      return false;
    }
    return true;
  }

  bool KeepBackup(std::string* reason) override {
    if (!target_existed_) return true;
    std::string base = BaseNameOf(target_);
    std::string backup = directory_ + "/" + BackupName(base);
    std::string temp;
    // A second name for the old file is the backup at no cost; where the
    // file system has no hard links, a copy of it.
    int error = 0;
    for (int number = 0; number < kTempAttempts; ++number) {
      temp = TemporaryName(temp_prefix_, number);
      if (link(target_.c_str(), temp.c_str()) == 0) {
        error = 0;
        break;
      }
      error = errno;
      if (error != EEXIST) break;
    }
    if (error != 0 && !CopyOldFile(&temp, &error)) {
      *reason = "cannot keep the backup " + backup + ": " + ErrnoText(error);
      Abandon();
      return false;
    }
    if (rename(temp.c_str(), backup.c_str()) != 0) {
      error = errno;
      unlink(temp.c_str());
      *reason = "cannot keep the backup " + backup + ": " + ErrnoText(error);
      Abandon();
      return false;
    }
    return true;
  }

  bool Replace(std::string* reason) override {
    if (!target_existed_) {
      // A list that was not there is created only if it is still not there:
      // a file another program made meanwhile is not overwritten.
      if (link(temp_.c_str(), target_.c_str()) == 0) {
        unlink(temp_.c_str());
        temp_exists_ = false;
      } else if (errno == EEXIST) {
        *reason = "the list was created by another program meanwhile";
        Abandon();
        return false;
      }
    }
    if (temp_exists_ && rename(temp_.c_str(), target_.c_str()) != 0) {
      *reason = ErrnoText(errno);
      Abandon();
      return false;
    }
    temp_exists_ = false;
    ReleaseHold();
    // Flush the directory so that the rename survives a crash. The new
    // contents are already in place, so a failure here cannot be undone and
    // is not a failed save.
    int dir = open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      fsync(dir);
      close(dir);
    }
    return true;
  }

 private:
  // A flock on the new file tells a run cleaning up leftovers that this one
  // is alive. It is taken through a descriptor of its own, which stays open
  // from creation to the rename, so that closing the written descriptor
  // (and seeing its errors) does not let go of it.
  void HoldAgainstCleanUp() {
    char proc[40];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd_);
    hold_fd_ = open(temp_exists_ ? temp_.c_str() : proc, O_RDONLY | O_CLOEXEC);
    if (hold_fd_ >= 0) flock(hold_fd_, LOCK_EX | LOCK_NB);
  }
  void ReleaseHold() {
    if (hold_fd_ >= 0) close(hold_fd_);
    hold_fd_ = -1;
  }

  // A copy of the old file, flushed, with its permission bits, as a new
  // numbered file, named in `*temp`.
  bool CopyOldFile(std::string* temp, int* error) {
    int in = open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (in < 0) {
      *error = errno;
      return false;
    }
    struct stat info;
    int out = fstat(in, &info) == 0 ? CreateNumbered(temp_prefix_, temp) : -1;
    if (out < 0) {
      *error = errno;
      close(in);
      return false;
    }
    bool ok = true;
    char buffer[64 * 1024];
    for (;;) {
      ssize_t count = read(in, buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) {
        ok = count == 0;
        break;
      }
      std::string ignored;
      if (!WriteAll(out, buffer, static_cast<std::size_t>(count), &ignored)) {
        ok = false;
        break;
      }
    }
    if (ok) ok = fchmod(out, info.st_mode & 07777) == 0 && fsync(out) == 0;
    *error = errno;
    ok = close(out) == 0 && ok;
    close(in);
    if (!ok) unlink(temp->c_str());
    return ok;
  }

  // Gives the unnamed file the first free numbered name.
  bool NameUnnamedFile() {
    char proc[40];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd_);
    for (int number = 0; number < kTempAttempts; ++number) {
      temp_ = TemporaryName(temp_prefix_, number);
      if (linkat(AT_FDCWD, proc, AT_FDCWD, temp_.c_str(), AT_SYMLINK_FOLLOW) ==
          0) {
        temp_exists_ = true;
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  void Abandon() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (temp_exists_) unlink(temp_.c_str());
    temp_exists_ = false;
    ReleaseHold();
  }

  StopSignalsHeld held_;
  std::string target_;
  std::string directory_;
  std::string temp_prefix_;  // the new file's name before its number
  std::string temp_;         // its name, once it has one
  int fd_ = -1;
  int hold_fd_ = -1;
  bool temp_exists_ = false;  // a file by that name is there to remove
  bool target_existed_ = false;
};

// --- The file system ---------------------------------------------------------

class PosixFileSystem : public FileSystem {
 public:
  LockStatus LockList(const std::string& path, double wait_seconds,
                      std::unique_ptr<ListLock>* lock,
                      std::string* reason) override {
    std::string target;
    if (!ResolveLinks(path, &target, reason)) return LockStatus::kFailed;
    Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(
                               wait_seconds > 0 ? wait_seconds : 0));
    for (;;) {
      FileStatus status;
      struct stat info;
      int fd = OpenRegularFile(target, &status, reason, &info);
      bool missing = status == FileStatus::kNotFound;
      if (status == FileStatus::kOtherError) return LockStatus::kFailed;
      if (missing) {
        // No list to lock yet: its directory stands in for it until the
        // first save has created it.
        fd = open(DirectoryOf(target).c_str(),
                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
          *reason = ErrnoText(errno);
          return LockStatus::kFailed;
        }
      }
      int error = LockUntil(fd, deadline);
      if (error != 0) {
        close(fd);
        if (error == EWOULDBLOCK) return LockStatus::kBusy;
        *reason = ErrnoText(error);
        return LockStatus::kFailed;
      }
      // The holder before us may have renamed a new version over the list:
      // then this lock is on a file that is no longer the list. Start again.
      struct stat now;
      bool exists = stat(target.c_str(), &now) == 0;
      if (missing ? !exists : exists && SameFile(info, now)) {
        lock->reset(new PosixListLock(
            fd, missing, missing ? 0 : static_cast<std::uint64_t>(info.st_size)));
        return LockStatus::kLocked;
      }
      close(fd);
    }
  }

  FileStatus OpenForReading(const std::string& path,
                            std::unique_ptr<ReadableFile>* file,
                            std::string* reason) override {
    FileStatus status;
    struct stat info;
    int fd = OpenRegularFile(path, &status, reason, &info);
    if (fd < 0) return status;
    file->reset(new PosixReadableFile(
        fd, static_cast<std::uint64_t>(info.st_size), true));
    return FileStatus::kOkay;
  }

  bool CreateNewVersion(const std::string& path, std::unique_ptr<NewFile>* file,
                        std::string* reason) override {
    std::string target;
    if (!ResolveLinks(path, &target, reason)) return false;
    // A list the user may not write is not replaced behind its back, even
    // where the directory would allow it (root may, as with any file).
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 &&
        errno != ENOENT) {
      *reason = ErrnoText(errno);
      return false;
    }
    std::string directory = DirectoryOf(target);
    std::unique_ptr<PosixNewFile> created(new PosixNewFile(
        target, directory, directory + "/" + TemporaryPrefix(BaseNameOf(target))));
    if (!created->Create(reason)) return false;
    *file = std::move(created);
    return true;
  }

  int RemoveLeftovers(const std::string& path) override {
    std::string target;
    std::string ignored;
    if (!ResolveLinks(path, &target, &ignored)) return 0;
    std::string directory = DirectoryOf(target);
    std::string prefix = directory + "/" + TemporaryPrefix(BaseNameOf(target));
    int removed = 0;
    for (int number = 0; number < kLeftoverNumbers; ++number) {
      std::string leftover = TemporaryName(prefix, number);
      int fd = open(leftover.c_str(),
                    O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
      if (fd < 0) continue;
      struct stat info;
      struct stat list;
      // A run that is still writing holds its file locked. A second name of
      // the list itself (a backup cut short) is only a name.
      bool is_list = stat(target.c_str(), &list) == 0 &&
                     fstat(fd, &info) == 0 && SameFile(info, list);
      if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
          (is_list || flock(fd, LOCK_EX | LOCK_NB) == 0) &&
          unlink(leftover.c_str()) == 0) {
        ++removed;
      }
      close(fd);
    }
    return removed;
  }
};

}  // namespace

FileSystem& SystemFileSystem() {
  static PosixFileSystem file_system;
  return file_system;
}

}  // namespace fbrenew
