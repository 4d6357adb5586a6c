/*
 * Reports duplicates in two passes. First, entries from every list are grouped by `FoldedName`,
 * and every group with more than one entry is kept. Then, when directory files are given, files
 * are bucketed by size and each shared-size file is read for its CRC-32. A size-and-CRC group is
 * reported only when its files carry at least two different folded names. Files that cannot be
 * read land in `unread` with their reason. `DupesText` and `DupesJson` render the same report in
 * two forms.
 */
#include "upkeep/dupes.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

#include "upkeep/list_survey.h"
#include "upkeep/survey_report.h"

namespace fbrenew {
namespace {

// The CRC-32 of the file at `path`, read a block at a time.
bool FileCrc(FileSystem& file_system, const std::string& path,
             std::uint32_t* crc, std::string* reason) {
  std::unique_ptr<ReadableFile> file;
  if (file_system.OpenForReading(path, &file, reason) != FileStatus::kOkay) {
    return false;
  }
  // `crc32` with a null buffer returns zlib's starting value, which each block then extends.
  uLong value = crc32(0L, Z_NULL, 0);
  std::unique_ptr<char[]> block(new char[64 * 1024]);
  for (;;) {
    long count = file->Read(block.get(), 64 * 1024, reason);
    // A negative count is a read error. The reason is whatever `Read` put in `reason`.
    if (count < 0) return false;
    if (count == 0) break;
    value = crc32(value, reinterpret_cast<const Bytef*>(block.get()),
                  static_cast<uInt>(count));
  }
  *crc = static_cast<std::uint32_t>(value);
  return true;
}

std::string Hex(std::uint32_t value) {
  char text[16];
  // Zero-padded to eight digits: 0x1a2b prints as "00001a2b".
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
  return text;
}

}  // namespace

DupesReport FindDupes(const std::vector<ListedName>& listed,
                      const std::vector<DirectoryFile>* files,
                      FileSystem& file_system) {
  DupesReport report;
  // The map orders the groups by folded name; each group keeps the order in which `listed` gave
  // its entries.
  std::map<std::string, std::vector<ListedName>> by_name;
  for (const ListedName& entry : listed) {
    by_name[FoldedName(entry.name)].push_back(entry);
  }
  for (auto& name : by_name) {
    if (name.second.size() > 1) report.names.push_back(name.second);
  }
  // Without a file list, only name duplicates are reported and nothing is read.
  if (files == nullptr) return report;

  // Only files that share their size with another can share their contents.
  // Empty files are all alike, and none is a copy of another upload.
  std::map<std::uint64_t, std::vector<const DirectoryFile*>> by_size;
  for (const DirectoryFile& file : *files) {
    if (file.size > 0) by_size[file.size].push_back(&file);
  }
  for (auto& size : by_size) {
    // A size held by a single file is skipped unread, so only files that could match cost a read.
    if (size.second.size() < 2) continue;
    std::map<std::uint32_t, std::vector<DirectoryFile>> by_crc;
    for (const DirectoryFile* file : size.second) {
      std::uint32_t crc = 0;
      std::string reason;
      // An unreadable file is left out of the comparison, so its bucket may end up with fewer than
      // two.
      if (!FileCrc(file_system, file->path, &crc, &reason)) {
        report.unread.push_back({file->path, reason});
        continue;
      }
      by_crc[crc].push_back(*file);
    }
    for (auto& crc : by_crc) {
      std::set<std::string> names;
      for (const DirectoryFile& file : crc.second) {
        names.insert(FoldedName(file.name));
      }
      // Copies under one folded name, such as "a.zip" and "A.ZIP" in two directories, count as one
      // name and are not reported.
      if (names.size() < 2) continue;
      // Sorted by path so that the output does not depend on the order of `files`.
      std::sort(crc.second.begin(), crc.second.end(),
                [](const DirectoryFile& a, const DirectoryFile& b) {
                  return a.path < b.path;
                });
      report.contents.push_back({size.first, crc.first, crc.second});
    }
  }
  return report;
}

std::string DupesText(const DupesReport& dupes) {
  std::string text;
  for (const std::vector<ListedName>& name : dupes.names) {
    // The group's heading is its first entry's name; the entries follow as LIST:LINE.
    text += "dupe " + ShownName(name.front().name) + ":";
    for (const ListedName& entry : name) {
      text += " " + entry.list + ":" + std::to_string(entry.line);
    }
    text += "\n";
  }
  for (const SameContent& group : dupes.contents) {
    text += "same content:";
    for (const DirectoryFile& file : group.files) {
      text += " " + ShownName(file.path);
    }
    // Here the size and CRC close each group; the header comment's "(N bytes)" example shows no
    // CRC.
    text += " (" + std::to_string(group.size) + " bytes, CRC-32 " +
            Hex(group.crc) + ")\n";
  }
  for (const auto& unread : dupes.unread) {
    text += "not compared: " + ShownName(unread.first) + ": " + unread.second +
            "\n";
  }
  return text;
}

std::string DupesJson(const DupesReport& dupes) {
  std::string json = "{\"names\": [";
  for (std::size_t i = 0; i < dupes.names.size(); ++i) {
    if (i > 0) json += ", ";
    json += "{\"name\": " + JsonString(dupes.names[i].front().name) +
            ", \"entries\": [";
    for (std::size_t k = 0; k < dupes.names[i].size(); ++k) {
      if (k > 0) json += ", ";
      json += "{\"list\": " + JsonString(dupes.names[i][k].list) +
              ", \"line\": " + std::to_string(dupes.names[i][k].line) + "}";
    }
    json += "]}";
  }
  json += "], \"same_content\": [";
  for (std::size_t i = 0; i < dupes.contents.size(); ++i) {
    if (i > 0) json += ", ";
    const SameContent& group = dupes.contents[i];
    json += "{\"size\": " + std::to_string(group.size) + ", \"crc32\": \"" +
            Hex(group.crc) + "\", \"files\": [";
    for (std::size_t k = 0; k < group.files.size(); ++k) {
      if (k > 0) json += ", ";
      json += JsonString(group.files[k].path);
    }
    json += "]}";
  }
  // Closes the `same_content` array and the object. The `unread` files appear only in the text
  // form.
  return json + "]}";
}

}  // namespace fbrenew
