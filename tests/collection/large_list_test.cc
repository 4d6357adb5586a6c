// Lists near the reader's and the table's limits of speed: lines that start
// or end at the edge of a 64 KiB read block, and a full list, whose load
// must not grow the table by copying it every sixteen lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collection/option_collection.h"
#include "strutil/heap.h"
#include "testutil/lines.h"
#include "testutil/temp_dir.h"

namespace fbrenew {
namespace {

// 65,535 bytes: the next byte is the last one of the first 64 KiB block.
const std::string kY(65530, 'y');
const std::string kToLastByte = "x\r\n" + kY + "\r\n";

TEST(LargeListTest, LineStartingAtTheLastByteOfABlockIsReadWhole) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
    std::string saved;
  };
  const Case cases[] = {
      {"runs into the next block", kToLastByte + "bcd", {"x", kY, "bcd"},
       kToLastByte + "bcd"},
      {"one character, then CR LF", kToLastByte + "b\r\nc", {"x", kY, "b", "c"},
       kToLastByte + "b\r\nc"},
      {"one character, then Ctrl-Z", kToLastByte + "b\x1Azzz", {"x", kY, "b"},
       kToLastByte + "b\x1Azzz"},
      {"the file's last byte", kToLastByte + "b", {"x", kY, "b"},
       kToLastByte + "b"},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    std::string path = dir.File("files.bbs");
    WriteFileBytes(path, c.bytes);
    OptionCollection list(16, 16, path.c_str(), &SystemFileSystem());
    EXPECT_EQ(LoadStatus::kLoaded, list.load_status()) << c.name;
    EXPECT_EQ(c.lines, Lines(list)) << c.name;
    list.set_clean(false);
    EXPECT_EQ(SaveStatus::kWritten, list.WriteListFile(SystemFileSystem())) << c.name;
    EXPECT_EQ(c.saved, ReadFileBytes(path)) << c.name;
  }
}

// Switches the heap's failure countdown off at the end of the scope.
class HeapFailureAfter {
 public:
  explicit HeapFailureAfter(long count) { SetHeapFailureCountdown(count); }
  ~HeapFailureAfter() { SetHeapFailureCountdown(-1); }
};

TEST(LargeListTest, LoadOfAFullListDoesNotCopyTheTableEverySixteenLines) {
  std::string bytes;
  for (int i = 1; i < kMaxItemCount; ++i) bytes += "a\r\n";
  bytes += "a";
  ScopedTempDir dir;
  std::string path = dir.File("files.bbs");
  WriteFileBytes(path, bytes);
  // Blocks for the first table, the file name and every line, and a few
  // for the table as it grows; a new table every sixteen lines would need
  // more than a thousand.
  HeapFailureAfter failure(1 + 1 + kMaxItemCount + 20);
  try {
    OptionCollection list(16, 16, path.c_str(), &SystemFileSystem());
    EXPECT_EQ(kMaxItemCount, list.ItemCount());
    EXPECT_EQ(kMaxItemCount, list.Capacity());
  } catch (const HeapOverflow&) {
    ADD_FAILURE() << "the heap ran out while the list was read";
  }
}

}  // namespace
}  // namespace fbrenew
