// The list file's format, on bytes in memory: how the file's bytes become
// lines and how lines become the file's bytes again. Nothing here touches a
// file or a collection.
//
// Reading: a line ends at CR, LF or NUL, or where the lines end; the lines
// end at the file's physical end or at its first Ctrl-Z. At the start of a
// line, one byte equal to the partner of the previous line's end (LF after
// CR, CR after anything else) is skipped, but never the last byte before
// the end: so CR LF and LF CR are one line end, and a CR LF file's final
// CR LF gives an empty last line. The bytes from the first Ctrl-Z to the
// physical end are the tail: not lines, but kept.
//
// Writing: every line but the last is followed by CR LF, the last by
// nothing, and the tail follows unchanged. A CR LF file therefore comes
// back byte for byte.
#ifndef FBRENEW_COLLECTION_LIST_FORMAT_H_
#define FBRENEW_COLLECTION_LIST_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "strutil/cstring.h"
#include "strutil/string_helpers.h"

namespace fbrenew {

// The longest line the format carries: the longest C string.
constexpr std::size_t kMaxLineLength = kMaxCStringLength;

struct SplitResult {
  enum Status {
    kOkay,
    kLineTooLong,  // line `line_number` holds more than kMaxLineLength bytes
    kStopped,      // the receiver refused line `line_number`
  };
  Status status = kOkay;
  int line_number = 0;  // counted from 1
  // Which line ends the lines had (a pair counts as both), and the byte
  // that ended the last line (0: it ran to the end of the lines).
  bool saw_cr = false;
  bool saw_lf = false;
  char last_end = 0;
};

// How a list's lines are ended when it is written: the line end between
// lines, and whether the last line is ended too. A list whose line ends are
// all LF keeps LF, one whose are all CR keeps CR, and every other list is
// written with CR LF.
struct LineEnds {
  const char* text = "\r\n";
  std::size_t size = 2;
  // The last line is followed by a line end. (A CR LF list that ends with
  // one reads with an empty last line, which writes it back: it needs none.)
  bool final = false;
};

// The line ends of the list a split gave, whose first and last lines are
// `first_line` and `last_line`.
LineEnds LineEndsOf(const SplitResult& split, const char* first_line,
                    const char* last_line);

namespace list_format_internal {

constexpr char kCr = 0x0D;
constexpr char kLf = 0x0A;
constexpr char kCtrlZ = 0x1A;

// The stops of a buffer, the bytes a line ends at (CR, LF, NUL) or the lines
// end at (Ctrl-Z), taken one after the other: each 64-byte block is tested
// once, and its stops come from a mask, lowest first.
class StopFinder {
 public:
  // REQUIRES: a NUL in begin .. limit - 1.
  StopFinder(char* begin, const char* limit)
      : block_(begin), limit_(limit), ahead_(BlockStops(begin)) {}

  // The first stop not yet taken, taken. REQUIRES: a stop is left.
  char* Take() {
    while (ahead_ == 0) {
      block_ += 64;
      ahead_ = BlockStops(block_);
    }
    char* stop = block_ + __builtin_ctzll(ahead_);
    ahead_ &= ahead_ - 1;
    return stop;
  }

 private:
  // Bit k set when byte k of the block is a stop; bytes at or past the
  // limit are not looked at.
  std::uint64_t BlockStops(const char* block) const;

  char* block_;
  const char* limit_;
  std::uint64_t ahead_;  // the stops of block_ not yet taken
};

}  // namespace list_format_internal

// Splits the `size` bytes at `bytes` into lines, in place: the byte that
// ends each line is overwritten by NUL. `receive(char* text)` gets each
// line: its bytes with a NUL after them, in place in the buffer (so it lives
// as long as the buffer), or null for an empty line; it returns false to
// stop the split. REQUIRES: the buffer holds one more writable byte after
// the `size` bytes (for the NUL after a last line that runs to the end).
// `tail` receives the bytes from the first Ctrl-Z on, copied out before
// anything is overwritten.
template <typename Receive>
SplitResult SplitListBytes(char* bytes, std::size_t size, Receive&& receive,
                           std::string* tail) {
  using namespace list_format_internal;
  SplitResult result;
  char* end = bytes + size;
  const char* limit = end + 1;
  // The NUL after the bytes stops every search for a line end; the lines
  // end there or at the first Ctrl-Z, found on the way.
  *end = 0;
  tail->clear();
  char partner = kCr;
  char* p = bytes;
  // Every stop before p has been taken: the next one taken is the end of
  // the line at p.
  StopFinder stops(bytes, limit);
  while (p != end) {
    if (*p == kCtrlZ) {
      tail->assign(p, bytes + size);
      break;
    }
    ++result.line_number;
    // One partner byte completes the previous line end (the LF of CR LF);
    // a second one is a line end of its own. Never the last byte, though.
    if (*p == partner && p + 1 != end && p[1] != kCtrlZ) {
      stops.Take();  // the partner, a stop itself
      if (partner == kLf) {
        result.saw_lf = true;
      } else {
        result.saw_cr = true;
      }
      ++p;
    }
    for (;;) {
      char* stop = stops.Take();
      char ended_by = *stop;
      if (ended_by == kCr && stop[1] == kLf && stop + 2 != end &&
          stop[2] != kCtrlZ) {
        // The common line end, a CR LF with more lines after it: the next
        // line starts after the LF, which it takes as its partner.
        if (static_cast<std::size_t>(stop - p) > kMaxLineLength) {
          result.status = SplitResult::kLineTooLong;
          return result;
        }
        *stop = 0;
        if (!receive(stop == p ? nullptr : p)) {
          result.status = SplitResult::kStopped;
          return result;
        }
        stops.Take();
        p = stop + 2;
        ++result.line_number;
        result.saw_cr = true;
        result.saw_lf = true;
        continue;
      }
      if (ended_by == kCtrlZ) {
        // The lines end here. The bytes from the Ctrl-Z on are kept as they
        // are, before its place is written over.
        tail->assign(stop, bytes + size);
        end = stop;
      }
      if (static_cast<std::size_t>(stop - p) > kMaxLineLength) {
        result.status = SplitResult::kLineTooLong;
        return result;
      }
      // The line end, or the end of the lines, is not part of the line.
      if (stop == end) ended_by = 0;
      if (ended_by == kCr) result.saw_cr = true;
      if (ended_by == kLf) result.saw_lf = true;
      result.last_end = ended_by;
      char* text = stop == p ? nullptr : p;
      *stop = 0;
      p = stop == end ? end : stop + 1;
      partner = ended_by == kCr ? kLf : kCr;
      if (!receive(text)) {
        result.status = SplitResult::kStopped;
        return result;
      }
      break;
    }
  }
  return result;
}

// Hands `data`, `size` bytes of the file, on; returns false to stop.
using ByteSink = std::function<bool(const char* data, std::size_t size)>;

// Gathers the file's bytes into blocks of 64 KiB and more for a sink.
class ByteBlocks {
 public:
  ByteBlocks(const ByteSink& sink, const LineEnds& ends);
  ByteBlocks(const ByteBlocks&) = delete;
  ByteBlocks& operator=(const ByteBlocks&) = delete;

  // Appends a line's text (a C string of at most kMaxLineLength bytes).
  bool AppendLine(const char* text) {
    if (used_ >= kFlushAt && !Flush()) return false;
#if defined(_WIN32)
    std::size_t length = std::strlen(text);
    std::memcpy(block_.get() + used_, text, length);
    used_ += length;
#else
    // One pass: the copy finds the text's end.
    used_ = static_cast<std::size_t>(stpcpy(block_.get() + used_, text) -
                                     block_.get());
#endif
    return true;
  }
  bool AppendLineEnd() {
    if (used_ >= kFlushAt && !Flush()) return false;
    for (std::size_t i = 0; i < ends_.size; ++i) block_[used_++] = ends_.text[i];
    return true;
  }
  bool Append(const char* data, std::size_t size);
  // Hands the rest on.
  bool Flush();

 private:
  // A block is handed on once it holds this much; the room after it takes
  // any one line.
  static constexpr std::size_t kFlushAt = 64 * 1024;
  static constexpr std::size_t kBlockSize = kFlushAt + kMaxLineLength + 2;

  const ByteSink& sink_;
  LineEnds ends_;
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;
};

// Writes lines 0 .. count - 1 (line_at(i) gives each; null is an empty line)
// ended as `ends` says, and then `tail`, as the file's bytes, in blocks
// handed to `sink`. Returns false when the sink refused a block.
template <typename LineAt>
bool JoinListLines(int count, LineAt&& line_at, const std::string& tail,
                   const LineEnds& ends, const ByteSink& sink) {
  ByteBlocks blocks(sink, ends);
  for (int i = 0; i < count; ++i) {
    const char* line = line_at(i);
    if (line != nullptr && !blocks.AppendLine(line)) return false;
    if ((i + 1 < count || ends.final) && !blocks.AppendLineEnd()) return false;
  }
  return blocks.Append(tail.data(), tail.size()) && blocks.Flush();
}

}  // namespace fbrenew

#endif  // FBRENEW_COLLECTION_LIST_FORMAT_H_
