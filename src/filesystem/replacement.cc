#include "filesystem/replacement.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace fbrenew {
namespace {

// The longest file name most file systems take.
constexpr std::size_t kLongestFileName = 255;
const char kTempMark[] = ".fbrenew-";
constexpr std::size_t kTempDigits = 6;
// A new file is named ".NAME.fbrenew-000000", or with the next number while
// that name is taken. Runs on one list save one at a time (each holds the
// list's lock), so the first number is nearly always free, and a file that
// a killed run left is found again by name: where the system cannot find
// names by their beginning, leftovers are looked for under the first few
// numbers, not by reading the whole directory, which in a file area holds
// thousands of files.
constexpr int kTempAttempts = 100;
constexpr int kLeftoverNumbers = 8;

// How often a step that another program holds up is tried again.
constexpr std::chrono::milliseconds kRetryPause(50);

using Clock = std::chrono::steady_clock;

// The part of the temporary name before its number.
std::string TemporaryPrefix(std::string file_name) {
  std::size_t room =
      kLongestFileName - 1 - (sizeof kTempMark - 1) - kTempDigits;
  if (file_name.size() > room) file_name.resize(room);
  return "." + file_name + kTempMark;
}

std::string Numbered(const std::string& prefix, int number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%06d", number);
  return prefix + digits;
}

// True when `name` is `prefix` and six digits.
bool IsNumbered(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + kTempDigits ||
      name.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

}  // namespace

std::string TemporaryName(const std::string& file_name, int number) {
  return Numbered(TemporaryPrefix(file_name), number);
}

std::string BackupName(const std::string& file_name) {
  std::string::size_type dot = file_name.rfind('.');
  // A leading dot starts a hidden name, not an extension.
  if (dot == std::string::npos || dot == 0) return file_name + ".bak";
  std::string extension = file_name.substr(dot);
  bool is_bak = extension.size() == 4 &&
                (extension[1] == 'b' || extension[1] == 'B') &&
                (extension[2] == 'a' || extension[2] == 'A') &&
                (extension[3] == 'k' || extension[3] == 'K');
  // The backup's extension in the case of the list's: FILES.BBS, FILES.BAK.
  bool upper = false;
  for (std::size_t i = 1; i < extension.size(); ++i) {
    char c = extension[i];
    if (c >= 'a' && c <= 'z') {
      upper = false;
      break;
    }
    if (c >= 'A' && c <= 'Z') upper = true;
  }
  const char* bak = upper ? ".BAK" : ".bak";
  if (is_bak) return file_name + bak;
  return file_name.substr(0, dot) + bak;
}

namespace {

// Why no file can be made beside the list: the directory is named, so that
// the sysop is not sent to the list.
std::string CannotCreateIn(const std::string& directory,
                           const std::string& reason) {
  return "cannot create a file in directory " + directory + ": " + reason;
}

}  // namespace

Replacement::Replacement(FileSystem& file_system, ListLock* lock,
                         std::string target, double wait_seconds)
    : file_system_(file_system),
      lock_(lock),
      target_(std::move(target)),
      directory_(file_system.DirectoryOf(target_)),
      prefix_(file_system.Join(directory_,
                               TemporaryPrefix(file_system.FileNameOf(target_)))),
      wait_seconds_(wait_seconds) {
  FileInfo info;
  std::string ignored;
  target_existed_ =
      file_system_.Stat(target_, &info, &ignored) != FileStatus::kNotFound;
}

Replacement::~Replacement() { Abandon(); }

std::unique_ptr<Replacement> Replacement::Start(FileSystem& file_system,
                                                ListLock& lock,
                                                double wait_seconds,
                                                std::string* reason) {
  std::unique_ptr<Replacement> replacement(
      new Replacement(file_system, &lock, lock.target(), wait_seconds));
  if (!replacement->Create(reason)) return nullptr;
  return replacement;
}

std::unique_ptr<Replacement> Replacement::Start(FileSystem& file_system,
                                                const std::string& path,
                                                std::string* reason) {
  std::string target;
  if (!file_system.ResolveLinks(path, &target, reason)) return nullptr;
  std::unique_ptr<Replacement> replacement(
      new Replacement(file_system, nullptr, target, 0));
  if (!replacement->Create(reason)) return nullptr;
  return replacement;
}

bool Replacement::Check(FileSystem& file_system, ListLock& lock,
                        std::string* reason) {
  if (file_system.CheckWritable(lock.target(), reason) != FileStatus::kOkay) {
    return false;
  }
  const std::string directory = file_system.DirectoryOf(lock.target());
  if (file_system.CheckWritable(directory, reason) == FileStatus::kDenied) {
    *reason = CannotCreateIn(directory, *reason);
    return false;
  }
  return true;
}

bool Replacement::Create(std::string* reason) {
  // A list the user may not write is not replaced behind its back, even
  // where the directory would allow it.
  if (file_system_.CheckWritable(target_, reason) != FileStatus::kOkay) {
    return false;
  }
  stop_hold_ = file_system_.HoldStopSignals();
  for (int number = 0; number < kTempAttempts; ++number) {
    temp_ = Numbered(prefix_, number);
    switch (file_system_.CreateTemporary(temp_, &file_, reason)) {
      case FileStatus::kOkay:
        return true;
      case FileStatus::kExists:
        continue;
      case FileStatus::kDenied:
        *reason = CannotCreateIn(directory_, *reason);
        return false;
      default:
        return false;
    }
  }
  *reason = "File exists";
  return false;
}

bool Replacement::Write(const char* data, std::size_t size,
                        std::string* reason) {
  if (file_->Write(data, size, reason)) return true;
  Abandon();
  return false;
}

bool Replacement::WritePieces(const ByteSpan* pieces, std::size_t count,
                              std::string* reason) {
  if (file_->WritePieces(pieces, count, reason)) return true;
  Abandon();
  return false;
}

// A file made without a name gets the first free numbered one.
bool Replacement::NameTemporary(std::string* reason) {
  for (int number = 0; number < kTempAttempts; ++number) {
    switch (file_->Keep(temp_, reason)) {
      case FileStatus::kOkay:
        temp_named_ = true;
        return true;
      case FileStatus::kExists:
        temp_ = Numbered(prefix_, number + 1);
        continue;
      default:
        return false;
    }
  }
  *reason = "File exists";
  return false;
}

bool Replacement::Commit(bool backup, std::string* reason) {
  // The backup and the rename wait for another program's hold within one
  // --wait between them.
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(wait_seconds_));
  bool done = file_->Flush(target_, reason) && NameTemporary(reason) &&
              file_->Close(reason) &&
              (!backup || KeepBackup(deadline, reason)) &&
              PutInPlace(deadline, reason);
  if (!done) {
    Abandon();
    return false;
  }
  file_.reset();
  stop_hold_.reset();
  return true;
}

namespace {

// Repeats `step` while another program holds the file up, until `deadline`.
template <typename Step>
FileStatus WhileBusy(Clock::time_point deadline, Step step) {
  for (;;) {
    FileStatus status = step();
    if (status != FileStatus::kBusy || Clock::now() >= deadline) return status;
    std::this_thread::sleep_for(kRetryPause);
  }
}

}  // namespace

bool Replacement::KeepBackup(Clock::time_point deadline, std::string* reason) {
  if (!target_existed_) return true;
  const std::string backup = file_system_.Join(
      directory_, BackupName(file_system_.FileNameOf(target_)));
  // The list's own handle would keep a second name or a copy out.
  if (lock_ != nullptr) lock_->LetGoOfList();
  // A second name for the old list is the backup at no cost; where the file
  // system has none, a copy. Either is renamed over the older backup.
  std::string second;
  FileStatus status = FileStatus::kExists;
  for (int number = 0; number < kTempAttempts && status == FileStatus::kExists;
       ++number) {
    second = Numbered(prefix_, number);
    status = WhileBusy(deadline, [&] {
      return file_system_.LinkOrCopy(target_, second, reason);
    });
  }
  if (status == FileStatus::kOkay) {
    status = WhileBusy(deadline, [&] {
      return file_system_.Rename(second, backup, true, reason);
    });
    if (status != FileStatus::kOkay) {
      std::string ignored;
      file_system_.Remove(second, &ignored);
    }
  }
  if (status != FileStatus::kOkay) {
    if (status == FileStatus::kExists) *reason = "File exists";
    *reason = "cannot keep the backup " + backup + ": " + *reason;
    return false;
  }
  return true;
}

bool Replacement::PutInPlace(Clock::time_point deadline, std::string* reason) {
  if (lock_ != nullptr) lock_->LetGoOfList();
  // A list that was not there is created only if it is still not there: a
  // file another program made meanwhile is not overwritten.
  FileStatus status = WhileBusy(deadline, [&] {
    return file_system_.Rename(temp_, target_, target_existed_, reason);
  });
  if (status != FileStatus::kOkay) {
    if (status == FileStatus::kExists && !target_existed_) {
      *reason = "the list was created by another program meanwhile";
    }
    return false;
  }
  temp_named_ = false;
  // The new contents are in place: a failed flush of the directory cannot be
  // undone and is no failed save.
  file_system_.FlushDirectory(directory_);
  return true;
}

void Replacement::Abandon() {
  // An unnamed file, or one not yet kept, goes with its handle.
  file_.reset();
  if (temp_named_) {
    std::string ignored;
    file_system_.Remove(temp_, &ignored);
    temp_named_ = false;
  }
}

int RemoveLeftovers(FileSystem& file_system, const std::string& path) {
  std::string target;
  std::string ignored;
  if (!file_system.ResolveLinks(path, &target, &ignored)) return 0;
  const std::string prefix =
      file_system.Join(file_system.DirectoryOf(target),
                       TemporaryPrefix(file_system.FileNameOf(target)));
  std::vector<std::string> candidates;
  if (file_system.FindByPrefix(prefix, &candidates)) {
    std::vector<std::string> numbered;
    for (const std::string& name : candidates) {
      if (IsNumbered(name, prefix)) numbered.push_back(name);
    }
    candidates.swap(numbered);
  } else {
    for (int number = 0; number < kLeftoverNumbers; ++number) {
      candidates.push_back(Numbered(prefix, number));
    }
  }
  int removed = 0;
  for (const std::string& name : candidates) {
    if (file_system.RemoveAbandoned(name, target)) ++removed;
  }
  return removed;
}

}  // namespace fbrenew
