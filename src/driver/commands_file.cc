#include "driver/commands_file.h"

#include "strutil/string_helpers.h"

namespace fbrenew {

std::vector<CommandsFileLine> SplitCommandsFile(const std::string& bytes,
                                                std::string_view comment_marks) {
  // Not reserved by the count of line ends: a file of blank lines would
  // reserve a line's room for each.
  std::vector<CommandsFileLine> lines;
  // A byte-order mark before the first line is no part of it.
  std::size_t start =
      StartsWithByteOrderMark(bytes.data(), bytes.size()) ? 3 : 0;
  int number = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    const std::size_t next = end + 1;
    ++number;
    if (end > start && bytes[end - 1] == '\r') --end;
    std::size_t first = start;
    while (first < end && (bytes[first] == ' ' || bytes[first] == '\t')) ++first;
    if (first == end ||
        comment_marks.find(bytes[first]) != std::string_view::npos) {
      start = next;
      continue;
    }
    CommandsFileLine parsed{number, {}, {}};
    std::string word;
    bool in_word = false;
    bool quoted = false;
    for (std::size_t i = first; i < end;) {
      const char c = bytes[i];
      if (c == '"') {
        quoted = !quoted;
        in_word = true;
        ++i;
      } else if (!quoted && (c == ' ' || c == '\t')) {
        if (in_word) parsed.words.push_back(std::move(word));
        word.clear();
        in_word = false;
        ++i;
      } else {
        // The plain characters up to the next quote or separator, at once.
        std::size_t run = i + 1;
        while (run < end && bytes[run] != '"' &&
               (quoted || (bytes[run] != ' ' && bytes[run] != '\t'))) {
          ++run;
        }
        word.append(bytes, i, run - i);
        in_word = true;
        i = run;
      }
    }
    if (in_word) parsed.words.push_back(std::move(word));
    if (quoted) {
      parsed.words.clear();
      parsed.error = "a double quote is not closed";
    }
    lines.push_back(std::move(parsed));
    start = next;
  }
  return lines;
}

}  // namespace fbrenew
