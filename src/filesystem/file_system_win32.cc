#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "filesystem/file_system.h"

namespace fbrenew {
namespace {

// ReadFile and WriteFile take 32-bit counts; larger requests go in pieces.
constexpr DWORD kMaxTransfer = 1u << 30;

// Paths this long get the \\?\ form, which lifts the MAX_PATH limit. The
// margin leaves room for the temporary file's longer name.
constexpr std::size_t kLongPath = MAX_PATH - 40;

// The system's own text for `error`, in UTF-8 without its final line end
// and full stop; the number only when the system has no text for it.
std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message;
  if (length != 0 && text != nullptr) {
    while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' ||
                          text[length - 1] == L' ' || text[length - 1] == L'.')) {
      --length;
    }
    int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length),
                                   nullptr, 0, nullptr, nullptr);
    if (size > 0) {
      message.assign(static_cast<std::size_t>(size), '\0');
      WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length),
                          &message[0], size, nullptr, nullptr);
    }
  }
  if (text != nullptr) LocalFree(text);
  if (message.empty()) {
    char number[40];
    std::snprintf(number, sizeof number, "system error %lu",
                  static_cast<unsigned long>(error));
    message = number;
  }
  return message;
}

// Short texts for the failures a list file meets, worded like the POSIX
// build's, so that a diagnostic reads the same on both systems.
std::string ErrorText(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return "No such file or directory";
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
      return "Permission denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return "File in use by another process";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "No space left on device";
    case ERROR_WRITE_PROTECT:
      return "Read-only file system";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return "File exists";
    case ERROR_DIRECTORY:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return "Invalid file name";
    case ERROR_FILENAME_EXCED_RANGE:
      return "File name too long";
    case ERROR_NOT_SAME_DEVICE:
      return "Invalid cross-device link";
    case ERROR_TOO_MANY_OPEN_FILES:
      return "Too many open files";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return "Cannot allocate memory";
    case ERROR_CANT_RESOLVE_FILENAME:
      return "Too many levels of symbolic links";
    case ERROR_NOT_READY:
      return "Device not ready";
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
    case ERROR_SECTOR_NOT_FOUND:
      return "Input/output error";
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
      return "Network error";
    default:
      return SystemMessage(error);
  }
}

std::string LastErrorText() { return ErrorText(GetLastError()); }

// File names are UTF-8 inside the program: the arguments arrive in UTF-16
// and are turned into UTF-8 at start-up, so no name is lost to a code page.
bool Widen(const char* name, std::wstring* wide, std::string* reason) {
  int length = MultiByteToWideChar(CP_UTF8, 0, name, -1, nullptr, 0);
  if (length <= 0) {
    *reason = ErrorText(ERROR_INVALID_NAME);
    return false;
  }
  wide->assign(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, name, -1, &(*wide)[0], length);
  wide->resize(static_cast<std::size_t>(length - 1));
  return true;
}

// A path for a message, in UTF-8.
std::string Narrow(const std::wstring& wide) {
  int size = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(),
                                 static_cast<int>(wide.size()), nullptr, 0,
                                 nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()),
                      &text[0], size, nullptr, nullptr);
  return text;
}

// UTF-8 text as UTF-16.
std::wstring Widened(const std::string& text) {
  int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(),
                                 static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                      &wide[0], size);
  return wide;
}

bool HasPrefix(const std::wstring& path, const wchar_t* prefix) {
  return path.compare(0, std::wcslen(prefix), prefix) == 0;
}

// A long path in its \\?\ form, whole and with backslashes only, as that form
// requires; shorter paths stay as they are.
std::wstring UsablePath(const std::wstring& path) {
  if (path.size() < kLongPath || HasPrefix(path, L"\\\\?\\") ||
      HasPrefix(path, L"\\\\.\\")) {
    return path;
  }
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  DWORD length = GetFullPathNameW(path.c_str(), size, &full[0], nullptr);
  if (length == 0 || length >= size) return path;
  full.resize(length);
  if (HasPrefix(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

bool IsDirectory(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The full path the system gives the open file `file`, links followed.
bool FinalPathOf(HANDLE file, std::wstring* path) {
  path->assign(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(
      file, &(*path)[0], static_cast<DWORD>(path->size()), FILE_NAME_NORMALIZED);
  if (length >= path->size()) {
    path->assign(length + 1, L'\0');
    length = GetFinalPathNameByHandleW(file, &(*path)[0],
                                       static_cast<DWORD>(path->size()),
                                       FILE_NAME_NORMALIZED);
  }
  if (length == 0 || length >= path->size()) return false;
  path->resize(length);
  return true;
}

// The file a symbolic link finally names; any other path as it is. A link
// whose target cannot be opened is replaced itself.
std::wstring ResolveLinks(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return path;
  }
  HANDLE file = CreateFileW(
      path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return path;
  std::wstring target;
  bool found = FinalPathOf(file, &target);
  CloseHandle(file);
  if (!found) return path;
  return target;
}

// Where the file name of `path` begins.
std::wstring::size_type NameStart(const std::wstring& path) {
  std::wstring::size_type cut = path.find_last_of(L"\\/");
  if (cut != std::wstring::npos) return cut + 1;
  // "C:files.bbs" lies in drive C's current directory.
  return path.size() >= 2 && path[1] == L':' ? 2 : 0;
}

// The directory part of `path`, with its separator ("" for a bare name).
std::wstring DirectoryPart(const std::wstring& path) {
  return path.substr(0, NameStart(path));
}

constexpr std::size_t kTempDigits = 6;
// A new file is named "NAME.fbrenew-000000", or with the next number while
// that name is taken: runs on one list save one at a time, so the first is
// nearly always free, and what a killed run left is found again by name.
constexpr unsigned kTempAttempts = 100;
constexpr unsigned kLeftoverNumbers = 8;

// The temporary file's name before its number: the target's directory, a
// dot, the target's own name (cut so that the whole stays within the 255
// characters a name may hold) and ".fbrenew-".
std::wstring TemporaryPrefix(const std::wstring& target) {
  std::wstring base = target.substr(NameStart(target));
  if (base.size() > 255 - 1 - 9 - kTempDigits) {
    base.resize(255 - 1 - 9 - kTempDigits);
  }
  return DirectoryPart(target) + L"." + base + L".fbrenew-";
}

// The temporary file's name with the number `number`, as six digits.
std::wstring TemporaryName(const std::wstring& target, unsigned number) {
  wchar_t digits[16];
  swprintf(digits, sizeof digits / sizeof digits[0], L"%06u", number);
  return TemporaryPrefix(target) + digits;
}

using Clock = std::chrono::steady_clock;

Clock::time_point DeadlineAfter(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(
                                seconds > 0 ? seconds : 0));
}

// Milliseconds left until `deadline`, for the wait functions.
DWORD MillisecondsUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - Clock::now());
  return left.count() <= 0 ? 0 : static_cast<DWORD>(left.count());
}

// Another program has the file open in a way that keeps us out: worth
// waiting for, unlike other failures.
bool IsInUse(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_USER_MAPPED_FILE;
}

// --- Reading -----------------------------------------------------------------

class WinReadableFile : public ReadableFile {
 public:
  WinReadableFile(HANDLE file, std::uint64_t size, bool owned)
      : file_(file), size_(size), owned_(owned) {}
  ~WinReadableFile() override {
    if (owned_) CloseHandle(file_);
  }

  long Read(char* buffer, std::size_t size, std::string* reason) override {
    DWORD wanted =
        size > kMaxTransfer ? kMaxTransfer : static_cast<DWORD>(size);
    DWORD count = 0;
    if (!ReadFile(file_, buffer, wanted, &count, nullptr)) {
      if (GetLastError() == ERROR_HANDLE_EOF) return 0;
      *reason = LastErrorText();
      return -1;
    }
    return static_cast<long>(count);
  }
  std::uint64_t SizeHint() const override { return size_; }

 private:
  HANDLE file_;
  std::uint64_t size_;
  bool owned_;
};

// Opens `path` as a regular file for reading with the given sharing;
// INVALID_HANDLE_VALUE with `status`, `error` and `reason` set when it
// cannot be.
HANDLE OpenRegularFile(const std::wstring& path, DWORD share,
                       FileStatus* status, DWORD* error, std::string* reason,
                       std::uint64_t* size) {
  HANDLE file = CreateFileW(
      path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    if (*error == ERROR_FILE_NOT_FOUND) {
      *reason = ErrorText(*error);
      *status = FileStatus::kNotFound;
      return file;
    }
    // Opening a directory as a file is refused as access denied.
    *reason = *error == ERROR_ACCESS_DENIED && IsDirectory(path)
                  ? "Is a directory"
                  : ErrorText(*error);
    *status = FileStatus::kOtherError;
    return file;
  }
  *error = 0;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(file) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(file, &info)) {
    *reason = "not a regular file";
    CloseHandle(file);
    *status = FileStatus::kOtherError;
    return INVALID_HANDLE_VALUE;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    *reason = "Is a directory";
    CloseHandle(file);
    *status = FileStatus::kOtherError;
    return INVALID_HANDLE_VALUE;
  }
  *size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
          info.nFileSizeLow;
  *status = FileStatus::kOkay;
  return file;
}

// --- Locking -----------------------------------------------------------------

// The name every run gives the lock of the list at `target`: the list's
// full path as the system resolves it (links followed, the case of each
// part as stored), folded to lower case and hashed into a mutex name.
bool LockName(const std::wstring& target, std::wstring* name,
              std::string* reason) {
  std::wstring directory = DirectoryPart(target);
  if (directory.empty()) directory = L".";
  HANDLE handle = CreateFileW(
      directory.c_str(), 0,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *reason = LastErrorText();
    return false;
  }
  std::wstring full;
  if (!FinalPathOf(handle, &full)) full = directory;
  CloseHandle(handle);
  full += L"\\" + target.substr(NameStart(target));
  CharLowerBuffW(&full[0], static_cast<DWORD>(full.size()));
  // FNV-1a over the UTF-16 units.
  unsigned long long hash = 14695981039346656037ull;
  for (wchar_t c : full) {
    hash ^= static_cast<unsigned long long>(c);
    hash *= 1099511628211ull;
  }
  wchar_t text[64];
  std::swprintf(text, 64, L"fbrenew-list-%016llx", hash);
  *name = text;
  return true;
}

// A mutex that every session on the machine sees when it may, else one for
// this session's programs.
HANDLE OpenLockMutex(const std::wstring& name) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, (L"Global\\" + name).c_str());
  if (mutex == nullptr && GetLastError() == ERROR_ACCESS_DENIED) {
    mutex = CreateMutexW(nullptr, FALSE, (L"Local\\" + name).c_str());
  }
  return mutex;
}

class WinListLock;

// The list this process holds locked, so that its save can let go of the
// list's handle just before the new version takes the list's place. The
// program runs one thread.
WinListLock* held_lock = nullptr;

class WinListLock : public ListLock {
 public:
  WinListLock(HANDLE mutex, HANDLE file, std::uint64_t size,
              std::wstring target, double wait_seconds)
      : mutex_(mutex),
        file_(file),
        size_(size),
        target_(std::move(target)),
        wait_seconds_(wait_seconds) {
    held_lock = this;
  }
  ~WinListLock() override {
    {
      if (held_lock == this) held_lock = nullptr;
    }
    LetGoOfList();
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }

  FileStatus OpenList(std::unique_ptr<ReadableFile>* file,
                      std::string*) override {
    if (file_ == INVALID_HANDLE_VALUE) return FileStatus::kNotFound;
    SetFilePointer(file_, 0, nullptr, FILE_BEGIN);
    file->reset(new WinReadableFile(file_, size_, false));
    return FileStatus::kOkay;
  }

  // The handle keeps other programs from writing the list while it is
  // edited; it must go before the list itself can be replaced.
  void LetGoOfList() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }
  const std::wstring& target() const { return target_; }
  double wait_seconds() const { return wait_seconds_; }

 private:
  HANDLE mutex_;
  HANDLE file_;
  std::uint64_t size_;
  std::wstring target_;
  double wait_seconds_;
};

// --- Saving ------------------------------------------------------------------

// Ctrl-C and Ctrl-Break wait while a save runs: the list ends up old or
// new, with nothing left beside it.
BOOL WINAPI IgnoreStopRequest(DWORD) { return TRUE; }

class StopRequestsHeld {
 public:
  StopRequestsHeld() { SetConsoleCtrlHandler(IgnoreStopRequest, TRUE); }
  ~StopRequestsHeld() { SetConsoleCtrlHandler(IgnoreStopRequest, FALSE); }
};

// Marks the open file to be deleted when its last handle closes (also when
// the process is killed), or takes the mark off again.
bool SetDeleteOnClose(HANDLE file, bool on) {
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = on ? TRUE : FALSE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                    sizeof disposition) != 0;
}

class WinNewFile : public NewFile {
 public:
  WinNewFile(std::wstring target, HANDLE file, std::wstring temp,
             bool delete_on_close, double retry_seconds)
      : target_(std::move(target)),
        file_(file),
        temp_(std::move(temp)),
        delete_on_close_(delete_on_close),
        retry_seconds_(retry_seconds) {}
  ~WinNewFile() override { Abandon(); }

  bool Write(const char* data, std::size_t size, std::string* reason) override {
    while (size > 0) {
      DWORD wanted =
          size > kMaxTransfer ? kMaxTransfer : static_cast<DWORD>(size);
      DWORD written = 0;
      if (!WriteFile(file_, data, wanted, &written, nullptr)) {
        *reason = LastErrorText();
        Abandon();
        return false;
      }
      if (written == 0) {
        *reason = ErrorText(ERROR_DISK_FULL);
        Abandon();
        return false;
      }
      data += written;
      size -= written;
    }
    return true;
  }

  bool Sync(std::string* reason) override {
    // The new file keeps the old one's hidden, system and archive marks.
    DWORD old_attributes = GetFileAttributesW(target_.c_str());
    if (old_attributes != INVALID_FILE_ATTRIBUTES) {
      DWORD kept = old_attributes &
                   (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
      if (kept != 0) {
        FILE_BASIC_INFO basic = {};
        basic.FileAttributes = kept;
        SetFileInformationByHandle(file_, FileBasicInfo, &basic, sizeof basic);
      }
    }
    if (!FlushFileBuffers(file_)) {
      *reason = LastErrorText();
      Abandon();
      return false;
    }
    return true;
  }

  bool Close(std::string* reason) override {
    // Complete: from here the file must outlive its handle.
    if (delete_on_close_ && !SetDeleteOnClose(file_, false)) {
      *reason = LastErrorText();
      Abandon();
      return false;
    }
    delete_on_close_ = false;
    HANDLE file = file_;
    file_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(file)) {
      *reason = LastErrorText();
      Abandon();
      return false;
    }
    return true;
  }

  bool KeepBackup(std::string* reason) override {
    if (GetFileAttributesW(target_.c_str()) == INVALID_FILE_ATTRIBUTES) {
      return true;
    }
    // The list's own handle, which keeps writers out, would keep the copy
    // out as well.
    if (held_lock != nullptr && held_lock->target() == target_) {
      held_lock->LetGoOfList();
    }
    std::wstring backup = DirectoryPart(target_) +
                          Widened(BackupName(Narrow(target_.substr(NameStart(target_)))));
    // A second name for the old file is the backup at no cost; where that
    // cannot be had (FAT, or the list held open by this run), a copy.
    DWORD error = ERROR_FILE_EXISTS;
    std::wstring temp;
    for (unsigned number = 0;
         number < kTempAttempts && error == ERROR_FILE_EXISTS; ++number) {
      temp = TemporaryName(target_, number);
      if (CreateHardLinkW(temp.c_str(), target_.c_str(), nullptr) ||
          CopyFileW(target_.c_str(), temp.c_str(), TRUE)) {
        error = ERROR_SUCCESS;
        break;
      }
      error = GetLastError();
      if (error == ERROR_ALREADY_EXISTS) error = ERROR_FILE_EXISTS;
    }
    if (error == ERROR_SUCCESS &&
        !MoveFileExW(temp.c_str(), backup.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      error = GetLastError();
      DeleteFileW(temp.c_str());
    }
    if (error != ERROR_SUCCESS) {
      *reason = "cannot keep the backup " + Narrow(backup) + ": " +
                ErrorText(error);
      Abandon();
      return false;
    }
    return true;
  }

  bool Replace(std::string* reason) override {
    bool existed = GetFileAttributesW(target_.c_str()) != INVALID_FILE_ATTRIBUTES;
    {
      if (held_lock != nullptr && held_lock->target() == target_) {
        held_lock->LetGoOfList();
      }
    }
    // Replace in one step. No MOVEFILE_COPY_ALLOWED: a copy across volumes
    // would not be atomic, and the temporary file sits beside the target
    // anyway. Write-through returns only once the rename is on disk. A list
    // that was not there is created only if it is still not there. Another
    // program that has the list open holds the rename up for a while.
    DWORD flags = MOVEFILE_WRITE_THROUGH;
    if (existed) flags |= MOVEFILE_REPLACE_EXISTING;
    Clock::time_point deadline = DeadlineAfter(retry_seconds_);
    for (;;) {
      if (MoveFileExW(temp_.c_str(), target_.c_str(), flags)) break;
      DWORD error = GetLastError();
      if ((IsInUse(error) || error == ERROR_ACCESS_DENIED) &&
          !IsDirectory(target_) && Clock::now() < deadline) {
        Sleep(50);
        continue;
      }
      if (!existed &&
          (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) {
        *reason = "the list was created by another program meanwhile";
      } else if (error == ERROR_ACCESS_DENIED && IsDirectory(target_)) {
        *reason = "Is a directory";
      } else {
        *reason = ErrorText(error);
      }
      Abandon();
      return false;
    }
    temp_exists_ = false;
    return true;
  }

 private:
  void Abandon() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    // A file marked delete-on-close went with its handle.
    if (temp_exists_ && !delete_on_close_) DeleteFileW(temp_.c_str());
    temp_exists_ = false;
  }

  StopRequestsHeld held_;
  std::wstring target_;
  HANDLE file_;
  std::wstring temp_;
  bool delete_on_close_;
  double retry_seconds_;
  bool temp_exists_ = true;
};

// --- The file system ---------------------------------------------------------

class WinFileSystem : public FileSystem {
 public:
  LockStatus LockList(const std::string& path, double wait_seconds,
                      std::unique_ptr<ListLock>* lock,
                      std::string* reason) override {
    std::wstring wide;
    if (!Widen(path.c_str(), &wide, reason)) return LockStatus::kFailed;
    std::wstring target = ResolveLinks(UsablePath(wide));
    std::wstring name;
    if (!LockName(target, &name, reason)) return LockStatus::kFailed;
    HANDLE mutex = OpenLockMutex(name);
    if (mutex == nullptr) {
      *reason = LastErrorText();
      return LockStatus::kFailed;
    }
    Clock::time_point deadline = DeadlineAfter(wait_seconds);
    DWORD waited = WaitForSingleObject(mutex, MillisecondsUntil(deadline));
    // An abandoned mutex was held by a run that died: it is ours now.
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
      CloseHandle(mutex);
      if (waited == WAIT_TIMEOUT) return LockStatus::kBusy;
      *reason = LastErrorText();
      return LockStatus::kFailed;
    }
    // Other programs may read the list meanwhile, but not write it; one that
    // is writing it now is waited for.
    for (;;) {
      FileStatus status;
      DWORD error;
      std::uint64_t size = 0;
      HANDLE file =
          OpenRegularFile(target, FILE_SHARE_READ, &status, &error, reason, &size);
      if (status == FileStatus::kOkay || status == FileStatus::kNotFound) {
        lock->reset(new WinListLock(mutex, file, size, target, wait_seconds));
        return LockStatus::kLocked;
      }
      if (!IsInUse(error) || Clock::now() >= deadline) {
        ReleaseMutex(mutex);
        CloseHandle(mutex);
        return IsInUse(error) ? LockStatus::kBusy : LockStatus::kFailed;
      }
      Sleep(50);
    }
  }

  FileStatus OpenForReading(const std::string& path,
                            std::unique_ptr<ReadableFile>* file,
                            std::string* reason) override {
    std::wstring wide;
    if (!Widen(path.c_str(), &wide, reason)) return FileStatus::kOtherError;
    FileStatus status;
    DWORD error;
    std::uint64_t size = 0;
    // Others may read the file meanwhile, but not write it.
    HANDLE handle = OpenRegularFile(UsablePath(wide), FILE_SHARE_READ, &status,
                                    &error, reason, &size);
    if (status != FileStatus::kOkay) return status;
    file->reset(new WinReadableFile(handle, size, true));
    return FileStatus::kOkay;
  }

  bool CreateNewVersion(const std::string& path, std::unique_ptr<NewFile>* file,
                        std::string* reason) override {
    std::wstring wide;
    if (!Widen(path.c_str(), &wide, reason)) return false;
    std::wstring target = ResolveLinks(UsablePath(wide));
    // A read-only list is not replaced: the mark says the file is not to be
    // changed, and Windows itself refuses to replace such a file.
    DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      *reason = ErrorText(ERROR_ACCESS_DENIED);
      return false;
    }
    double retry_seconds = 0;
    {
      if (held_lock != nullptr && held_lock->target() == target) {
        retry_seconds = held_lock->wait_seconds();
      }
    }
    for (unsigned number = 0; number < kTempAttempts; ++number) {
      std::wstring temp = TemporaryName(target, number);
      // CREATE_NEW: the name is ours alone, or the call fails. No sharing:
      // a run cleaning up leftovers cannot remove it while it is open.
      HANDLE handle = CreateFileW(temp.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                  0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
      if (handle != INVALID_HANDLE_VALUE) {
        // Until it is complete, the file goes with its handle: a run killed
        // meanwhile leaves nothing in the download area.
        bool delete_on_close = SetDeleteOnClose(handle, true);
        file->reset(new WinNewFile(target, handle, temp, delete_on_close,
                                   retry_seconds));
        return true;
      }
      DWORD error = GetLastError();
      if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT) {
        std::wstring folder = DirectoryPart(target);
        if (folder.empty()) folder = L".";
        *reason = "cannot create a file in directory " + Narrow(folder) +
                  ": " + ErrorText(error);
        return false;
      }
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
        *reason = ErrorText(error);
        return false;
      }
    }
    *reason = ErrorText(ERROR_FILE_EXISTS);
    return false;
  }

  int RemoveLeftovers(const std::string& path) override {
    std::wstring wide;
    std::string ignored;
    if (!Widen(path.c_str(), &wide, &ignored)) return 0;
    std::wstring target = ResolveLinks(UsablePath(wide));
    int removed = 0;
    // A run that is still writing has its file open without sharing: the
    // delete fails for it.
    for (unsigned number = 0; number < kLeftoverNumbers; ++number) {
      std::wstring leftover = TemporaryName(target, number);
      DWORD attributes = GetFileAttributesW(leftover.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES &&
          (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
          DeleteFileW(leftover.c_str())) {
        ++removed;
      }
    }
    return removed;
  }
};

}  // namespace

FileSystem& SystemFileSystem() {
  static WinFileSystem file_system;
  return file_system;
}

}  // namespace fbrenew
