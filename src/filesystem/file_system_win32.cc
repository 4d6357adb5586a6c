#include "collection/file_io.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>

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

// The handle in the `long` the interface keeps: Windows handles carry only
// 32 significant bits, even in a 64-bit process.
HANDLE AsHandle(long value) { return LongToHandle(value); }
long AsLong(HANDLE handle) { return HandleToLong(handle); }

// File names arrive as the command line gave them: in the process's ANSI
// code page, which is UTF-8 where the system is set up so.
bool Widen(const char* name, std::wstring* wide, std::string* reason) {
  int length = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
  if (length <= 0) {
    *reason = ErrorText(ERROR_INVALID_NAME);
    return false;
  }
  wide->assign(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, name, -1, &(*wide)[0], length);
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
  std::wstring target(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(file, &target[0],
                                           static_cast<DWORD>(target.size()),
                                           FILE_NAME_NORMALIZED);
  if (length >= target.size()) {
    target.assign(length + 1, L'\0');
    length = GetFinalPathNameByHandleW(file, &target[0],
                                       static_cast<DWORD>(target.size()),
                                       FILE_NAME_NORMALIZED);
  }
  CloseHandle(file);
  if (length == 0 || length >= target.size()) return path;
  target.resize(length);
  return target;
}

// The temporary file's name: the target's directory, a dot, the target's
// own name and a suffix that the attempt number varies.
std::wstring TemporaryName(const std::wstring& target, unsigned attempt) {
  std::wstring::size_type cut = target.find_last_of(L"\\/");
  if (cut == std::wstring::npos) {
    // "C:files.bbs" lies in drive C's current directory.
    cut = target.size() >= 2 && target[1] == L':' ? 2 : 0;
  } else {
    ++cut;
  }
  static const wchar_t kDigits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
  // Process id and clock, mixed so that every bit reaches the six digits.
  unsigned long long seed =
      ((static_cast<unsigned long long>(GetCurrentProcessId()) << 32) |
       (GetTickCount64() & 0xFFFFFFFFull)) +
      attempt * 0x9E3779B97F4A7C15ull;
  seed = (seed ^ (seed >> 30)) * 0xBF58476D1CE4E5B9ull;
  seed = (seed ^ (seed >> 27)) * 0x94D049BB133111EBull;
  seed ^= seed >> 31;
  wchar_t suffix[7];
  for (int i = 0; i < 6; ++i) {
    suffix[i] = kDigits[seed % 36];
    seed /= 36;
  }
  suffix[6] = L'\0';
  // A name component holds at most 255 characters: a long list name is cut
  // so that its temporary file can still be made.
  std::wstring base = target.substr(cut);
  if (base.size() > 255 - 16) base.resize(255 - 16);
  return target.substr(0, cut) + L"." + base + L".fbrenew-" + suffix;
}

// The std::string members of AtomicFileWriter hold the wide paths as their
// raw bytes, so that no name is lost to a code page round trip.
std::string Pack(const std::wstring& wide) {
  return std::string(reinterpret_cast<const char*>(wide.data()),
                     wide.size() * sizeof(wchar_t));
}
std::wstring Unpack(const std::string& packed) {
  return std::wstring(reinterpret_cast<const wchar_t*>(packed.data()),
                      packed.size() / sizeof(wchar_t));
}

}  // namespace

InputFile::~InputFile() {
  if (handle_ != -1) CloseHandle(AsHandle(handle_));
}

FileStatus InputFile::Open(const char* name, std::string* reason) {
  std::wstring path;
  if (!Widen(name, &path, reason)) return FileStatus::kOtherError;
  path = UsablePath(path);
  // Others may read the list meanwhile, but not write it.
  HANDLE file = CreateFileW(
      path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      *reason = ErrorText(error);
      return FileStatus::kNotFound;
    }
    // Opening a directory as a file is refused as access denied.
    *reason = error == ERROR_ACCESS_DENIED && IsDirectory(path)
                  ? "Is a directory"
                  : ErrorText(error);
    return FileStatus::kOtherError;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(file) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(file, &info)) {
    *reason = "not a regular file";
    CloseHandle(file);
    return FileStatus::kOtherError;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    *reason = "Is a directory";
    CloseHandle(file);
    return FileStatus::kOtherError;
  }
  handle_ = AsLong(file);
  return FileStatus::kOkay;
}

long InputFile::Read(char* buffer, std::size_t size, std::string* reason) {
  DWORD wanted = size > kMaxTransfer ? kMaxTransfer : static_cast<DWORD>(size);
  DWORD count = 0;
  if (!ReadFile(AsHandle(handle_), buffer, wanted, &count, nullptr)) {
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    *reason = LastErrorText();
    return -1;
  }
  return static_cast<long>(count);
}

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

void AtomicFileWriter::Abandon() {
  if (handle_ != -1) CloseHandle(AsHandle(handle_));
  handle_ = -1;
  if (temp_exists_) DeleteFileW(Unpack(temp_).c_str());
  temp_exists_ = false;
}

bool AtomicFileWriter::Begin(const char* name, std::string* reason) {
  std::wstring path;
  if (!Widen(name, &path, reason)) return false;
  std::wstring target = ResolveLinks(UsablePath(path));
  target_ = Pack(target);
  // A read-only list is not replaced: the mark says the file is not to be
  // changed, and Windows itself refuses to replace such a file.
  DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    *reason = ErrorText(ERROR_ACCESS_DENIED);
    return false;
  }
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::wstring temp = TemporaryName(target, attempt);
    // The name is kept before the file exists, so that nothing is allocated
    // between creating the file and knowing its name: Abandon must find it.
    temp_ = Pack(temp);
    // CREATE_NEW: the name is ours alone, or the call fails.
    HANDLE file =
        CreateFileW(temp.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      handle_ = AsLong(file);
      temp_exists_ = true;
      return true;
    }
    DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT) {
      std::wstring::size_type cut = target.find_last_of(L"\\/");
      std::wstring folder =
          cut == std::wstring::npos ? L"." : target.substr(0, cut);
      *reason = "cannot create a file in directory " + Narrow(folder) + ": " +
                ErrorText(error);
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

bool AtomicFileWriter::Write(const char* data, std::size_t size,
                             std::string* reason) {
  while (size > 0) {
    DWORD wanted =
        size > kMaxTransfer ? kMaxTransfer : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(AsHandle(handle_), data, wanted, &written, nullptr)) {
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

bool AtomicFileWriter::Commit(std::string* reason) {
  HANDLE file = AsHandle(handle_);
  std::wstring target = Unpack(target_);
  std::wstring temp = Unpack(temp_);
  // The new file keeps the old one's hidden, system and archive marks.
  DWORD old_attributes = GetFileAttributesW(target.c_str());
  if (old_attributes != INVALID_FILE_ATTRIBUTES) {
    DWORD kept = old_attributes &
                 (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (kept != 0) {
      FILE_BASIC_INFO basic = {};
      basic.FileAttributes = kept;
      SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
    }
  }
  if (!FlushFileBuffers(file)) {
    *reason = LastErrorText();
    Abandon();
    return false;
  }
  handle_ = -1;
  if (!CloseHandle(file)) {
    *reason = LastErrorText();
    Abandon();
    return false;
  }
  // Replace in one step. No MOVEFILE_COPY_ALLOWED: a copy across volumes
  // would not be atomic, and the temporary file sits beside the target
  // anyway. Write-through returns only once the rename is on disk.
  if (!MoveFileExW(temp.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DWORD error = GetLastError();
    *reason = error == ERROR_ACCESS_DENIED && IsDirectory(target)
                  ? "Is a directory"
                  : ErrorText(error);
    Abandon();
    return false;
  }
  temp_exists_ = false;
  return true;
}

}  // namespace fbrenew
