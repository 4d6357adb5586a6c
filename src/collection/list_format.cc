#include "collection/list_format.h"

#include <cstring>
#include <memory>

namespace fbrenew {
namespace {

constexpr char kCr = 0x0D;
constexpr char kLf = 0x0A;
constexpr char kCtrlZ = 0x1A;
constexpr std::size_t kBlockSize = 64 * 1024;

// The first CR, LF, Ctrl-Z or NUL at or after `p`. REQUIRES: a NUL at or
// after `p` (the one after the buffer's bytes), which stops the search.
// strcspn is the C library's fastest way through text to one of a few bytes.
char* FindStop(char* p) { return p + std::strcspn(p, "\r\n\x1A"); }

}  // namespace

SplitResult SplitListBytes(char* bytes, std::size_t size,
                           const LineReceiver& receive, std::string* tail) {
  SplitResult result;
  char* end = bytes + size;
  // The NUL after the bytes stops every search for a line end; the lines
  // end there or at the first Ctrl-Z, found on the way.
  *end = 0;
  tail->clear();
  char partner = kCr;
  char* p = bytes;
  while (p != end) {
    if (*p == kCtrlZ) {
      tail->assign(p, bytes + size);
      break;
    }
    ++result.line_number;
    // One partner byte completes the previous line end (the LF of CR LF);
    // a second one is a line end of its own.
    if (*p == partner && p + 1 != end && p[1] != kCtrlZ) ++p;
    char* stop = FindStop(p);
    if (*stop == kCtrlZ) {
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
    char ended_by = stop == end ? 0 : *stop;
    char* text = stop == p ? nullptr : p;
    *stop = 0;
    p = stop == end ? end : stop + 1;
    partner = ended_by == kCr ? kLf : kCr;
    if (!receive(text)) {
      result.status = SplitResult::kStopped;
      return result;
    }
  }
  return result;
}

bool JoinListLines(int count, const std::function<const char*(int)>& line_at,
                   const std::string& tail, const ByteSink& sink) {
  std::unique_ptr<char[]> block(new char[kBlockSize]);
  std::size_t used = 0;
  auto append = [&](const char* data, std::size_t size) {
    if (used + size > kBlockSize) {
      if (used != 0 && !sink(block.get(), used)) return false;
      used = 0;
      // A piece as large as a block goes on as it is.
      if (size > kBlockSize) return sink(data, size);
    }
    std::memcpy(block.get() + used, data, size);
    used += size;
    return true;
  };
  for (int i = 0; i < count; ++i) {
    const char* line = line_at(i);
    if (line != nullptr && !append(line, std::strlen(line))) return false;
    if (i + 1 < count && !append("\r\n", 2)) return false;
  }
  if (!tail.empty() && !append(tail.data(), tail.size())) return false;
  return used == 0 || sink(block.get(), used);
}

}  // namespace fbrenew
