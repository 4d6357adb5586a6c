#include "driver/commands_file.h"

namespace fbrenew {

std::vector<CommandsFileLine> SplitCommandsFile(const std::string& bytes) {
  std::vector<CommandsFileLine> lines;
  std::string::size_type start = 0;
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
    CommandsFileLine parsed{number, {}};
    // Words are separated by blanks, as on the command line of old; a tab
    // belongs to its word.
    std::string::size_type at = 0;
    while (at < line.size()) {
      at = line.find_first_not_of(' ', at);
      if (at == std::string::npos) break;
      std::string::size_type stop = line.find(' ', at);
      if (stop == std::string::npos) stop = line.size();
      parsed.words.push_back(line.substr(at, stop - at));
      at = stop;
    }
    lines.push_back(std::move(parsed));
  }
  return lines;
}

}  // namespace fbrenew
