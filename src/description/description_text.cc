#include "description/description_text.h"

#include <utility>

namespace fbrenew {
namespace {

constexpr char kCtrlZ = 0x1a;
constexpr unsigned char kEscape = 0x1b;
constexpr std::size_t kTabWidth = 8;

// The index after the escape sequence whose ESC stands at raw[at]. A byte
// that cannot belong to the sequence (a line end, a high byte) is left for
// the caller, so a broken sequence never swallows a line end or text.
std::size_t SkipEscape(std::string_view raw, std::size_t at) {
  auto in = [raw](std::size_t i, unsigned char low, unsigned char high) {
    if (i >= raw.size()) return false;
    unsigned char c = static_cast<unsigned char>(raw[i]);
    return c >= low && c <= high;
  };
  std::size_t i = at + 1;
  if (i == raw.size() || raw[i] != '[') return in(i, 0x20, 0x7e) ? i + 1 : i;
  ++i;
  while (in(i, 0x20, 0x3f)) ++i;  // parameter and intermediate bytes
  return in(i, 0x40, 0x7e) ? i + 1 : i;
}

void TrimTrailingBlanks(std::string* line) {
  std::size_t end = line->find_last_not_of(' ');
  line->resize(end == std::string::npos ? 0 : end + 1);
}

// Takes the text's lines one at a time and builds the result from them.
class LineCollector {
 public:
  // False once the result is full and a further line was seen.
  bool Add(std::string line) {
    TrimTrailingBlanks(&line);
    if (line.size() > kMaxDescriptionWidth) {
      result_.line_cut = true;
      line.resize(kMaxDescriptionWidth);
      TrimTrailingBlanks(&line);
    }
    if (line.empty()) {
      blank_pending_ = !result_.lines.empty();
      return true;
    }
    if (blank_pending_ && !Keep(std::string())) return false;
    blank_pending_ = false;
    return Keep(std::move(line));
  }

  DescriptionText Finish() {
    // Full right after the empty line that would have preceded the next.
    if (!result_.lines.empty() && result_.lines.back().empty()) {
      result_.lines.pop_back();
    }
    return std::move(result_);
  }

 private:
  bool Keep(std::string line) {
    if (result_.lines.size() == kMaxDescriptionLines) {
      result_.lines_dropped = true;
      return false;
    }
    result_.lines.push_back(std::move(line));
    return true;
  }

  DescriptionText result_;
  bool blank_pending_ = false;
};

}  // namespace

DescriptionText CleanDescriptionText(std::string_view raw) {
  raw = raw.substr(0, raw.find(kCtrlZ));
  LineCollector lines;
  std::string line;
  std::size_t i = 0;
  while (i < raw.size()) {
    unsigned char c = static_cast<unsigned char>(raw[i]);
    if (c == kEscape) {
      i = SkipEscape(raw, i);
      continue;
    }
    ++i;
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i < raw.size() && raw[i] == '\n') ++i;
      if (!lines.Add(std::move(line))) return lines.Finish();
      line.clear();
    } else if (c == '\t') {
      line.append(kTabWidth - line.size() % kTabWidth, ' ');
    } else if (c >= 0x20 && c != 0x7f) {
      line.push_back(static_cast<char>(c));
    }
  }
  lines.Add(std::move(line));
  return lines.Finish();
}

}  // namespace fbrenew
