// The dry run's diff: applied by the real GNU patch to a copy of the old
// list, it must give the new list byte for byte, with no hunk moved or
// fuzzed; and the hunk headers must count as diff -u counts.
#include "listdiff/unified_diff.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "testutil/temp_dir.h"
#include "testutil/tools.h"

namespace fbrenew {
namespace {

using std::string_literals::operator""s;

struct PatchResult {
  int status;          // patch's exit status; 127 when it could not run
  std::string output;  // what it wrote, standard output and error
  std::string list;    // the list's bytes afterwards
};

// Writes `old_bytes` to `list` in a fresh directory that has a folder "sub"
// and feeds `diff` to `patch <arguments> < diff` run there, as a user would.
// -f only keeps patch from asking on the terminal when a hunk fails; it
// reads the diff as without it.
PatchResult RunPatch(const std::string& old_bytes, const std::string& diff,
                     const std::string& list, const std::string& arguments) {
  ScopedTempDir temp;
  const std::string work = temp.File("work");
  mkdir(work.c_str(), 0700);
  mkdir((work + "/sub").c_str(), 0700);
  WriteFileBytes(work + "/" + list, old_bytes);
  WriteFileBytes(temp.File("changes.diff"), diff);
  const std::string command = "cd '" + work + "' && patch -f " + arguments +
                              " < ../changes.diff > ../patch.log 2>&1";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
          ReadFileBytes(temp.File("patch.log")),
          ReadFileBytes(work + "/" + list)};
}

// Where `a` and `b` first differ; npos when they are equal.
std::size_t FirstDifference(const std::string& a, const std::string& b) {
  auto mismatch = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (mismatch.first == a.end() && mismatch.second == b.end()) {
    return std::string::npos;
  }
  return static_cast<std::size_t>(mismatch.first - a.begin());
}

// Checks that `patch -p0` and `patch files.bbs` both turn old into new.
void ExpectPatchGives(const std::string& name, const std::string& old_bytes,
                      const std::string& new_bytes) {
  const std::string diff =
      UnifiedDiff(old_bytes, new_bytes, "files.bbs", "files.bbs");
  for (const std::string arguments : {"-p0", "files.bbs"}) {
    PatchResult result = RunPatch(old_bytes, diff, "files.bbs", arguments);
    EXPECT_EQ(0, result.status) << name << ", patch " << arguments << "\n"
                                << result.output;
    // Anything more would tell of a hunk applied at an offset or with fuzz.
    EXPECT_EQ("patching file files.bbs\n", result.output)
        << name << ", patch " << arguments;
    EXPECT_EQ(std::string::npos, FirstDifference(new_bytes, result.list))
        << name << ", patch " << arguments << ", from the diff\n"
        << diff.substr(0, 2000);
  }
}

// Lines "L1" to "L<count>", each ended by `line_end`; a line whose number
// is in `replaced` has the text given there instead.
std::string NumberedLines(int count, std::map<int, std::string> replaced = {},
                          const std::string& line_end = "\r\n") {
  std::string lines;
  for (int i = 1; i <= count; ++i) {
    lines += replaced.count(i) != 0 ? replaced[i] : "L" + std::to_string(i);
    lines += line_end;
  }
  return lines;
}

TEST(UnifiedDiffTest, PatchTurnsTheOldListIntoTheNewOne) {
  SKIP_WITHOUT_TOOL("patch", "patch");
  const std::string list =
      "-- Nodelists --\r\n"
      "NODELIST.001 Nodelist for day 1\r\n"
      " | segment A\r\n"
      "NODEDIFF.008 Nodediff for day 8\r\n"
      "\r\n"
      "README.TXT   About this area\r\n";
  const std::string tail = "\x1a\r\n\x1a tail\r\n\x7f\xff";
  const struct {
    const char* name;
    std::string old_bytes;
    std::string new_bytes;
  } kCases[] = {
      {"CR LF, replace", list,
       "-- Nodelists --\r\n"
       "NODELIST.008 Nodelist for day 8\r\n"
       " | segment A\r\n"
       "NODEDIFF.008 Nodediff for day 8\r\n"
       "\r\n"
       "README.TXT   About this area\r\n"},
      {"CR LF, remove with a continuation line", list,
       "-- Nodelists --\r\n"
       "NODEDIFF.008 Nodediff for day 8\r\n"
       "\r\n"
       "README.TXT   About this area\r\n"},
      {"CR LF, add at the end", list, list + "NEW.ZIP      New file\r\n"},
      {"LF only", "a\nb\nc\nd\n", "a\nB\nc\nd\n"},
      {"CR only: one long line", "a\rb\rc\r", "a\rB\rc\r"},
      {"CR only to CR LF", "a\rb\r", "a\r\nb\r\n"},
      {"last line without a line end, changed", "a\r\nb\r\nc", "a\r\nb\r\nC"},
      {"line added after a last line without a line end", "a\r\nb",
       "a\r\nb\r\nc"},
      {"last line without a line end, removed", "a\r\nb\r\nc", "a\r\nb\r\n"},
      {"last line gains its line end", "a\r\nb", "a\r\nb\r\n"},
      {"last line loses its line end", "a\r\nb\r\n", "a\r\nb"},
      {"Ctrl-Z and tail kept", list + tail,
       "NEW.ZIP      New file\r\n" + list + tail},
      {"Ctrl-Z tail changed", list + tail,
       list + "\x1a\r\n\x1a other\r\n\x7f\xff"},
      {"empty old list", "", list},
      {"empty new list", list, ""},
      {"first line changed", list, "== Nodelists ==\r\n" + list.substr(17)},
      {"last line changed", list,
       list.substr(0, list.rfind("README")) +
           "README.TXT   About this AREA\r\n"},
      // With 3 lines of context, one hunk; then two.
      {"two changes 6 kept lines apart", NumberedLines(20),
       NumberedLines(20, {{3, "X3"}, {10, "X10"}})},
      {"two changes 7 kept lines apart", NumberedLines(20),
       NumberedLines(20, {{3, "X3"}, {11, "X11"}})},
      {"NUL bytes in a line", "a\r\nb\0c\r\nd\r\n"s,
       "a\r\nb\0C\0\r\n\0\r\nd\r\n"s},
  };
  for (const auto& c : kCases) {
    ExpectPatchGives(c.name, c.old_bytes, c.new_bytes);
  }
}

TEST(UnifiedDiffTest, PatchAppliesALargeListWithScatteredEdits) {
  SKIP_WITHOUT_TOOL("patch", "patch");
  // 16,380 lines, the most a list holds, and 1,000 of them replaced.
  std::vector<std::string> lines;
  for (int i = 0; i < 16380; ++i) {
    lines.push_back("FILE" + std::to_string(i) + ".ZIP  Description " +
                    std::to_string(i % 97) + "\r\n");
  }
  std::string old_bytes, new_bytes;
  for (const std::string& line : lines) old_bytes += line;
  for (int i = 0; i < 16380; ++i) {
    // Every 16th or so line: 1,000 lines spread over the list, some given
    // the text of another line so that the matching has choices to make.
    const bool edited = (i * 61) % 16380 < 1000;
    new_bytes += !edited      ? lines[i]
                 : i % 2 == 0 ? lines[(i + 5000) % 16380]
                              : "FILE" + std::to_string(i) + ".ZIP  New\r\n";
  }
  ExpectPatchGives("16,380 lines", old_bytes, new_bytes);
}

TEST(UnifiedDiffTest, EqualListsGiveNoDiff) {
  EXPECT_EQ("", UnifiedDiff("", "", "files.bbs", "files.bbs"));
  EXPECT_EQ("", UnifiedDiff("a\r\nb", "a\r\nb", "files.bbs", "files.bbs"));
}

TEST(UnifiedDiffTest, HunksAreWrittenAsDiffWritesThem) {
  const std::string ten = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";
  const struct {
    const char* name;
    std::string old_bytes;
    std::string new_bytes;
    int context;
    std::string hunks;
  } kCases[] = {
      {"one line replaced", "a\n", "b\n", 3, "@@ -1 +1 @@\n-a\n+b\n"},
      {"a new list", "", "a\nb\n", 3, "@@ -0,0 +1,2 @@\n+a\n+b\n"},
      {"an emptied list", "a\n", "", 3, "@@ -1 +0,0 @@\n-a\n"},
      {"no context: an insertion names the line before it", ten,
       "1\n2\n3\n4\n4a\n5\n6\n7\n8\n9\n10\n", 0, "@@ -4,0 +5 @@\n+4a\n"},
      {"no context: a removal", ten, "1\n2\n3\n5\n6\n7\n8\n9\n10\n", 0,
       "@@ -4 +3,0 @@\n-4\n"},
      {"context cut at the list's ends", ten,
       "1\n2\nthree\n4\n5\n6\n7\n8\nnine\n10\n", 3,
       "@@ -1,10 +1,10 @@\n 1\n 2\n-3\n+three\n 4\n 5\n 6\n 7\n 8\n-9\n"
       "+nine\n 10\n"},
      {"6 kept lines between two changes: one hunk",
       NumberedLines(20, {}, "\n"),
       NumberedLines(20, {{3, "X3"}, {10, "X10"}}, "\n"), 3,
       "@@ -1,13 +1,13 @@\n L1\n L2\n-L3\n+X3\n L4\n L5\n L6\n L7\n L8\n"
       " L9\n-L10\n+X10\n L11\n L12\n L13\n"},
      {"7 kept lines between two changes: two hunks",
       NumberedLines(20, {}, "\n"),
       NumberedLines(20, {{3, "X3"}, {11, "X11"}}, "\n"), 3,
       "@@ -1,6 +1,6 @@\n L1\n L2\n-L3\n+X3\n L4\n L5\n L6\n"
       "@@ -8,7 +8,7 @@\n L8\n L9\n L10\n-L11\n+X11\n L12\n L13\n L14\n"},
      {"one line of context: 2 kept lines between still join", ten,
       "1\n2\nthree\n4\n5\nsix\n7\n8\n9\n10\n", 1,
       "@@ -2,6 +2,6 @@\n 2\n-3\n+three\n 4\n 5\n-6\n+six\n 7\n"},
      {"one line of context: 3 kept lines between part", ten,
       "1\n2\nthree\n4\n5\n6\nseven\n8\n9\n10\n", 1,
       "@@ -2,3 +2,3 @@\n 2\n-3\n+three\n 4\n"
       "@@ -6,3 +6,3 @@\n 6\n-7\n+seven\n 8\n"},
      {"more context than lines", "a\nb\nc\n", "a\nB\nc\n", INT_MAX,
       "@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n"},
      {"last line without a line end", "a\nb", "a\nc", 3,
       "@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n"
       "+c\n\\ No newline at end of file\n"},
      {"kept last line without a line end", "a\nb", "A\nb", 3,
       "@@ -1,2 +1,2 @@\n-a\n+A\n b\n\\ No newline at end of file\n"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ("--- files.bbs\n+++ files.bbs\n" + c.hunks,
              UnifiedDiff(c.old_bytes, c.new_bytes, "files.bbs", "files.bbs",
                          c.context))
        << c.name;
  }
}

TEST(UnifiedDiffTest, HeadersNameTheListForPatchP0) {
  SKIP_WITHOUT_TOOL("patch", "patch");
  const std::string old_bytes = "a\r\nb\r\nc\r\n";
  const std::string new_bytes = "a\r\nB\r\nc\r\n";
  const struct {
    const char* label;
    const char* header;  // the name as the headers give it
  } kCases[] = {
      {"files.bbs", "files.bbs"},
      {"sub/files.bbs", "sub/files.bbs"},
      {"my files.bbs", "\"my files.bbs\""},
      {"files\r.bbs", "\"files\\r.bbs\""},
      {"\"q\\\x01.bbs", "\"\\\"q\\\\\\001.bbs\""},
  };
  for (const auto& c : kCases) {
    const std::string label = c.label;
    const std::string diff = UnifiedDiff(old_bytes, new_bytes, label, label);
    EXPECT_EQ("--- "s + c.header + "\n+++ " + c.header + "\n",
              diff.substr(0, diff.find("@@")))
        << label;
    PatchResult result = RunPatch(old_bytes, diff, label, "-p0");
    EXPECT_EQ(0, result.status) << label << "\n" << result.output;
    EXPECT_EQ(new_bytes, result.list) << label;
  }
}

TEST(UnifiedDiffTest, PatchTakesTheDiffAfterTheRunsOwnCrLfOutput) {
  SKIP_WITHOUT_TOOL("patch", "patch");
  // The dry run prints its usual lines, each ended by CR LF, before the diff.
  const std::string old_bytes = "a\r\nb\r\nc\r\n";
  const std::string new_bytes = "a\r\nB\r\nc\r\n";
  const std::string output =
      "Adding to group 3.\r\n" +
      UnifiedDiff(old_bytes, new_bytes, "files.bbs", "files.bbs");
  PatchResult result = RunPatch(old_bytes, output, "files.bbs", "-p0");
  EXPECT_EQ(0, result.status) << result.output;
  EXPECT_EQ(new_bytes, result.list);
}

}  // namespace
}  // namespace fbrenew
