// The list file's format on bytes in memory: lines in place, the Ctrl-Z
// tail, and the bytes written back.
#include "collection/list_format.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fbrenew {
namespace {

using namespace std::string_literals;

struct Split {
  // Each line's text as the receiver saw it.
  std::vector<std::string> lines;  // "<null>" for an empty line
  // The bytes from the first Ctrl-Z on, filled in by SplitListBytes.
  std::string tail;
  std::string joined;
};

Split SplitAndJoin(const std::string& bytes) {
  std::vector<char> buffer(bytes.begin(), bytes.end());
  buffer.push_back('#');  // the one writable byte after the bytes
  Split split;
  std::vector<const char*> texts;
  SplitResult result = SplitListBytes(
      buffer.data(), bytes.size(),
      [&](char* text) {
        // The pointers point into the buffer, which outlives the join below.
        texts.push_back(text);
        split.lines.push_back(text == nullptr ? "<null>" : text);
        return true;
      },
      &split.tail);
  EXPECT_EQ(SplitResult::kOkay, result.status);
  // The line-end style written back is derived from the split result and the first and last line
  // texts, or from nullptr when there are none.
  LineEnds ends = LineEndsOf(result, texts.empty() ? nullptr : texts.front(),
                             texts.empty() ? nullptr : texts.back());
  // Joins the same texts by index and appends every block the sink is handed; returning true lets
  // the join go on.
  JoinListLines(
      static_cast<int>(texts.size()),
      [&](int i) { return texts[static_cast<std::size_t>(i)]; }, split.tail,
      ends, [&](const char* data, std::size_t size) {
        split.joined.append(data, size);
        return true;
      });
  return split;
}

TEST(ListFormat, BytesToLinesAndBack) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
    std::string tail;
    std::string joined;
  };
  // The \0 case uses the s literal so the embedded NUL stays inside the string.
  const Case cases[] = {
      {"", {}, "", ""},
      {"abc", {"abc"}, "", "abc"},
      {"abc\r\ndef\r\n", {"abc", "def", "<null>"}, "", "abc\r\ndef\r\n"},
      // A list of LF line ends keeps them, and its final one; the same for
      // CR; a list of mixed line ends is written with CR LF.
      {"abc\ndef\n", {"abc", "def"}, "", "abc\ndef\n"},
      {"abc\ndef", {"abc", "def"}, "", "abc\ndef"},
      {"abc\n\n", {"abc", "<null>"}, "", "abc\n\n"},
      {"abc\rdef\r", {"abc", "def"}, "", "abc\rdef\r"},
      {"abc\r\ndef\n", {"abc", "def"}, "", "abc\r\ndef\r\n"},
      {"abc\r\n\ndef", {"abc", "<null>", "def"}, "", "abc\r\n\r\ndef"},
      {"abc\n\r\rdef", {"abc", "<null>", "def"}, "", "abc\r\n\r\ndef"},
      {"\r\n", {"<null>"}, "", ""},
      {"\r\rabc", {"<null>", "abc"}, "", "\r\nabc"},
      {"abc\0def"s, {"abc", "def"}, "", "abc\r\ndef"},
      {"abc\r\n\x1Axyz", {"abc", "<null>"}, "\x1Axyz", "abc\r\n\x1Axyz"},
      {"abc\x1A", {"abc"}, "\x1A", "abc\x1A"},
      {"\x1A\x1A", {}, "\x1A\x1A", "\x1A\x1A"},
      {"abc\r\x1A", {"abc"}, "\x1A", "abc\r\x1A"},
      {"a\x1A\r\nb\r\n", {"a"}, "\x1A\r\nb\r\n", "a\x1A\r\nb\r\n"},
      {"\t a\xFF\r\n\x7F", {"\t a\xFF", "\x7F"}, "", "\t a\xFF\r\n\x7F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    Split split = SplitAndJoin(c.bytes);
    EXPECT_EQ(c.lines, split.lines);
    EXPECT_EQ(c.tail, split.tail);
    EXPECT_EQ(c.joined, split.joined);
  }
}

TEST(ListFormat, TooLongALineAndAReceiverThatStops) {
  std::string bytes = "a\r\n" + std::string(kMaxLineLength + 1, 'x') + "\r\n";
  std::vector<char> buffer(bytes.begin(), bytes.end());
  buffer.push_back(0);
  std::string tail;
  SplitResult result =
      SplitListBytes(buffer.data(), bytes.size(), [](char*) { return true; }, &tail);
  EXPECT_EQ(SplitResult::kLineTooLong, result.status);
  // The over-long line is the second, counted from 1.
  EXPECT_EQ(2, result.line_number);
  int taken = 0;
  result = SplitListBytes(
      buffer.data(), 3, [&](char*) { return ++taken < 1; }, &tail);
  EXPECT_EQ(SplitResult::kStopped, result.status);
  EXPECT_EQ(1, result.line_number);
}

TEST(ListFormat, JoinHandsOnBlocksAndStopsWhenTheSinkRefuses) {
  std::vector<std::string> lines(3000, std::string(60, 'x'));
  std::string joined;
  int blocks = 0;
  EXPECT_TRUE(JoinListLines(
      3000, [&](int i) { return lines[static_cast<std::size_t>(i)].c_str(); },
      "\x1Atail", LineEnds(),
      [&](const char* data, std::size_t size) {
        // A block may run past 64 KiB by at most one longest line and its two-byte CR LF.
        EXPECT_LE(size, 64u * 1024 + kMaxLineLength + 2);
        ++blocks;
        joined.append(data, size);
        return true;
      }));
  // 3000 lines of 60 bytes plus CR LF make 186000, less the 2 the last line does not get, plus the
  // 5 tail bytes: 186003.
  EXPECT_EQ(3000u * 62 - 2 + 5, joined.size());
  // At most about 64 KiB per block, 186003 bytes take three blocks.
  EXPECT_EQ(3, blocks);
  // A sink that refuses makes JoinListLines return false.
  EXPECT_FALSE(JoinListLines(
      3000, [&](int i) { return lines[static_cast<std::size_t>(i)].c_str(); },
      "", LineEnds(), [](const char*, std::size_t) { return false; }));
}

}  // namespace
}  // namespace fbrenew
