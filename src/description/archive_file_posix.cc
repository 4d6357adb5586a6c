// OpenArchiveFile on POSIX: a regular file read with pread.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "description/archive_description.h"

namespace fbrenew {
namespace {

class PosixArchiveFile : public ArchiveSource {
 public:
  PosixArchiveFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~PosixArchiveFile() override { close(fd_); }

  std::uint64_t Size() const override { return size_; }

  long ReadAt(std::uint64_t offset, char* buffer, std::size_t size,
              std::string* reason) override {
    if (offset >= size_) return 0;
    for (;;) {
      ssize_t count = pread(fd_, buffer, size, static_cast<off_t>(offset));
      if (count >= 0) return static_cast<long>(count);
      if (errno == EINTR) continue;
      *reason = std::strerror(errno);
      return -1;
    }
  }

 private:
  int fd_;
  std::uint64_t size_;
};

}  // namespace

bool OpenArchiveFile(const std::string& path,
                     std::unique_ptr<ArchiveSource>* file,
                     std::string* reason) {
  // O_NONBLOCK: a FIFO put in the archive's place must not hang the open.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    int error = errno;
    // A socket, or a device with no driver behind it, cannot be opened.
    *reason = error == ENXIO ? "not a regular file" : std::strerror(error);
    return false;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    *reason = std::strerror(errno);
    close(fd);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    *reason = S_ISDIR(info.st_mode) ? std::strerror(EISDIR)
                                    : "not a regular file";
    close(fd);
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file->reset(new PosixArchiveFile(fd, static_cast<std::uint64_t>(info.st_size)));
  return true;
}

}  // namespace fbrenew
