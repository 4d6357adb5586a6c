#include "collection/list_format.h"

#include <cstring>
#include <memory>

namespace fbrenew {
namespace {

constexpr char kCr = 0x0D;
constexpr char kLf = 0x0A;
constexpr char kCtrlZ = 0x1A;
constexpr std::size_t kBlockSize = 64 * 1024;

// The first CR, LF or NUL at or after `p`, or `end`.
char* FindLineEnd(char* p, char* end) {
  for (; p != end; ++p) {
    char c = *p;
    // Most bytes are text: one test keeps the common path short.
    if (static_cast<unsigned char>(c) > kCr) continue;
    if (c == kCr || c == kLf || c == 0) return p;
  }
  return end;
}

}  // namespace

SplitResult SplitListBytes(char* bytes, std::size_t size,
                           const LineReceiver& receive, std::string* tail) {
  SplitResult result;
  char* end = bytes + size;
  if (char* ctrl_z = static_cast<char*>(std::memchr(bytes, kCtrlZ, size))) {
    tail->assign(ctrl_z, end);
    end = ctrl_z;
  } else {
    tail->clear();
  }
  char partner = kCr;
  char* p = bytes;
  while (p != end) {
    ++result.line_number;
    // One partner byte completes the previous line end (the LF of CR LF);
    // a second one is a line end of its own.
    if (*p == partner && p + 1 != end) ++p;
    char* stop = FindLineEnd(p, end);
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
