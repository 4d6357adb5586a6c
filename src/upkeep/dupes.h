// Files listed more than once across many lists, and files of equal
// contents under different names. Reported only: nothing on disk is ever
// deleted or renamed.
#ifndef FBRENEW_UPKEEP_DUPES_H_
#define FBRENEW_UPKEEP_DUPES_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "filesystem/file_system.h"

namespace fbrenew {

// A file's entry in a list.
struct ListedName {
  std::string list;
  int line;  // counted from 1
  std::string name;
};

// A file in one of the lists' directories.
struct DirectoryFile {
  std::string path;
  std::string name;
  std::uint64_t size;
};

// Files of one size and CRC-32.
struct SameContent {
  std::uint64_t size;
  std::uint32_t crc;
  std::vector<DirectoryFile> files;  // sorted by path
};

struct DupesReport {
  // Names with more than one entry, in one list or in several, each with
  // its entries in the order of the lists and their lines.
  std::vector<std::vector<ListedName>> names;
  // Files of equal size and CRC-32 under more than one name.
  std::vector<SameContent> contents;
  // Files whose contents could not be read, and why.
  std::vector<std::pair<std::string, std::string>> unread;
};

// Finds the names listed more than once among `listed`, and, when `files`
// is given, the files whose contents are the same under different names:
// files of one size are read (a block at a time) for their CRC-32.
DupesReport FindDupes(const std::vector<ListedName>& listed,
                      const std::vector<DirectoryFile>* files,
                      FileSystem& file_system);

// One line per dupe: "dupe NAME: LIST:LINE LIST:LINE", "same content: PATH
// PATH (N bytes)".
std::string DupesText(const DupesReport& dupes);

// {"names": [{"name": S, "entries": [{"list": S, "line": N}]}],
//  "same_content": [{"size": N, "crc32": S, "files": [S]}]}
std::string DupesJson(const DupesReport& dupes);

}  // namespace fbrenew

#endif  // FBRENEW_UPKEEP_DUPES_H_
