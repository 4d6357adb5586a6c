#include "collection/option_collection.h"

#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "collection/list_format.h"
#include "strutil/cstring.h"
#include "strutil/heap.h"

namespace fbrenew {

OptionCollection::OptionCollection(int capacity, int grow_by,
                                   const char* file_name,
                                   std::ostream* report_stream, bool load)
    : TextCollection(capacity, grow_by) {
  if (report_stream != nullptr) SetReportStream(report_stream);
  file_name_ = CStringDuplicate(file_name);
  SelectSection(nullptr);
  if (load && CStringLength(file_name_) != 0) {
    // A constructor that throws gets no destructor call: when the heap
    // gives out during the load, what it holds is released here.
    try {
      ReadListFile();
    } catch (...) {
      DisposeAll();
      ReleaseBuffer();
      CStringDispose(file_name_);
      throw;
    }
  }
}

OptionCollection::~OptionCollection() {
  // The lines go first, while their buffer is still there to tell them by.
  DisposeAll();
  ReleaseBuffer();
  CStringDispose(file_name_);
}

void OptionCollection::DisposeItem(Item item) {
  const char* line = static_cast<const char*>(item);
  if (buffer_ != nullptr && line >= buffer_ && line < buffer_ + buffer_size_) {
    return;
  }
  TextCollection::DisposeItem(item);
}

void OptionCollection::ReleaseBuffer() {
  HeapRelease(buffer_);
  buffer_ = nullptr;
  buffer_size_ = 0;
}

void OptionCollection::FailLoad(LoadStatus status, std::string reason) {
  clean_ = false;
  loaded_ = false;
  load_status_ = status;
  load_error_ = std::move(reason);
  tail_.clear();
  DisposeAll();
  ReleaseBuffer();
  SelectSection("");
}

LoadStatus OptionCollection::ReadListFile() {
  if (CStringLength(file_name_) == 0) {
    ++load_count_;
    FailLoad(LoadStatus::kMissing, "no file name");
    return load_status_;
  }
  std::unique_ptr<ReadableFile> file;
  std::string reason;
  FileStatus status =
      SystemFileSystem().OpenForReading(file_name_, &file, &reason);
  if (status == FileStatus::kOtherError) {
    ++load_count_;
    FailLoad(LoadStatus::kFailed, reason);
    return load_status_;
  }
  return ReadListFile(file.get());
}

LoadStatus OptionCollection::ReadListFile(ReadableFile* file,
                                          std::string* original) {
  ++load_count_;
  if (file == nullptr) {
    FailLoad(LoadStatus::kMissing, "No such file or directory");
    return load_status_;
  }
  loaded_ = true;
  clean_ = true;
  load_status_ = LoadStatus::kLoaded;
  load_error_.clear();
  DisposeAll();
  ReleaseBuffer();
  if (!ReadBytes(*file, original)) {
    FailLoad(LoadStatus::kFailed, load_error_);
    return load_status_;
  }
  SelectSection(nullptr);
  return load_status_;
}

// Reads the whole file into one buffer and takes its lines where they lie.
// On failure, load_error_ says why and the caller discards what was read.
bool OptionCollection::ReadBytes(ReadableFile& file, std::string* original) {
  // Room for what the file held when opened, a byte more to see its end
  // without another read, and the NUL after a last line that runs to it.
  std::size_t capacity = static_cast<std::size_t>(file.SizeHint()) + 2;
  char* bytes = static_cast<char*>(HeapAllocate(capacity, HeapSite::kFileBuffer));
  std::size_t size = 0;
  for (;;) {
    if (size + 1 == capacity) {
      // The file grew since it was opened.
      std::size_t larger = capacity * 2;
      char* grown;
      try {
        grown = static_cast<char*>(HeapAllocate(larger, HeapSite::kFileBuffer));
      } catch (...) {
        HeapRelease(bytes);
        throw;
      }
      std::memcpy(grown, bytes, size);
      HeapRelease(bytes);
      bytes = grown;
      capacity = larger;
    }
    long count = file.Read(bytes + size, capacity - 1 - size, &load_error_);
    if (count < 0) {
      HeapRelease(bytes);
      return false;
    }
    if (count == 0) break;
    size += static_cast<std::size_t>(count);
  }
  buffer_ = bytes;
  buffer_size_ = size + 1;
  if (original != nullptr) original->assign(bytes, size);
  SplitResult split = SplitListBytes(
      bytes, size,
      [this](char* line) {
        int count = ItemCount();
        AddItem(line);
        return ItemCount() != count;
      },
      &tail_);
  switch (split.status) {
    case SplitResult::kOkay:
      return true;
    case SplitResult::kLineTooLong:
      load_error_ = "line " + std::to_string(split.line_number) +
                    " is longer than " + std::to_string(kMaxCStringLength) +
                    " characters";
      return false;
    case SplitResult::kStopped:
      load_error_ = "more than " + std::to_string(kMaxItemCount) + " lines";
      return false;
  }
  return false;
}

std::string OptionCollection::ListBytes() {
  std::string bytes;
  JoinListLines(
      ItemCount(), [this](int i) { return static_cast<const char*>(ItemAt(i)); },
      tail_, [&bytes](const char* data, std::size_t size) {
        bytes.append(data, size);
        return true;
      });
  return bytes;
}

SaveStatus OptionCollection::WriteListFile() {
  return WriteListFile(SystemFileSystem());
}

SaveStatus OptionCollection::WriteListFile(FileSystem& file_system,
                                           bool backup) {
  if (clean_ || CStringLength(file_name_) == 0) return SaveStatus::kUnchanged;
  save_error_.clear();
  if (load_status_ == LoadStatus::kFailed) {
    save_error_ = "not written: the list could not be read";
    return SaveStatus::kFailed;
  }
  std::unique_ptr<NewFile> file;
  if (!file_system.CreateNewVersion(file_name_, &file, &save_error_)) {
    return SaveStatus::kFailed;
  }
  bool written = JoinListLines(
      ItemCount(), [this](int i) { return static_cast<const char*>(ItemAt(i)); },
      tail_, [&](const char* data, std::size_t size) {
        return file->Write(data, size, &save_error_);
      });
  if (!written || !file->Sync(&save_error_) || !file->Close(&save_error_) ||
      (backup && !file->KeepBackup(&save_error_)) ||
      !file->Replace(&save_error_)) {
    return SaveStatus::kFailed;
  }
  clean_ = true;
  return SaveStatus::kWritten;
}

}  // namespace fbrenew
