#include <dirent.h>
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

// The status of a failed call, from its errno; `reason` gets the system's
// text for it.
FileStatus Failure(int error, std::string* reason) {
  *reason = ErrnoText(error);
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return FileStatus::kNotFound;
    case EEXIST:
      return FileStatus::kExists;
    case EACCES:
    case EPERM:
    case EROFS:
      return FileStatus::kDenied;
    default:
      return FileStatus::kOtherError;
  }
}

std::string DirectoryPart(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Follows symbolic links from `path` to the file they finally name, which
// need not exist yet (a dangling link names the file to create).
//
// Run as root (a cron job), the program follows a link only when root owns
// it or its owner owns what it leads to, as the kernel's protected-symlinks
// rule does in sticky directories: another user's link in a download area
// must not turn root's save against a file of root's, nor make root create
// a file where that user may not.
bool FollowLinks(const std::string& path, std::string* target,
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
    struct stat pointed;
    if (geteuid() == 0 && info.st_uid != 0 &&
        (stat(next.c_str(), &pointed) != 0 || pointed.st_uid != info.st_uid)) {
      *reason = "refused as root: the symbolic link " + current +
                " belongs to user " + std::to_string(info.st_uid) +
                ", and what it leads to does not";
      return false;
    }
    current = next;
  }
  *reason = ErrnoText(ELOOP);
  return false;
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
  PosixListLock(std::string target, int fd, bool missing, std::uint64_t size)
      : target_(std::move(target)), fd_(fd), missing_(missing), size_(size) {}
  ~PosixListLock() override { close(fd_); }

  const std::string& target() const override { return target_; }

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
  std::string target_;
  int fd_;
  bool missing_;
  std::uint64_t size_;
};

// --- Writing -----------------------------------------------------------------

// Holds back the signals that ask the program to stop (interrupt,
// termination, hang-up). A signal that arrives meanwhile takes effect when
// the mask is restored.
class StopSignalsHeld : public StopHold {
 public:
  StopSignalsHeld() {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGHUP);
    sigprocmask(SIG_BLOCK, &stops, &old_mask_);
  }
  ~StopSignalsHeld() override { sigprocmask(SIG_SETMASK, &old_mask_, nullptr); }

 private:
  sigset_t old_mask_;
};

// "/proc/self/fd/N": the open file `fd` by a name, for linkat and open.
std::string ProcName(int fd) {
  char proc[40];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  return proc;
}

class PosixWritableFile : public WritableFile {
 public:
  ~PosixWritableFile() override {
    if (fd_ >= 0) close(fd_);
    if (named_ && !kept_) unlink(name_.c_str());
    if (hold_fd_ >= 0) close(hold_fd_);
  }

  // An unnamed file (O_TMPFILE) gets its name only from Keep, so that a
  // killed run leaves nothing behind; without /proc, or on a file system
  // that has no unnamed files, it is named from the start.
  FileStatus Create(const std::string& name, std::string* reason) {
    name_ = name;
#ifdef O_TMPFILE
    if (access("/proc/self/fd", X_OK) == 0) {
      fd_ = open(DirectoryPart(name).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                 0600);
      if (fd_ >= 0) {
        HoldAgainstCleanUp();
        return FileStatus::kOkay;
      }
    }
#endif
    fd_ = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ < 0) return Failure(errno, reason);
    named_ = true;
    HoldAgainstCleanUp();
    return FileStatus::kOkay;
  }

  bool Write(const char* data, std::size_t size, std::string* reason) override {
    return WriteAll(fd_, data, size, reason);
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

  bool Flush(const std::string& model, std::string* reason) override {
    struct stat old_info;
    bool old_exists = stat(model.c_str(), &old_info) == 0;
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
    if (!ok) *reason = ErrnoText(errno);
    return ok;
  }

  FileStatus Keep(const std::string& name, std::string* reason) override {
    if (named_) {
      if (name != name_) return Failure(EINVAL, reason);
      kept_ = true;
      return FileStatus::kOkay;
    }
    if (linkat(AT_FDCWD, ProcName(fd_).c_str(), AT_FDCWD, name.c_str(),
               AT_SYMLINK_FOLLOW) != 0) {
      return Failure(errno, reason);
    }
    name_ = name;
    named_ = true;
    kept_ = true;
    return FileStatus::kOkay;
  }

  bool Close(std::string* reason) override {
    int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) {
      *reason = ErrnoText(errno);
      return false;
    }
    return true;
  }

 private:
  // A flock on the new file tells a run cleaning up leftovers that this one
  // is alive. It is taken through a descriptor of its own, which stays open
  // until the file is destroyed (after the rename), so that closing the
  // written descriptor (and seeing its errors) does not let go of it.
  void HoldAgainstCleanUp() {
    hold_fd_ = open(named_ ? name_.c_str() : ProcName(fd_).c_str(),
                    O_RDONLY | O_CLOEXEC);
    if (hold_fd_ >= 0) flock(hold_fd_, LOCK_EX | LOCK_NB);
  }

  std::string name_;
  int fd_ = -1;
  int hold_fd_ = -1;
  bool named_ = false;  // a file by that name is there
  bool kept_ = false;
};

// A copy of `from` at `to`, made only if `to` is free, flushed, with the
// permission bits of `from`.
FileStatus CopyFile(const std::string& from, const std::string& to,
                    std::string* reason) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (in < 0) return Failure(errno, reason);
  struct stat info;
  if (fstat(in, &info) != 0) {
    int error = errno;
    close(in);
    return Failure(error, reason);
  }
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    int error = errno;
    close(in);
    return Failure(error, reason);
  }
  bool ok = true;
  char buffer[64 * 1024];
  for (;;) {
    ssize_t count = read(in, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      *reason = ErrnoText(errno);
      ok = false;
      break;
    }
    if (count == 0) break;
    if (!WriteAll(out, buffer, static_cast<std::size_t>(count), reason)) {
      ok = false;
      break;
    }
  }
  if (ok && (fchmod(out, info.st_mode & 07777) != 0 || fsync(out) != 0)) {
    *reason = ErrnoText(errno);
    ok = false;
  }
  if (close(out) != 0 && ok) {
    *reason = ErrnoText(errno);
    ok = false;
  }
  close(in);
  if (!ok) unlink(to.c_str());
  return ok ? FileStatus::kOkay : FileStatus::kOtherError;
}

// --- The file system ---------------------------------------------------------

class PosixFileSystem : public FileSystem {
 public:
  LockStatus LockList(const std::string& path, double wait_seconds,
                      std::unique_ptr<ListLock>* lock,
                      std::string* reason) override {
    std::string target;
    if (!FollowLinks(path, &target, reason)) return LockStatus::kFailed;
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
        fd = open(DirectoryPart(target).c_str(),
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
            target, fd, missing,
            missing ? 0 : static_cast<std::uint64_t>(info.st_size)));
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

  FileStatus Stat(const std::string& path, FileInfo* info,
                  std::string* reason) override {
    struct stat found;
    if (stat(path.c_str(), &found) != 0) return Failure(errno, reason);
    info->regular = S_ISREG(found.st_mode);
    info->directory = S_ISDIR(found.st_mode);
    info->size = static_cast<std::uint64_t>(found.st_size);
    info->volume = static_cast<std::uint64_t>(found.st_dev);
    info->index = static_cast<std::uint64_t>(found.st_ino);
    return FileStatus::kOkay;
  }

  FileStatus ReadDirectory(const std::string& path, DirectoryRead read,
                           std::vector<DirectoryEntry>* entries,
                           std::string* reason) override {
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Failure(errno, reason);
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
      int error = errno;
      close(fd);
      return Failure(error, reason);
    }
    entries->clear();
    FileStatus status = FileStatus::kOkay;
    for (;;) {
      errno = 0;
      dirent* found = readdir(dir);
      if (found == nullptr) {
        if (errno != 0) status = Failure(errno, reason);
        break;
      }
      std::string name = found->d_name;
      if (name == "." || name == "..") continue;
      if (entries->size() == kMaxDirectoryEntries) {
        *reason = "more than " + std::to_string(kMaxDirectoryEntries) +
                  " names in the directory";
        status = FileStatus::kOtherError;
        break;
      }
      DirectoryEntry entry;
      entry.name = name;
      // The directory's own record says what most names are; a link, or a
      // file system that does not say, takes a call for each.
      bool known = found->d_type == DT_REG || found->d_type == DT_DIR;
      struct stat info;
      if (known && read == DirectoryRead::kKinds) {
        entry.directory = found->d_type == DT_DIR;
      } else if (fstatat(dirfd(dir), found->d_name, &info, 0) == 0) {
        entry.directory = S_ISDIR(info.st_mode);
        if (read == DirectoryRead::kDetails) {
          entry.size = static_cast<std::uint64_t>(info.st_size);
          entry.modified = static_cast<std::int64_t>(info.st_mtime);
        }
      }
      entries->push_back(std::move(entry));
    }
    closedir(dir);
    return status;
  }

  bool ResolveLinks(const std::string& path, std::string* target,
                    std::string* reason) override {
    return FollowLinks(path, target, reason);
  }

  FileStatus CheckWritable(const std::string& path,
                           std::string* reason) override {
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ||
        errno == ENOENT) {
      return FileStatus::kOkay;
    }
    return Failure(errno, reason);
  }

  FileStatus CreateTemporary(const std::string& name,
                             std::unique_ptr<WritableFile>* file,
                             std::string* reason) override {
    std::unique_ptr<PosixWritableFile> created(new PosixWritableFile);
    FileStatus status = created->Create(name, reason);
    if (status == FileStatus::kOkay) *file = std::move(created);
    return status;
  }

  FileStatus Rename(const std::string& from, const std::string& to,
                    bool replace, std::string* reason) override {
    if (replace) {
      if (rename(from.c_str(), to.c_str()) != 0) return Failure(errno, reason);
      return FileStatus::kOkay;
    }
    // A second name, made only where there is none yet, then the first
    // name goes.
    if (link(from.c_str(), to.c_str()) != 0) return Failure(errno, reason);
    unlink(from.c_str());
    return FileStatus::kOkay;
  }

  FileStatus LinkOrCopy(const std::string& from, const std::string& to,
                        std::string* reason) override {
    if (link(from.c_str(), to.c_str()) == 0) return FileStatus::kOkay;
    if (errno == EEXIST || errno == ENOENT) return Failure(errno, reason);
    return CopyFile(from, to, reason);
  }

  FileStatus Remove(const std::string& path, std::string* reason) override {
    if (unlink(path.c_str()) != 0) return Failure(errno, reason);
    return FileStatus::kOkay;
  }

  bool RemoveAbandoned(const std::string& path,
                       const std::string& list) override {
    int fd = open(path.c_str(),
                  O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat info;
    struct stat list_info;
    bool removed = false;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
      // A run that is still writing holds its file locked. A second name of
      // the list itself (a backup cut short) is only a name: the list's
      // own lock is on it.
      bool is_list = stat(list.c_str(), &list_info) == 0 &&
                     SameFile(info, list_info);
      removed = (is_list || flock(fd, LOCK_EX | LOCK_NB) == 0) &&
                unlink(path.c_str()) == 0;
    }
    close(fd);
    return removed;
  }

  bool FindByPrefix(const std::string&, std::vector<std::string>*) override {
    // Only by reading through the directory.
    return false;
  }

  void FlushDirectory(const std::string& directory) override {
    int dir = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      fsync(dir);
      close(dir);
    }
  }

  std::string DirectoryOf(const std::string& path) const override {
    return DirectoryPart(path);
  }
  std::string FileNameOf(const std::string& path) const override {
    return path.substr(path.rfind('/') + 1);
  }
  std::string Join(const std::string& directory,
                   const std::string& name) const override {
    if (directory.empty()) return name;
    if (directory.back() == '/') return directory + name;
    return directory + "/" + name;
  }

  std::unique_ptr<StopHold> HoldStopSignals() override {
    return std::unique_ptr<StopHold>(new StopSignalsHeld);
  }
};

}  // namespace

FileSystem& SystemFileSystem() {
  static PosixFileSystem file_system;
  return file_system;
}

}  // namespace fbrenew
