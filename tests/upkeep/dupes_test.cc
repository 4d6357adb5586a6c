// Names listed more than once across lists, and files of one content under
// different names, read from a file system in memory.
#include "upkeep/dupes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "testutil/memory_file_system.h"

namespace fbrenew {
namespace {

std::string Hex(std::uint32_t value) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(value));
  return hex;
}

TEST(FindDupes, NamesListedMoreThanOnceInOneListOrSeveral) {
  MemoryFileSystem fs;
  const std::vector<ListedName> listed = {
      {"a/files.bbs", 1, "ONE.ZIP"},   {"a/files.bbs", 2, "TWO.ZIP"},
      {"b/files.bbs", 1, "one.zip"},   {"b/files.bbs", 2, "THREE.ZIP"},
      {"b/files.bbs", 5, "three.zip"}, {"b/files.bbs", 7, "ONE.ZIP"},
      {"c/files.bbs", 3, "FOUR.ZIP"},
  };
  DupesReport dupes = FindDupes(listed, nullptr, fs);
  EXPECT_EQ(
      "dupe ONE.ZIP: a/files.bbs:1 b/files.bbs:1 b/files.bbs:7\n"
      "dupe THREE.ZIP: b/files.bbs:2 b/files.bbs:5\n",
      DupesText(dupes));
  EXPECT_EQ(
      "{\"names\": [{\"name\": \"ONE.ZIP\", \"entries\": "
      "[{\"list\": \"a/files.bbs\", \"line\": 1}, "
      "{\"list\": \"b/files.bbs\", \"line\": 1}, "
      "{\"list\": \"b/files.bbs\", \"line\": 7}]}, "
      "{\"name\": \"THREE.ZIP\", \"entries\": "
      "[{\"list\": \"b/files.bbs\", \"line\": 2}, "
      "{\"list\": \"b/files.bbs\", \"line\": 5}]}], "
      "\"same_content\": []}",
      DupesJson(dupes));
  EXPECT_EQ("", DupesText(FindDupes({listed[0], listed[1]}, nullptr, fs)));
}

TEST(FindDupes, FilesOfOneContentUnderDifferentNames) {
  MemoryFileSystem fs;
  fs.MakeDirectory("a");
  fs.MakeDirectory("b");
  const std::string game(70000, 'g');  // more than one block
  std::string other = game;
  other.back() = 'h';  // the same size, another CRC
  fs.WriteFile("a/GAME.ZIP", game);
  fs.WriteFile("b/COPY.ZIP", game);
  fs.WriteFile("b/GAME2.ZIP", game);
  fs.WriteFile("a/OTHER.ZIP", other);
  fs.WriteFile("a/ONE.TXT", "one");
  fs.WriteFile("b/ONE.TXT", "one");  // the same name: no dupe by content
  fs.WriteFile("a/X.TXT", "xyz");    // its size shared, not its content
  fs.WriteFile("a/EMPTY.TXT", "");   // empty files are no one's copies
  fs.WriteFile("b/NOTHING.ZIP", "");
  std::vector<DirectoryFile> files;
  for (const char* path :
       {"b/GAME2.ZIP", "a/OTHER.ZIP", "a/ONE.TXT", "b/ONE.TXT", "a/X.TXT",
        "a/GAME.ZIP", "b/COPY.ZIP", "a/EMPTY.TXT", "b/NOTHING.ZIP"}) {
    std::string name = fs.FileNameOf(path);
    files.push_back({path, name, fs.ReadFile(path).size()});
  }
  // A file that went between the directory's read and its own.
  files.push_back({"a/GONE.ZIP", "GONE.ZIP", 3});
  DupesReport dupes = FindDupes({}, &files, fs);
  ASSERT_EQ(1u, dupes.contents.size());
  EXPECT_EQ(70000u, dupes.contents[0].size);
  EXPECT_EQ(
      "same content: a/GAME.ZIP b/COPY.ZIP b/GAME2.ZIP (70000 bytes, "
      "CRC-32 " +
          Hex(dupes.contents[0].crc) +
          ")\n"
          "not compared: a/GONE.ZIP: No such file or directory\n",
      DupesText(dupes));
  // The CRC-32 of the content, not of something else.
  files = {{"c1", "C1", 9}, {"c2", "C2", 9}};
  fs.WriteFile("c1", "123456789");
  fs.WriteFile("c2", "123456789");
  dupes = FindDupes({}, &files, fs);
  ASSERT_EQ(1u, dupes.contents.size());
  EXPECT_EQ(0xCBF43926u, dupes.contents[0].crc);
  EXPECT_EQ(
      "{\"names\": [], \"same_content\": [{\"size\": 9, \"crc32\": "
      "\"cbf43926\", \"files\": [\"c1\", \"c2\"]}]}",
      DupesJson(dupes));
}

}  // namespace
}  // namespace fbrenew
