// Test helpers for the upkeep: a list built line by line in memory, its
// lines read back, and a directory's names written as a test reads them.
#ifndef FBRENEW_TESTS_UPKEEP_TEST_LIST_H_
#define FBRENEW_TESTS_UPKEEP_TEST_LIST_H_

#include <string>
#include <vector>

#include "collection/option_collection.h"
#include "filesystem/file_system.h"

namespace fbrenew {

// A list of `lines` ("" is an empty line).
class TestList {
 public:
  explicit TestList(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) list_.AddLine(line.c_str());
  }

  OptionCollection& list() { return list_; }

  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (int i = 0; i < list_.ItemCount(); ++i) {
      const char* line = LineAt(list_, i);
      lines.emplace_back(line == nullptr ? "" : line);
    }
    return lines;
  }

 private:
  OptionCollection list_{16, 16, ""};
};

// A directory's names: a name ending in '/' is a subdirectory.
inline std::vector<DirectoryEntry> Files(
    const std::vector<std::string>& names) {
  std::vector<DirectoryEntry> files;
  for (const std::string& name : names) {
    DirectoryEntry file;
    file.directory = !name.empty() && name.back() == '/';
    file.name = file.directory ? name.substr(0, name.size() - 1) : name;
    files.push_back(file);
  }
  return files;
}

}  // namespace fbrenew

#endif  // FBRENEW_TESTS_UPKEEP_TEST_LIST_H_
