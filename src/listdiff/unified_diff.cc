#include "listdiff/unified_diff.h"

#include <algorithm>
#include <vector>

#include "listdiff/line_diff.h"

namespace fbrenew {
namespace {

// Each line with its LF, if it has one: only the last line may lack it, and
// then it differs from the same text with a line end.
std::vector<std::string_view> SplitLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    end = end == std::string_view::npos ? bytes.size() : end + 1;
    lines.push_back(bytes.substr(start, end - start));
    start = end;
  }
  return lines;
}

// Old lines [old_begin, old_end) giving way to new lines [new_begin,
// new_end), with kept lines on either side.
struct Change {
  int old_begin, old_end, new_begin, new_end;
};

std::vector<Change> Changes(const LineChanges& lines) {
  const int old_count = static_cast<int>(lines.old_changed.size());
  const int new_count = static_cast<int>(lines.new_changed.size());
  std::vector<Change> changes;
  int x = 0, y = 0;
  while (x < old_count || y < new_count) {
    if ((x < old_count && lines.old_changed[x]) ||
        (y < new_count && lines.new_changed[y])) {
      Change change{x, x, y, y};
      while (x < old_count && lines.old_changed[x]) ++x;
      while (y < new_count && lines.new_changed[y]) ++y;
      change.old_end = x;
      change.new_end = y;
      changes.push_back(change);
    } else {
      ++x, ++y;  // a kept line, the same on both sides
    }
  }
  return changes;
}

std::string HeaderName(const std::string& label) {
  bool plain = !label.empty() && label[0] != '"';
  for (unsigned char c : label) plain = plain && c > ' ' && c != 0x7f;
  if (plain) return label;
  std::string quoted = "\"";
  for (unsigned char c : label) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c == '\t' || c == '\n' || c == '\r') {
      quoted += c == '\t' ? "\\t" : c == '\n' ? "\\n" : "\\r";
    } else if (c < ' ' || c == 0x7f) {
      quoted += '\\';
      quoted += static_cast<char>('0' + (c >> 6));
      quoted += static_cast<char>('0' + ((c >> 3) & 7));
      quoted += static_cast<char>('0' + (c & 7));
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + '"';
}

// A hunk's range of lines begin .. end - 1 (counted from 0) as diff -u
// writes it: "first,count", the first line alone when the count is 1, and
// for no line at all the number of the line before the gap, with count 0.
std::string Range(int begin, int end) {
  if (end - begin == 1) return std::to_string(end);
  if (end == begin) return std::to_string(begin) + ",0";
  return std::to_string(begin + 1) + "," + std::to_string(end - begin);
}

void AppendLine(std::string& out, char mark, std::string_view line) {
  out += mark;
  out.append(line.data(), line.size());
  if (line.empty() || line.back() != '\n') {
    out += "\n\\ No newline at end of file\n";
  }
}

}  // namespace

std::string UnifiedDiff(std::string_view old_bytes, std::string_view new_bytes,
                        const std::string& old_label,
                        const std::string& new_label, int context) {
  if (old_bytes == new_bytes) return std::string();
  const std::vector<std::string_view> old_lines = SplitLines(old_bytes);
  const std::vector<std::string_view> new_lines = SplitLines(new_bytes);
  // More context than lines shows no more, and 2 * context stays in range.
  context = std::clamp(
      context, 0,
      static_cast<int>(std::max(old_lines.size(), new_lines.size())));
  const std::vector<Change> changes = Changes(DiffLines(old_lines, new_lines));
  const int old_count = static_cast<int>(old_lines.size());

  std::string out =
      "--- " + HeaderName(old_label) + "\n+++ " + HeaderName(new_label) + "\n";
  for (std::size_t first = 0; first < changes.size();) {
    // A hunk takes in the following changes while the kept lines between
    // two of them are no more than its context after the one and before
    // the other.
    std::size_t last = first;
    while (last + 1 < changes.size() &&
           changes[last + 1].old_begin - changes[last].old_end <= 2 * context) {
      ++last;
    }
    const int before = std::min(context, changes[first].old_begin);
    const int after = std::min(context, old_count - changes[last].old_end);
    int x = changes[first].old_begin - before;
    int y = changes[first].new_begin - before;
    out += "@@ -" + Range(x, changes[last].old_end + after) + " +" +
           Range(y, changes[last].new_end + after) + " @@\n";
    for (std::size_t i = first; i <= last; ++i) {
      const Change& change = changes[i];
      for (; x < change.old_begin; ++x, ++y) AppendLine(out, ' ', old_lines[x]);
      for (; x < change.old_end; ++x) AppendLine(out, '-', old_lines[x]);
      for (; y < change.new_end; ++y) AppendLine(out, '+', new_lines[y]);
    }
    for (int i = 0; i < after; ++i, ++x) AppendLine(out, ' ', old_lines[x]);
    first = last + 1;
  }
  return out;
}

}  // namespace fbrenew
