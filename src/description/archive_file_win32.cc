// OpenArchiveFile on Windows: a file read at any offset with ReadFile.
#include <windows.h>

#include <memory>
#include <string>

#include "description/archive_description.h"

namespace fbrenew {
namespace {

// The messages the program gives on POSIX for the same failures.
std::string OpenErrorText(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return "No such file or directory";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return "Permission denied";
    default:
      return "cannot be opened (Windows error " + std::to_string(error) + ")";
  }
}

class WinArchiveFile : public ArchiveSource {
 public:
  WinArchiveFile(HANDLE handle, std::uint64_t size)
      : handle_(handle), size_(size) {}
  ~WinArchiveFile() override { CloseHandle(handle_); }

  std::uint64_t Size() const override { return size_; }

  long ReadAt(std::uint64_t offset, char* buffer, std::size_t size,
              std::string* reason) override {
    // An offset at or past the size found at open ends the data (0) without calling ReadFile, as
    // on POSIX.
    if (offset >= size_) return 0;
    // ReadFile takes the 64-bit offset split into two 32-bit halves in the OVERLAPPED: offset
    // 0x100000010 gives Offset 0x10 and OffsetHigh 1.
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    // Each request is capped at 1 GiB, so it fits a DWORD and the count returned fits a 32-bit
    // long; callers read again for the rest.
    DWORD wanted = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD got = 0;
    if (!ReadFile(handle_, buffer, wanted, &got, &at)) {
      DWORD error = GetLastError();
      // A read that starts past the end counts as the end of the file, not as an error.
      if (error == ERROR_HANDLE_EOF) return 0;
      *reason = "Input/output error";
      return -1;
    }
    return static_cast<long>(got);
  }

 private:
  HANDLE handle_;
  std::uint64_t size_;
};

}  // namespace

bool OpenArchiveFile(const std::string& path,
                     std::unique_ptr<ArchiveSource>* file,
                     std::string* reason) {
  // Passing -1 makes the length include the terminating null; a path that does not convert is
  // reported like a missing file.
  int length = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
  if (length <= 0) {
    *reason = OpenErrorText(ERROR_INVALID_NAME);
    return false;
  }
  // The buffer holds `length` wide characters, terminator included, so c_str() ends where the
  // converted path does.
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, &wide[0], length);
  // FILE_FLAG_BACKUP_SEMANTICS opens a directory too, so that it can be
  // refused by name rather than as "Permission denied".
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *reason = OpenErrorText(GetLastError());
    return false;
  }
  BY_HANDLE_FILE_INFORMATION information;
  // FILE_TYPE_DISK refuses pipes, consoles and devices, which have no offsets to read at.
  if (!GetFileInformationByHandle(handle, &information) ||
      GetFileType(handle) != FILE_TYPE_DISK) {
    *reason = "not a regular file";
    CloseHandle(handle);
    return false;
  }
  // Needed here because FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW succeed on a directory.
  if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    *reason = "Is a directory";
    CloseHandle(handle);
    return false;
  }
  file->reset(new WinArchiveFile(
      handle, static_cast<std::uint64_t>(information.nFileSizeHigh) << 32 |
                  information.nFileSizeLow));
  return true;
}

}  // namespace fbrenew
