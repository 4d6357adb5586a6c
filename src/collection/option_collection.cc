#include "collection/option_collection.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "collection/file_io.h"
#include "strutil/cstring.h"

namespace fbrenew {
namespace {

constexpr char kCr = 0x0D;
constexpr char kLf = 0x0A;
constexpr char kCtrlZ = 0x1A;
constexpr std::size_t kBlockSize = 64 * 1024;

bool IsLineEnd(char c) { return c == kCr || c == kLf || c == 0; }

// The bytes that end a line or the file, for strcspn, which also stops at
// NUL, the third line end.
const char kLineEnds[] = {kCr, kLf, kCtrlZ, 0};

// The file as a byte stream read in large blocks, whose end is its physical
// end or its first Ctrl-Z.
class ByteSource {
 public:
  explicit ByteSource(InputFile& file) : file_(file) {}

  // True when no byte is left or the next byte is Ctrl-Z. A read error also
  // ends the stream; failed() tells.
  bool AtEnd() {
    if (pos_ == size_ && !Fill()) return true;
    return buffer_[pos_] == kCtrlZ;
  }
  // REQUIRES: !AtEnd().
  char Next() {
    last_ = buffer_ + pos_;
    return buffer_[pos_++];
  }

  // The line that begins with `first`, the byte Next() just returned: the
  // bytes up to the next CR, LF or NUL (which is consumed and stored in
  // `end`) or the end of the stream (`end` = 1), as a C string. A line that
  // ends within the block is returned where it lies, its end byte replaced
  // by NUL; any other is gathered in `spill`. Null once the line passes
  // `limit` bytes.
  const char* TakeLine(char first, std::string& spill, std::size_t limit,
                       char& end) {
    end = 1;
    if (last_ != nullptr) {
      char* start = last_;
      char* p = buffer_ + pos_ + std::strcspn(buffer_ + pos_, kLineEnds);
      if (static_cast<std::size_t>(p - start) > limit) return nullptr;
      pos_ = static_cast<std::size_t>(p - buffer_);
      if (pos_ != size_ && *p != kCtrlZ) {
        end = *p;
        *p = 0;
        ++pos_;
        return start;
      }
      spill.assign(start, p);
    } else {
      spill.assign(1, first);
    }
    while (!AtEnd()) {
      const char* start = buffer_ + pos_;
      const char* p = start + std::strcspn(start, kLineEnds);
      spill.append(start, static_cast<std::size_t>(p - start));
      pos_ = static_cast<std::size_t>(p - buffer_);
      if (spill.size() > limit) return nullptr;
      if (pos_ != size_ && *p != kCtrlZ) {
        end = *p;
        ++pos_;
        break;
      }
    }
    return spill.c_str();
  }

  // Everything from the current byte to the physical end of the file: after
  // the lines, the Ctrl-Z that ended them and whatever follows it.
  void TakeRest(std::string& rest) {
    rest.clear();
    while (pos_ != size_ || Fill()) {
      rest.append(buffer_ + pos_, size_ - pos_);
      pos_ = size_;
    }
  }

  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }

 private:
  bool Fill() {
    if (failed_ || eof_) return false;
    last_ = nullptr;
    long count = file_.Read(buffer_, kBlockSize, &error_);
    if (count <= 0) {
      failed_ = count < 0;
      eof_ = true;
      return false;
    }
    pos_ = 0;
    size_ = static_cast<std::size_t>(count);
    // A stop for strcspn at the end of the block.
    buffer_[size_] = 0;
    return true;
  }

  InputFile& file_;
  char buffer_[kBlockSize + 1];
  std::size_t pos_ = 0;
  std::size_t size_ = 0;
  char* last_ = nullptr;  // the byte Next() returned, while still in the block
  bool eof_ = false;
  bool failed_ = false;
  std::string error_;
};

// Collects output in blocks and hands them to the writer.
class BlockSink {
 public:
  explicit BlockSink(AtomicFileWriter& writer) : writer_(writer) {}

  bool Append(const char* data, std::size_t size, std::string* reason) {
    if (used_ + size > kBlockSize && !Flush(reason)) return false;
    if (size > kBlockSize) return writer_.Write(data, size, reason);
    if (size != 0) std::memcpy(buffer_ + used_, data, size);
    used_ += size;
    return true;
  }
  bool Flush(std::string* reason) {
    if (used_ == 0) return true;
    std::size_t size = used_;
    used_ = 0;
    return writer_.Write(buffer_, size, reason);
  }

 private:
  AtomicFileWriter& writer_;
  char buffer_[kBlockSize];
  std::size_t used_ = 0;
};

}  // namespace

OptionCollection::OptionCollection(int capacity, int grow_by,
                                   const char* file_name,
                                   std::ostream* report_stream)
    : TextCollection(capacity, grow_by) {
  if (report_stream != nullptr) SetReportStream(report_stream);
  file_name_ = CStringDuplicate(file_name);
  SelectSection(nullptr);
  if (CStringLength(file_name_) != 0) {
    // A constructor that throws gets no destructor call: when the heap
    // gives out during the load, the name's copy is released here.
    try {
      ReadListFile();
    } catch (...) {
      CStringDispose(file_name_);
      throw;
    }
  }
}

OptionCollection::~OptionCollection() { CStringDispose(file_name_); }

void OptionCollection::FailLoad(LoadStatus status, std::string reason) {
  clean_ = false;
  loaded_ = false;
  load_status_ = status;
  load_error_ = std::move(reason);
  tail_.clear();
  DisposeAll();
  SelectSection("");
}

LoadStatus OptionCollection::ReadListFile() {
  ++load_count_;
  if (CStringLength(file_name_) == 0) {
    FailLoad(LoadStatus::kMissing, "no file name");
    return load_status_;
  }
  InputFile file;
  std::string reason;
  FileStatus status = file.Open(file_name_, &reason);
  if (status != FileStatus::kOkay) {
    FailLoad(status == FileStatus::kNotFound ? LoadStatus::kMissing
                                             : LoadStatus::kFailed,
             reason);
    return load_status_;
  }
  loaded_ = true;
  clean_ = true;
  load_status_ = LoadStatus::kLoaded;
  load_error_.clear();
  DisposeAll();
  if (!ReadLines(file)) {
    FailLoad(LoadStatus::kFailed, load_error_);
    return load_status_;
  }
  SelectSection(nullptr);
  return load_status_;
}

// Reads every line of `file` into the collection. On failure, load_error_
// says why and the caller discards what was read.
bool OptionCollection::ReadLines(InputFile& file) {
  // Large enough not to sit on the stack of a small thread.
  auto source = std::make_unique<ByteSource>(file);
  std::string spill;
  char partner = kCr;
  int line_number = 0;
  while (!source->AtEnd()) {
    ++line_number;
    char c = source->Next();
    // One partner byte completes the previous line end (the LF of CR LF);
    // a second one is a line end of its own.
    if (c == partner && !source->AtEnd()) c = source->Next();
    char end = c;
    const char* line = EmptyCString;
    if (!IsLineEnd(c)) {
      line = source->TakeLine(c, spill, kMaxCStringLength, end);
      if (line == nullptr) {
        load_error_ = "line " + std::to_string(line_number) +
                      " is longer than " + std::to_string(kMaxCStringLength) +
                      " characters";
        return false;
      }
    }
    partner = end == kCr ? kLf : kCr;
    int count = ItemCount();
    AddLine(line);
    if (ItemCount() == count) {
      load_error_ = "more than " + std::to_string(kMaxItemCount) + " lines";
      return false;
    }
  }
  source->TakeRest(tail_);
  if (source->failed()) {
    load_error_ = source->error();
    return false;
  }
  return true;
}

SaveStatus OptionCollection::WriteListFile() {
  if (clean_ || CStringLength(file_name_) == 0) return SaveStatus::kUnchanged;
  save_error_.clear();
  if (load_status_ == LoadStatus::kFailed) {
    save_error_ = "not written: the list could not be read";
    return SaveStatus::kFailed;
  }
  AtomicFileWriter writer;
  if (!writer.Begin(file_name_, &save_error_)) return SaveStatus::kFailed;
  auto sink = std::make_unique<BlockSink>(writer);
  int count = ItemCount();
  for (int i = 0; i < count; ++i) {
    const char* line = static_cast<const char*>(ItemAt(i));
    if (!sink->Append(line, CStringLength(line), &save_error_)) {
      return SaveStatus::kFailed;
    }
    if (i + 1 < count && !sink->Append("\r\n", 2, &save_error_)) {
      return SaveStatus::kFailed;
    }
  }
  if (!sink->Append(tail_.data(), tail_.size(), &save_error_) ||
      !sink->Flush(&save_error_) || !writer.Commit(&save_error_)) {
    return SaveStatus::kFailed;
  }
  clean_ = true;
  return SaveStatus::kWritten;
}

}  // namespace fbrenew
