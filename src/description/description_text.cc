#include "description/description_text.h"

#include <utility>

namespace fbrenew {
namespace {

constexpr char kCtrlZ = 0x1a;
constexpr unsigned char kEscape = 0x1b;
constexpr unsigned char kBell = 0x07;
constexpr std::size_t kTabWidth = 8;
// The C1 control characters in UTF-8 are 0xC2 and a second byte 0x80..0x9F.
constexpr unsigned char kC1Lead = 0xc2;
constexpr unsigned char kC1Csi = 0x9b;
constexpr unsigned char kC1St = 0x9c;

bool IsContinuation(unsigned char c) { return (c & 0xc0) == 0x80; }

// The length of the UTF-8 character at raw[at], 1 for a byte that starts
// none (which then passes as it is). Overlong forms, UTF-16 surrogates and
// numbers past Unicode's end are no characters: an overlong C1 code would
// pass for text here and act as a control on a terminal that decodes it.
std::size_t CharacterLength(std::string_view raw, std::size_t at) {
  unsigned char c = static_cast<unsigned char>(raw[at]);
  std::size_t length = c < 0xc2 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : c < 0xf5 ? 4 : 1;
  if (at + length > raw.size()) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    if (!IsContinuation(static_cast<unsigned char>(raw[at + i]))) return 1;
  }
  if (length > 1) {
    unsigned char second = static_cast<unsigned char>(raw[at + 1]);
    if ((c == 0xe0 && second < 0xa0) || (c == 0xed && second > 0x9f) ||
        (c == 0xf0 && second < 0x90) || (c == 0xf4 && second > 0x8f)) {
      return 1;
    }
  }
  return length;
}

// The second byte of the C1 control character at raw[at], or 0 for none.
unsigned char C1At(std::string_view raw, std::size_t at) {
  if (at + 1 >= raw.size() ||
      static_cast<unsigned char>(raw[at]) != kC1Lead) {
    return 0;
  }
  unsigned char c = static_cast<unsigned char>(raw[at + 1]);
  return c >= 0x80 && c <= 0x9f ? c : 0;
}

// The index after the C1 control at raw[at] (second byte `c1`) and what
// belongs to it: a CSI's parameters and final byte, a control string up
// to and with its end.
std::size_t SkipC1(std::string_view raw, std::size_t at, unsigned char c1) {
  std::size_t i = at + 2;
  auto in = [raw](std::size_t i, unsigned char low, unsigned char high) {
    if (i >= raw.size()) return false;
    unsigned char c = static_cast<unsigned char>(raw[i]);
    return c >= low && c <= high;
  };
  if (c1 == kC1Csi) {
    while (in(i, 0x20, 0x3f)) ++i;
    return in(i, 0x40, 0x7e) ? i + 1 : i;
  }
  // DCS, SOS, OSC, PM, APC open a string.
  if (c1 != 0x90 && c1 != 0x98 && c1 != 0x9d && c1 != 0x9e && c1 != 0x9f) {
    return i;
  }
  while (i < raw.size()) {
    unsigned char c = static_cast<unsigned char>(raw[i]);
    if (c == kBell) return i + 1;
    if (c == '\r' || c == '\n') return i;
    if (C1At(raw, i) == kC1St) return i + 2;
    if (c == kEscape && i + 1 < raw.size() && raw[i + 1] == '\\') return i + 2;
    ++i;
  }
  return i;
}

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

// The number of columns `line` takes: its bytes, or its UTF-8 characters.
std::size_t Columns(const std::string& line, TextEncoding encoding) {
  if (encoding == TextEncoding::kSingleByte) return line.size();
  std::size_t columns = 0;
  for (std::size_t at = 0; at < line.size(); at += CharacterLength(line, at)) {
    ++columns;
  }
  return columns;
}

// Cuts `line` to `columns` columns, between characters.
void CutToColumns(std::string* line, std::size_t columns,
                  TextEncoding encoding) {
  if (encoding == TextEncoding::kSingleByte) {
    line->resize(columns);
    return;
  }
  std::size_t at = 0;
  for (std::size_t column = 0; column < columns && at < line->size(); ++column) {
    at += CharacterLength(*line, at);
  }
  line->resize(at);
}

// Takes the text's lines one at a time and builds the result from them.
class LineCollector {
 public:
  explicit LineCollector(TextEncoding encoding) : encoding_(encoding) {}

  // False once the result is full and a further line was seen.
  bool Add(std::string line) {
    TrimTrailingBlanks(&line);
    if (Columns(line, encoding_) > kMaxDescriptionWidth) {
      result_.line_cut = true;
      CutToColumns(&line, kMaxDescriptionWidth, encoding_);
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

  TextEncoding encoding_;
  DescriptionText result_;
  bool blank_pending_ = false;
};

}  // namespace

DescriptionText CleanDescriptionText(std::string_view raw,
                                     TextEncoding encoding) {
  raw = raw.substr(0, raw.find(kCtrlZ));
  const bool utf8 = encoding == TextEncoding::kUtf8;
  LineCollector lines(encoding);
  std::string line;
  std::size_t columns = 0;  // of `line`, for the tab stops
  std::size_t i = 0;
  while (i < raw.size()) {
    unsigned char c = static_cast<unsigned char>(raw[i]);
    if (c == kEscape) {
      i = SkipEscape(raw, i);
      continue;
    }
    if (utf8 && c >= 0x80) {
      if (unsigned char c1 = C1At(raw, i)) {
        i = SkipC1(raw, i, c1);
        continue;
      }
      std::size_t length = CharacterLength(raw, i);
      // A byte that starts no character is no text (a converter makes it
      // '?' too); kept, it could make a C1 code with the bytes around it
      // once a sequence between them is gone.
      if (length == 1) {
        line.push_back('?');
      } else {
        line.append(raw.substr(i, length));
      }
      ++columns;
      i += length;
      continue;
    }
    ++i;
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i < raw.size() && raw[i] == '\n') ++i;
      if (!lines.Add(std::move(line))) return lines.Finish();
      line.clear();
      columns = 0;
    } else if (c == '\t') {
      std::size_t blanks = kTabWidth - columns % kTabWidth;
      line.append(blanks, ' ');
      columns += blanks;
    } else if (c >= 0x20 && c != 0x7f) {
      line.push_back(static_cast<char>(c));
      ++columns;
    }
  }
  lines.Add(std::move(line));
  return lines.Finish();
}

bool IsUtf8(std::string_view text, bool cut_short) {
  std::size_t at = 0;
  while (at < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) {
      ++at;
      continue;
    }
    std::size_t length = CharacterLength(text, at);
    if (length == 1) {
      // A lead byte whose character the end cut off.
      std::size_t expected = c >= 0xc2 && c < 0xe0   ? 2
                             : c >= 0xe0 && c < 0xf0 ? 3
                             : c >= 0xf0 && c < 0xf5 ? 4
                                                     : 0;
      if (!cut_short || expected == 0 || at + expected <= text.size()) {
        return false;
      }
      for (std::size_t i = at + 1; i < text.size(); ++i) {
        if (!IsContinuation(static_cast<unsigned char>(text[i]))) return false;
      }
      return true;
    }
    at += length;
  }
  return true;
}

}  // namespace fbrenew
