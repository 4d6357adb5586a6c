#include "driver/commands_file.h"

#include "collection/list_format.h"

namespace fbrenew {

std::vector<CommandsFileLine> SplitCommandsFile(const std::string& bytes) {
  std::vector<CommandsFileLine> lines;
  // A byte-order mark before the first line is no part of it.
  std::string::size_type start =
      StartsWithByteOrderMark(bytes.data(), bytes.size()) ? 3 : 0;
  int number = 0;
  while (start < bytes.size()) {
    std::string::size_type end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string::size_type first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == ';') continue;
    CommandsFileLine parsed{number, {}, {}};
    std::string word;
    bool in_word = false;
    bool quoted = false;
    for (char c : line) {
      if (c == '"') {
        quoted = !quoted;
        in_word = true;
      } else if (!quoted && (c == ' ' || c == '\t')) {
        if (in_word) parsed.words.push_back(word);
        word.clear();
        in_word = false;
      } else {
        word += c;
        in_word = true;
      }
    }
    if (in_word) parsed.words.push_back(word);
    if (quoted) {
      parsed.words.clear();
      parsed.error = "a double quote is not closed";
    }
    lines.push_back(std::move(parsed));
  }
  return lines;
}

}  // namespace fbrenew
