#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <cwctype>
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

bool HasPrefix(const std::wstring& path, const wchar_t* prefix) {
  return path.compare(0, std::wcslen(prefix), prefix) == 0;
}

// True when the last part of `path` names one of the devices every folder
// holds (CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9), with an extension or
// a colon after it or not: reading or replacing it would reach the device,
// and how depends on the system and its console.
bool IsDeviceName(const std::wstring& path) {
  // "CON:" names the device as "CON" does.
  std::wstring name = path;
  while (!name.empty() && name.back() == L':') name.pop_back();
  const std::wstring::size_type start = name.find_last_of(L"\\/:");
  if (start != std::wstring::npos) name = name.substr(start + 1);
  name = name.substr(0, name.find(L'.'));
  while (!name.empty() && name.back() == L' ') name.pop_back();
  for (wchar_t& c : name) c = static_cast<wchar_t>(towupper(c));
  if (name == L"CON" || name == L"PRN" || name == L"AUX" || name == L"NUL") {
    return true;
  }
  return name.size() == 4 && (name.compare(0, 3, L"COM") == 0 ||
                              name.compare(0, 3, L"LPT") == 0) &&
         name[3] >= L'1' && name[3] <= L'9';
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
std::wstring FollowLinks(const std::wstring& path) {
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

// The name of the lock of the file at `target`: the file's identity as the
// system sees it (its volume and its index there), so that every spelling
// of one list (its short name, a trailing dot or blank, another case, a
// link) gets one lock. A list that is not there yet is known by its
// folder's identity and its name, folded as Windows folds names.
bool LockName(const std::wstring& target, std::wstring* name, bool* exists,
              std::string* reason) {
  wchar_t text[96];
  HANDLE file = CreateFileW(
      target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION info;
  if (file != INVALID_HANDLE_VALUE) {
    bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (known) {
      std::swprintf(text, 96, L"fbrenew-file-%08lx-%08lx%08lx",
                    static_cast<unsigned long>(info.dwVolumeSerialNumber),
                    static_cast<unsigned long>(info.nFileIndexHigh),
                    static_cast<unsigned long>(info.nFileIndexLow));
      *name = text;
      *exists = true;
      return true;
    }
  }
  *exists = false;
  std::wstring directory = DirectoryPart(target);
  if (directory.empty()) directory = L".";
  HANDLE folder = CreateFileW(
      directory.c_str(), 0,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) {
    *reason = LastErrorText();
    return false;
  }
  bool known = GetFileInformationByHandle(folder, &info) != 0;
  CloseHandle(folder);
  if (!known) {
    *reason = LastErrorText();
    return false;
  }
  // Windows drops the dots and blanks at the end of a name.
  std::wstring base = target.substr(NameStart(target));
  while (!base.empty() && (base.back() == L'.' || base.back() == L' ')) {
    base.pop_back();
  }
  CharLowerBuffW(&base[0], static_cast<DWORD>(base.size()));
  // FNV-1a over the UTF-16 units.
  unsigned long long hash = 14695981039346656037ull;
  for (wchar_t c : base) {
    hash ^= static_cast<unsigned long long>(c);
    hash *= 1099511628211ull;
  }
  std::swprintf(text, 96, L"fbrenew-new-%08lx-%08lx%08lx-%016llx",
                static_cast<unsigned long>(info.dwVolumeSerialNumber),
                static_cast<unsigned long>(info.nFileIndexHigh),
                static_cast<unsigned long>(info.nFileIndexLow), hash);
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

class WinListLock : public ListLock {
 public:
  WinListLock(HANDLE mutex, std::wstring target, Clock::time_point deadline)
      : mutex_(mutex),
        target_(std::move(target)),
        narrow_target_(Narrow(target_)),
        deadline_(deadline) {}
  ~WinListLock() override {
    LetGoOfList();
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }

  const std::string& target() const override { return narrow_target_; }

  // Other programs may read the list meanwhile, but not write it; one that
  // is writing it now is waited for.
  FileStatus OpenList(std::unique_ptr<ReadableFile>* file,
                      std::string* reason) override {
    for (;;) {
      FileStatus status;
      DWORD error;
      std::uint64_t size = 0;
      LetGoOfList();
      file_ = OpenRegularFile(target_, FILE_SHARE_READ, &status, &error, reason,
                              &size);
      if (status == FileStatus::kOkay) {
        file->reset(new WinReadableFile(file_, size, false));
        return status;
      }
      if (!IsInUse(error)) return status;
      if (Clock::now() >= deadline_) return FileStatus::kBusy;
      Sleep(50);
    }
  }

  // The handle keeps other programs from writing the list while it is
  // edited; it must go before the list itself can be replaced.
  void LetGoOfList() override {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE mutex_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::wstring target_;
  std::string narrow_target_;
  Clock::time_point deadline_;
};

// --- Writing -----------------------------------------------------------------

// Ctrl-C and Ctrl-Break wait while a save runs: the list ends up old or
// new, with nothing left beside it.
BOOL WINAPI IgnoreStopRequest(DWORD) { return TRUE; }

class StopRequestsHeld : public StopHold {
 public:
  StopRequestsHeld() { SetConsoleCtrlHandler(IgnoreStopRequest, TRUE); }
  ~StopRequestsHeld() override {
    SetConsoleCtrlHandler(IgnoreStopRequest, FALSE);
  }
};

// Marks the open file to be deleted when its last handle closes (also when
// the process is killed), or takes the mark off again.
bool SetDeleteOnClose(HANDLE file, bool on) {
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = on ? TRUE : FALSE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                    sizeof disposition) != 0;
}

// The status of a failed call, from GetLastError; `reason` gets the text.
FileStatus Failure(DWORD error, std::string* reason) {
  *reason = ErrorText(error);
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return FileStatus::kNotFound;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return FileStatus::kExists;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
      return FileStatus::kDenied;
    default:
      return IsInUse(error) ? FileStatus::kBusy : FileStatus::kOtherError;
  }
}

class WinWritableFile : public WritableFile {
 public:
  WinWritableFile(HANDLE file, std::wstring name, bool delete_on_close)
      : file_(file), name_(std::move(name)), delete_on_close_(delete_on_close) {}
  ~WinWritableFile() override {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    // A file marked delete-on-close went with its handle.
    if (!kept_ && !delete_on_close_) DeleteFileW(name_.c_str());
  }

  bool Write(const char* data, std::size_t size, std::string* reason) override {
    while (size > 0) {
      DWORD wanted =
          size > kMaxTransfer ? kMaxTransfer : static_cast<DWORD>(size);
      DWORD written = 0;
      if (!WriteFile(file_, data, wanted, &written, nullptr)) {
        *reason = LastErrorText();
        return false;
      }
      if (written == 0) {
        *reason = ErrorText(ERROR_DISK_FULL);
        return false;
      }
      data += written;
      size -= written;
    }
    return true;
  }

  bool Flush(const std::string& model, std::string* reason) override {
    // The new file keeps the old one's hidden, system and archive marks.
    std::wstring wide;
    DWORD old_attributes = INVALID_FILE_ATTRIBUTES;
    if (Widen(model.c_str(), &wide, reason)) {
      old_attributes = GetFileAttributesW(wide.c_str());
    }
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
      return false;
    }
    return true;
  }

  FileStatus Keep(const std::string& name, std::string* reason) override {
    std::wstring wide;
    if (!Widen(name.c_str(), &wide, reason) || wide != name_) {
      return Failure(ERROR_INVALID_NAME, reason);
    }
    // Complete: from here the file must outlive its handle.
    if (delete_on_close_ && !SetDeleteOnClose(file_, false)) {
      return Failure(GetLastError(), reason);
    }
    delete_on_close_ = false;
    kept_ = true;
    return FileStatus::kOkay;
  }

  bool Close(std::string* reason) override {
    HANDLE file = file_;
    file_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(file)) {
      *reason = LastErrorText();
      return false;
    }
    return true;
  }

 private:
  HANDLE file_;
  std::wstring name_;
  bool delete_on_close_;
  bool kept_ = false;
};

// --- The file system ---------------------------------------------------------

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

class WinFileSystem : public FileSystem {
 public:
  LockStatus LockList(const std::string& path, double wait_seconds,
                      std::unique_ptr<ListLock>* lock,
                      std::string* reason) override {
    std::wstring wide;
    if (!Widen(path.c_str(), &wide, reason)) return LockStatus::kFailed;
    if (IsDeviceName(wide)) {
      *reason = "a device, not a list file";
      return LockStatus::kFailed;
    }
    std::wstring target = FollowLinks(UsablePath(wide));
    Clock::time_point deadline = DeadlineAfter(wait_seconds);
    for (;;) {
      std::wstring name;
      bool existed = false;
      if (!LockName(target, &name, &existed, reason)) return LockStatus::kFailed;
      HANDLE mutex = OpenLockMutex(name);
      if (mutex == nullptr) {
        *reason = LastErrorText();
        return LockStatus::kFailed;
      }
      DWORD waited = WaitForSingleObject(mutex, MillisecondsUntil(deadline));
      // An abandoned mutex was held by a run that died: it is ours now.
      if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(mutex);
        if (waited == WAIT_TIMEOUT) return LockStatus::kBusy;
        *reason = LastErrorText();
        return LockStatus::kFailed;
      }
      // The holder before us may have put a new version in the list's place,
      // or created it: then the list is another file, with a lock of its
      // own. Start again.
      std::wstring now;
      bool exists = false;
      if (LockName(target, &now, &exists, reason) && now == name) {
        lock->reset(new WinListLock(mutex, target, deadline));
        return LockStatus::kLocked;
      }
      ReleaseMutex(mutex);
      CloseHandle(mutex);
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

  FileStatus Stat(const std::string& path, FileInfo* info,
                  std::string* reason) override {
    std::wstring wide;
    if (!Widen(path.c_str(), &wide, reason)) return FileStatus::kOtherError;
    HANDLE file = CreateFileW(
        UsablePath(wide).c_str(), 0,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Failure(GetLastError(), reason);
    BY_HANDLE_FILE_INFORMATION found;
    bool known = GetFileInformationByHandle(file, &found) != 0;
    DWORD error = GetLastError();
    bool disk = GetFileType(file) == FILE_TYPE_DISK;
    CloseHandle(file);
    if (!known) return Failure(error, reason);
    info->directory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info->regular = disk && !info->directory;
    info->size = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) |
                 found.nFileSizeLow;
    info->volume = found.dwVolumeSerialNumber;
    info->index = (static_cast<std::uint64_t>(found.nFileIndexHigh) << 32) |
                  found.nFileIndexLow;
    return FileStatus::kOkay;
  }

  // The search gives sizes and times with the names: kKinds costs no less.
  FileStatus ReadDirectory(const std::string& path, DirectoryRead,
                           std::vector<DirectoryEntry>* entries,
                           std::string* reason) override {
    std::wstring wide;
    if (!Widen(path.c_str(), &wide, reason)) return FileStatus::kOtherError;
    wide = UsablePath(wide);
    if (!wide.empty() && wide.back() != L'\\' && wide.back() != L'/') {
      wide += L'\\';
    }
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((wide + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return Failure(GetLastError(), reason);
    entries->clear();
    FileStatus status = FileStatus::kOkay;
    do {
      std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      if (entries->size() == kMaxDirectoryEntries) {
        *reason = "more than " + std::to_string(kMaxDirectoryEntries) +
                  " names in the directory";
        status = FileStatus::kOtherError;
        break;
      }
      DirectoryEntry entry;
      entry.name = Narrow(name);
      entry.directory =
          (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      entry.size = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) |
                   found.nFileSizeLow;
      // FILETIME counts 100 ns from 1601.
      std::uint64_t ticks =
          (static_cast<std::uint64_t>(found.ftLastWriteTime.dwHighDateTime)
           << 32) |
          found.ftLastWriteTime.dwLowDateTime;
      entry.modified =
          static_cast<std::int64_t>(ticks / 10000000) - 11644473600ll;
      entries->push_back(std::move(entry));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return status;
  }

  bool ResolveLinks(const std::string& path, std::string* target,
                    std::string* reason) override {
    std::wstring wide;
    if (!Widen(path.c_str(), &wide, reason)) return false;
    *target = Narrow(FollowLinks(UsablePath(wide)));
    return true;
  }

  FileStatus CheckWritable(const std::string& path,
                           std::string* reason) override {
    std::wstring wide;
    if (!Widen(path.c_str(), &wide, reason)) return FileStatus::kOtherError;
    // A read-only list is not replaced: the mark says the file is not to be
    // changed, and Windows itself refuses to replace such a file.
    DWORD attributes = GetFileAttributesW(UsablePath(wide).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return Failure(ERROR_ACCESS_DENIED, reason);
    }
    return FileStatus::kOkay;
  }

  FileStatus CreateTemporary(const std::string& name,
                             std::unique_ptr<WritableFile>* file,
                             std::string* reason) override {
    std::wstring wide;
    if (!Widen(name.c_str(), &wide, reason)) return FileStatus::kOtherError;
    // CREATE_NEW: the name is ours alone, or the call fails. No sharing: a
    // run cleaning up leftovers cannot remove it while it is open.
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Failure(GetLastError(), reason);
    // Until it is complete, the file goes with its handle: a run killed
    // meanwhile leaves nothing in the download area.
    bool delete_on_close = SetDeleteOnClose(handle, true);
    file->reset(new WinWritableFile(handle, wide, delete_on_close));
    return FileStatus::kOkay;
  }

  FileStatus Rename(const std::string& from, const std::string& to,
                    bool replace, std::string* reason) override {
    std::wstring wide_from;
    std::wstring wide_to;
    if (!Widen(from.c_str(), &wide_from, reason) ||
        !Widen(to.c_str(), &wide_to, reason)) {
      return FileStatus::kOtherError;
    }
    // In one step. No MOVEFILE_COPY_ALLOWED: a copy across volumes would not
    // be atomic. Write-through returns only once the rename is on disk.
    DWORD flags = MOVEFILE_WRITE_THROUGH;
    if (replace) flags |= MOVEFILE_REPLACE_EXISTING;
    if (MoveFileExW(wide_from.c_str(), wide_to.c_str(), flags)) {
      return FileStatus::kOkay;
    }
    DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED && IsDirectory(wide_to)) {
      *reason = "Is a directory";
      return FileStatus::kOtherError;
    }
    FileStatus status = Failure(error, reason);
    // Another program that has the file open keeps it from being replaced,
    // for a while.
    if (error == ERROR_ACCESS_DENIED) status = FileStatus::kBusy;
    return status;
  }

  FileStatus LinkOrCopy(const std::string& from, const std::string& to,
                        std::string* reason) override {
    std::wstring wide_from;
    std::wstring wide_to;
    if (!Widen(from.c_str(), &wide_from, reason) ||
        !Widen(to.c_str(), &wide_to, reason)) {
      return FileStatus::kOtherError;
    }
    // Where there are no hard links (FAT), a copy.
    if (CreateHardLinkW(wide_to.c_str(), wide_from.c_str(), nullptr) ||
        CopyFileW(wide_from.c_str(), wide_to.c_str(), TRUE)) {
      return FileStatus::kOkay;
    }
    return Failure(GetLastError(), reason);
  }

  FileStatus Remove(const std::string& path, std::string* reason) override {
    std::wstring wide;
    if (!Widen(path.c_str(), &wide, reason)) return FileStatus::kOtherError;
    if (DeleteFileW(wide.c_str())) return FileStatus::kOkay;
    return Failure(GetLastError(), reason);
  }

  bool RemoveAbandoned(const std::string& path, const std::string&) override {
    // A run that is still writing has its file open without sharing: the
    // delete fails for it.
    std::wstring wide;
    std::string ignored;
    if (!Widen(path.c_str(), &wide, &ignored)) return false;
    DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           DeleteFileW(wide.c_str());
  }

  bool FindByPrefix(const std::string& prefix,
                    std::vector<std::string>* paths) override {
    std::wstring wide;
    std::string ignored;
    if (!Widen(prefix.c_str(), &wide, &ignored)) return true;
    std::wstring directory = DirectoryPart(wide);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((wide + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return true;
    do {
      paths->push_back(Narrow(directory + found.cFileName));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
  }

  // MOVEFILE_WRITE_THROUGH has made the rename durable.
  void FlushDirectory(const std::string&) override {}

  std::string DirectoryOf(const std::string& path) const override {
    std::string::size_type start = NameStart(path);
    if (start == 0) return ".";
    std::string directory = path.substr(0, start);
    // "C:\files.bbs" and "\files.bbs" lie in a root, which keeps its
    // separator ("\\?\C:\" too); "C:files.bbs" in drive C's current
    // directory.
    if (IsSeparator(directory.back())) {
      std::string parent = directory.substr(0, directory.size() - 1);
      if (!parent.empty() && parent.back() != ':') directory = parent;
    }
    return directory;
  }
  std::string FileNameOf(const std::string& path) const override {
    return path.substr(NameStart(path));
  }
  std::string Join(const std::string& directory,
                   const std::string& name) const override {
    if (directory.empty() || directory == ".") return name;
    char last = directory.back();
    if (IsSeparator(last) || last == ':') return directory + name;
    return directory + "\\" + name;
  }

  std::unique_ptr<StopHold> HoldStopSignals() override {
    return std::unique_ptr<StopHold>(new StopRequestsHeld);
  }

 private:
  // Where the file name of the UTF-8 `path` begins.
  static std::string::size_type NameStart(const std::string& path) {
    std::string::size_type cut = path.find_last_of("\\/");
    if (cut != std::string::npos) return cut + 1;
    return path.size() >= 2 && path[1] == ':' ? 2 : 0;
  }
};

}  // namespace

FileSystem& SystemFileSystem() {
  static WinFileSystem file_system;
  return file_system;
}

}  // namespace fbrenew
