#include "collection/option_collection.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "collection/list_format.h"
#include "filesystem/replacement.h"
#include "strutil/cstring.h"
#include "strutil/heap.h"

namespace fbrenew {

OptionCollection::OptionCollection(int capacity, int grow_by,
                                   const char* file_name,
                                   FileSystem* file_system)
    : TextCollection(capacity, grow_by) {
  file_name_ = CStringDuplicate(file_name);
  SelectSection(nullptr);
  if (file_system != nullptr && CStringLength(file_name_) != 0) {
    // A constructor that throws gets no destructor call: when the heap
    // gives out during the load, what it holds is released here.
    try {
      ReadListFile(*file_system);
    } catch (...) {
      DisposeAll();
      ReleaseBuffer();
      CStringDispose(file_name_);
      throw;
    }
  }
}

OptionCollection::~OptionCollection() {
  // The lines go first, while their buffer is still there to tell them by:
  // those in it need nothing, and most lines are. The untouched lines at
  // either end are all the load's.
  int count = ItemCount();
  int first;
  int end;
  TouchedRange(&first, &end);
  for (int i = first; i < end; ++i) {
    Item item = RawItem(i);
    if (!InBuffer(item)) TextCollection::DisposeItem(item);
  }
  RemoveRange(0, count);
  ReleaseBuffer();
  CStringDispose(file_name_);
}

std::uint64_t OptionCollection::PrefixOf(Item item) const {
  const char* line = static_cast<const char*>(item);
  if (InBuffer(item) &&
      static_cast<std::size_t>(buffer_ + buffer_size_ - line) >= 8) {
    return FoldedPrefixOfEight(line);
  }
  return TextCollection::PrefixOf(item);
}

bool OptionCollection::InBuffer(Item item) const {
  const char* line = static_cast<const char*>(item);
  return buffer_ != nullptr && line >= buffer_ && line < buffer_ + buffer_size_;
}

void OptionCollection::DisposeItem(Item item) {
  if (!InBuffer(item)) TextCollection::DisposeItem(item);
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
  has_byte_order_mark_ = false;
  // A list to be created ends its last line, so that what is appended to
  // it later starts a line of its own.
  line_ends_ = LineEnds();
  line_ends_.final = true;
  DisposeAll();
  ReleaseBuffer();
  SelectSection("");
}

LoadStatus OptionCollection::ReadListFile(FileSystem& file_system) {
  if (CStringLength(file_name_) == 0) {
    ++load_count_;
    FailLoad(LoadStatus::kMissing, "no file name");
    return load_status_;
  }
  std::unique_ptr<ReadableFile> file;
  std::string reason;
  FileStatus status = file_system.OpenForReading(file_name_, &file, &reason);
  // Only a list that is not there is an empty one: one that cannot be read
  // now (denied, busy) must not be saved over as empty.
  if (status != FileStatus::kOkay && status != FileStatus::kNotFound) {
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

namespace {

// The most a list can be: its most lines at their longest, each with a
// CR LF. (The bytes after a Ctrl-Z are kept as well, but no list carries a
// gigabyte of them.) A larger file is refused before a byte of it is read.
constexpr std::uint64_t kMaxListBytes =
    static_cast<std::uint64_t>(kMaxItemCount) * (kMaxLineLength + 2);

// Up to this size a list is read in one go. A larger file is read a block
// at a time, and the reading stops as soon as what was read cannot be a list.
constexpr std::size_t kReadWhole = 16 << 20;
constexpr std::size_t kReadBlock = 1 << 20;

std::string TooLarge(std::uint64_t size) {
  return std::to_string(size) + " bytes: larger than a list can be (" +
         std::to_string(kMaxItemCount) + " lines of " +
         std::to_string(kMaxLineLength) + " characters)";
}

// Watches the bytes of a large file as they are read, for what surely makes
// it no list: a line longer than the longest, or more lines than a list
// holds. Every line that holds text ends where a text byte is followed by a
// line end, so those transitions are the fewest lines the bytes can make.
class ListBoundsGuard {
 public:
  // Looks at the next `size` bytes; true once the bytes so far are surely
  // no list (the split of them then says why).
  bool Exceeded(const char* bytes, std::size_t size) {
    using list_format_internal::kCr;
    using list_format_internal::kCtrlZ;
    using list_format_internal::kLf;
    for (std::size_t i = 0; i < size && !in_tail_; ++i) {
      char c = bytes[i];
      if (c == kCtrlZ) {
        in_tail_ = true;
      } else if (c == kCr || c == kLf || c == 0) {
        if (run_ > 0) ++text_lines_;
        run_ = 0;
      } else if (++run_ > kMaxLineLength) {
        return true;
      }
    }
    return text_lines_ > static_cast<std::size_t>(kMaxItemCount);
  }

 private:
  std::size_t run_ = 0;
  std::size_t text_lines_ = 0;
  bool in_tail_ = false;
};

}  // namespace

// Reads the whole file into one buffer and takes its lines where they lie.
// On failure, load_error_ says why and the caller discards what was read.
bool OptionCollection::ReadFileBytes(ReadableFile& file, char** read,
                                     std::size_t* read_size, bool* stopped) {
  if (file.SizeHint() > kMaxListBytes) {
    load_error_ = TooLarge(file.SizeHint());
    return false;
  }
  // Room for what the file held when opened, a byte more to see its end
  // without another read, and the NUL after a last line that runs to it.
  std::size_t capacity = static_cast<std::size_t>(file.SizeHint()) + 2;
  // A large file gets its room as it is read, not all of it at once.
  bool guarded = capacity > kReadWhole;
  if (guarded) capacity = kReadWhole;
  ListBoundsGuard guard;
  char* bytes = static_cast<char*>(HeapAllocate(capacity, HeapSite::kFileBuffer));
  HeapPrefault(bytes, capacity);
  std::size_t size = 0;
  *stopped = false;
  for (;;) {
    if (size + 1 == capacity) {
      // The file grew since it was opened.
      if (size > kMaxListBytes) {
        HeapRelease(bytes);
        load_error_ = TooLarge(size);
        return false;
      }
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
      guarded = guarded || capacity > kReadWhole;
    }
    std::size_t wanted = capacity - 1 - size;
    if (guarded && wanted > kReadBlock) wanted = kReadBlock;
    long count = file.Read(bytes + size, wanted, &load_error_);
    if (count < 0) {
      HeapRelease(bytes);
      return false;
    }
    if (count == 0) break;
    size += static_cast<std::size_t>(count);
    // What was read is no list: the split of it says why.
    if (guarded && guard.Exceeded(bytes + size - count,
                                  static_cast<std::size_t>(count))) {
      *stopped = true;
      break;
    }
  }
  *read = bytes;
  *read_size = size;
  return true;
}

bool OptionCollection::ReadBytes(ReadableFile& file, std::string* original) {
  char* bytes = nullptr;
  std::size_t size = 0;
  bool stopped = false;
  if (!ReadFileBytes(file, &bytes, &size, &stopped)) return false;
  buffer_ = bytes;
  buffer_size_ = size + 1;
  if (original != nullptr) original->assign(bytes, size);
  // Room for the lines a list of this size is likely to hold, at once: the
  // table then grows seldom, if at all. Lines of a list are rarely shorter
  // than 32 bytes on average.
  std::size_t likely = size / 32 + 16;
  SetCapacity(likely > static_cast<std::size_t>(kMaxItemCount)
                  ? kMaxItemCount
                  : static_cast<int>(likely));
  // A UTF-8 byte-order mark before the first line stays in the file, but is
  // no part of the first entry's name.
  has_byte_order_mark_ = StartsWithByteOrderMark(bytes, size);
  std::size_t skipped = has_byte_order_mark_ ? sizeof kByteOrderMark - 1 : 0;
  SplitResult split = SplitListBytes(
      bytes + skipped, size - skipped,
      [this](char* line) { return AppendItem(line); },
      &tail_);
  switch (split.status) {
    case SplitResult::kOkay:
      // Lines of a file read only in part are never taken for the list.
      if (stopped) {
        load_error_ = "cannot be read whole";
        return false;
      }
      line_ends_ = LineEndsOf(
          split,
          ItemCount() > 0 ? static_cast<const char*>(RawItem(0)) : nullptr,
          ItemCount() > 0 ? static_cast<const char*>(RawItem(ItemCount() - 1))
                          : nullptr);
      // A list that was empty gets its lines ended, as a new list does.
      if (size == skipped) line_ends_.final = true;
      MarkUntouched();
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

void OptionCollection::AsReadBack() {
  int count = ItemCount();
  int first_text = 0;
  while (first_text < count && ItemAt(first_text) == nullptr) ++first_text;
  if (first_text == count) {
    // Empty lines only: their line ends are all there is, and a line end at
    // the start may be taken for the partner of one before the first line.
    // Read the bytes back as the next run would.
    std::string bytes = ListBytes();
    if (has_byte_order_mark_) bytes.erase(0, sizeof kByteOrderMark - 1);
    bytes.push_back(0);
    std::string tail;
    int lines = 0;
    SplitResult split = SplitListBytes(
        &bytes[0], bytes.size() - 1,
        [&lines](char*) {
          ++lines;
          return true;
        },
        &tail);
    while (ItemCount() > lines) TakeLine(ItemCount() - 1);
    while (ItemCount() < lines) InsertLine(ItemCount(), nullptr);
    line_ends_.final = LineEndsOf(split, nullptr, nullptr).final || lines == 0;
    return;
  }
  // A CR LF list whose last line is ended reads back with an empty last
  // line after it.
  if (line_ends_.size == 2 && line_ends_.final) {
    line_ends_.final = false;
    InsertLine(count, nullptr);
  }
}

std::string OptionCollection::ListBytes() {
  std::string bytes;
  JoinLines([&bytes](const char* data, std::size_t size) {
    bytes.append(data, size);
    return true;
  });
  return bytes;
}

bool OptionCollection::JoinLines(const ByteSink& sink) {
  if (has_byte_order_mark_ &&
      !sink(kByteOrderMark, sizeof kByteOrderMark - 1)) {
    return false;
  }
  return JoinListLines(
      ItemCount(), [this](int i) { return static_cast<const char*>(ItemAt(i)); },
      tail_, line_ends_, sink);
}

namespace {

// CR LF, as many times as lines may owe between two texts in one piece.
const char kLineEnds[] =
    "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"
    "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
constexpr std::size_t kLineEndsHeld = sizeof kLineEnds / 2;

// More pieces than this (a run of many edits), and they are copied into
// blocks for the writes. A POSIX system takes a thousand pieces a call;
// Windows takes a call for each.
#if defined(_WIN32)
constexpr std::size_t kMostPieces = 256;
#else
constexpr std::size_t kMostPieces = 16384;
#endif

}  // namespace

// Joins the lines `first` .. `last` for a write: they are lines the load
// left untouched, one after the other in the buffer, `first` and `last`
// not empty. Each of their line ends must still be the NUL LF that a CR LF
// became: the NUL is made the CR again. Returns the length of the joined
// bytes from the first line's text on, or 0 (nothing changed) when a line
// end is not a CR LF; `*odd` is then the line whose end it is.
std::size_t OptionCollection::JoinUntouched(int first, int last, int* odd) {
  // Walked from the last line up: each line ends two bytes before the next
  // one starts, and an empty line starts at its own end.
  char* start = static_cast<char*>(RawItem(last));
  std::size_t last_length = std::strlen(start);
  for (int k = last - 1; k >= first; --k) {
    if (start - buffer_ < 2 || start[-2] != 0 || start[-1] != '\n') {
      SplitUntouched(k + 1, last);
      *odd = k;
      return 0;
    }
    char* nul = start - 2;
    *nul = '\r';
    char* text = static_cast<char*>(RawItem(k));
    start = text != nullptr ? text : nul;
  }
  // `start` is the first line's text now.
  return static_cast<std::size_t>(static_cast<char*>(RawItem(last)) +
                                  last_length - start);
}

// Undoes JoinUntouched(first, last).
void OptionCollection::SplitUntouched(int first, int last) {
  char* start = static_cast<char*>(RawItem(last));
  for (int k = last - 1; k >= first; --k) {
    char* nul = start - 2;
    *nul = 0;
    char* text = static_cast<char*>(RawItem(k));
    start = text != nullptr ? text : nul;
  }
}

// Joins the untouched lines `*first` .. `run_end` - 1 in place, as far as
// their line ends allow: the joined bytes' length, `*first` moved to the
// last line joined (noted in `joined`); or 0, nothing joined, and
// `*join_from` past the line whose end stopped it.
std::size_t OptionCollection::JoinRun(int* first, int run_end, int* join_from,
                                      std::vector<UntouchedRun>* joined) {
  // The run's last line that is not empty ends the joined bytes.
  int last = run_end - 1;
  while (last > *first && RawItem(last) == nullptr) --last;
  if (last == *first) return 0;
  int odd = 0;
  std::size_t length = JoinUntouched(*first, last, &odd);
  if (length == 0) {
    *join_from = odd + 1;
    return 0;
  }
  joined->push_back({*first, last});
  *first = last;
  return length;
}

// The file's bytes as pieces to be written as they are. Runs of lines that
// stand in the loaded buffer one after the other, with nothing between them
// but the CR LF pairs of their line ends, are one piece: the NUL that split
// each pair off from its line is turned back into the CR for the write
// (listed in `restored`, and for the untouched lines at either end in
// `joined`, for the caller to undo). REQUIRES: the list's line ends are
// CR LF.
void OptionCollection::GatherPieces(std::vector<ByteSpan>* pieces,
                                    std::vector<char*>* restored,
                                    std::vector<UntouchedRun>* joined) {
  if (has_byte_order_mark_) {
    pieces->push_back({kByteOrderMark, sizeof kByteOrderMark - 1});
  }
  const char* start = nullptr;  // the open piece in the buffer, if any
  const char* end = nullptr;    // just after its last text
  std::size_t owed = 0;         // CR LF pairs due before the next text
  auto close = [&] {
    if (start != nullptr) {
      pieces->push_back({start, static_cast<std::size_t>(end - start)});
    }
    start = nullptr;
  };
  auto pay = [&] {
    while (owed > 0) {
      std::size_t now = owed < kLineEndsHeld ? owed : kLineEndsHeld;
      pieces->push_back({kLineEnds, 2 * now});
      owed -= now;
    }
  };
  // The lines no edit touched, at the start and at the end, still lie in
  // the buffer as the load found them: their line ends need no search.
  // A derived collection may show other lines through ItemAt than those
  // in its table; it is asked for every line.
  int count = ItemCount();
  int head_end = 0;
  int tail_first = count;
  if (typeid(*this) == typeid(OptionCollection)) {
    TouchedRange(&head_end, &tail_first);
  }
  int join_from = 0;  // lines above a line end that is not CR LF join no run
  for (int i = 0; i < count; ++i) {
    if (i > 0) ++owed;
    char* text = static_cast<char*>(ItemAt(i));
    if (text == nullptr) continue;
    int run_end = i < head_end ? head_end : i >= tail_first ? count : i + 1;
    std::size_t length = 0;
    if (run_end - i > 1 && i >= join_from) {
      length = JoinRun(&i, run_end, &join_from, joined);
    }
    if (length == 0) length = std::strlen(text);
    if (start != nullptr && InBuffer(text) &&
        text == end + 2 * owed) {
      // Between the two texts: the pairs owed, each a NUL (a CR once) and
      // an LF, or the texts are not neighbours.
      char* gap = const_cast<char*>(end);
      bool neighbours = true;
      for (std::size_t k = 0; k < owed && neighbours; ++k) {
        neighbours = gap[2 * k] == 0 && gap[2 * k + 1] == '\n';
      }
      if (neighbours) {
        for (std::size_t k = 0; k < owed; ++k) {
          gap[2 * k] = '\r';
          restored->push_back(gap + 2 * k);
        }
        owed = 0;
        end = text + length;
        continue;
      }
    }
    close();
    pay();
    if (InBuffer(text)) {
      start = text;
      end = text + length;
    } else {
      pieces->push_back({text, length});
    }
  }
  close();
  pay();
  if (line_ends_.final && count > 0) pieces->push_back({kLineEnds, 2});
  if (!tail_.empty()) pieces->push_back({tail_.data(), tail_.size()});
}


SaveStatus OptionCollection::WriteListFile(FileSystem& file_system,
                                           ListLock* lock, bool backup,
                                           double wait_seconds) {
  if (clean_ || CStringLength(file_name_) == 0) return SaveStatus::kUnchanged;
  save_error_.clear();
  if (load_status_ == LoadStatus::kFailed) {
    save_error_ = "not written: the list could not be read";
    return SaveStatus::kFailed;
  }
  std::unique_ptr<Replacement> file =
      lock != nullptr
          ? Replacement::Start(file_system, *lock, wait_seconds, &save_error_)
          : Replacement::Start(file_system, file_name_, &save_error_);
  if (file == nullptr) return SaveStatus::kFailed;
  std::vector<ByteSpan> pieces;
  std::vector<char*> restored;
  std::vector<UntouchedRun> joined;
  // The pieces are the lines where they were read, joined by CR LF.
  const bool gathered = line_ends_.size == 2;
  bool written = false;
  const ByteSink sink = [&](const char* data, std::size_t size) {
    return file->Write(data, size, &save_error_);
  };
  if (gathered) {
    GatherPieces(&pieces, &restored, &joined);
    if (pieces.size() <= kMostPieces) {
      written = file->WritePieces(pieces.data(), pieces.size(), &save_error_);
    } else {
      ByteBlocks blocks(sink, line_ends_);
      written = true;
      for (const ByteSpan& piece : pieces) {
        written = written && blocks.Append(piece.data, piece.size);
      }
      written = written && blocks.Flush();
    }
  }
  // The lines as they were: the CRs put back for the write are NULs again.
  for (char* cr : restored) *cr = 0;
  for (const UntouchedRun& run : joined) SplitUntouched(run.first, run.last);
  if (!gathered) written = JoinLines(sink);
  if (!written || !file->Commit(backup, &save_error_)) {
    return SaveStatus::kFailed;
  }
  clean_ = true;
  return SaveStatus::kWritten;
}

}  // namespace fbrenew
