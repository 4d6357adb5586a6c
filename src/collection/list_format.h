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
#include <functional>
#include <string>

namespace fbrenew {

// The longest line the format carries (the longest C string).
constexpr std::size_t kMaxLineLength = 65534;

struct SplitResult {
  enum Status {
    kOkay,
    kLineTooLong,  // line `line_number` holds more than kMaxLineLength bytes
    kStopped,      // the receiver refused line `line_number`
  };
  Status status = kOkay;
  int line_number = 0;  // counted from 1
};

// Receives one line: `text` is its bytes with a NUL after them, in place in
// the buffer given to SplitListBytes (so it lives as long as the buffer), or
// null for an empty line. Returns false to stop the split.
using LineReceiver = std::function<bool(char* text)>;

// Splits the `size` bytes at `bytes` into lines, in place: the byte that
// ends each line is overwritten by NUL. REQUIRES: the buffer holds one more
// writable byte after the `size` bytes (for the NUL after a last line that
// runs to the end). `tail` receives the bytes from the first Ctrl-Z on,
// copied out before anything is overwritten.
SplitResult SplitListBytes(char* bytes, std::size_t size,
                           const LineReceiver& receive, std::string* tail);

// Hands `data`, `size` bytes of the file, on; returns false to stop.
using ByteSink = std::function<bool(const char* data, std::size_t size)>;

// Writes lines 0 .. count - 1 (line_at(i) gives each; null is an empty line)
// and then `tail` as the file's bytes, in blocks of at most 64 KiB handed to
// `sink`. Returns false when the sink refused a block.
bool JoinListLines(int count, const std::function<const char*(int)>& line_at,
                   const std::string& tail, const ByteSink& sink);

}  // namespace fbrenew

#endif  // FBRENEW_COLLECTION_LIST_FORMAT_H_
