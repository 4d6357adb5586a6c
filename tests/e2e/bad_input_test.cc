// The built program on hostile lists and command words: NUL, Ctrl-Z, lone CR,
// bytes 128-255, the longest line and the most lines the list holds, control
// characters in the words. Each gives its documented result or a status-2
// refusal, and no byte changes outside the edit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "e2e/program_runner.h"
#include "testutil/temp_dir.h"

namespace fbrenew {
namespace {

using std::string_literals::operator""s;

const char kBanner[] =
    "FBRENEW V1.0 : Files.BBS update utility by Tarvick.\r\n";

struct Case {
  const char* name;
  std::string before;  // the list file's bytes
  std::vector<std::string> arguments;
  std::string out;  // what follows the banner on standard output
  int status;
  std::string after;
  std::string err;
};

void RunCase(const Case& c) {
  SCOPED_TRACE(c.name);
  ScopedTempDir dir;
  std::string list = dir.File("files.bbs");
  WriteFileBytes(list, c.before);
  std::vector<std::string> arguments = c.arguments;
  // The words are typed in code page 1252 (the wine test locale); the
  // Windows program writes them so only when told that is the list's
  // character set, the OEM code page otherwise.
  if (TestingWindowsBuild()) arguments.insert(arguments.begin(), {"-C", "cp1252"});
  RunResult result = RunProgram(arguments, dir.path());
  EXPECT_EQ(kBanner + c.out, result.out);
  EXPECT_EQ(c.status, result.status);
  std::string after = ReadFileBytes(list);
  // Long lists are compared whole, but not printed whole.
  if (after.size() > 1000 || c.after.size() > 1000) {
    EXPECT_TRUE(after == c.after)
        << after.size() << " bytes, expected " << c.after.size();
  } else {
    EXPECT_EQ(c.after, after);
  }
  EXPECT_EQ(c.err, result.err);
  EXPECT_EQ("files.bbs\n", ListDirectory(dir.path()));
}

std::string HighBytes() {
  std::string bytes;
  for (int b = 128; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

TEST(E2eBadInput, OddBytesInTheList) {
  const std::string high = HighBytes();
  const Case cases[] = {
      {"NUL ends a line and comes back as CR LF",
       "A.ZIP a\0B.ZIP b\r\nC.ZIP c"s,
       {"files.bbs", "b.zip", "NEW.ZIP", "n"},
       "",
       1,
       "A.ZIP a\r\nNEW.ZIP      n\r\nC.ZIP c",
       ""},
      {"NUL kept when nothing changes",
       "A.ZIP a\0B.ZIP b\r\nC.ZIP c"s,
       {"files.bbs", "X.ZIP"},
       "",
       0,
       "A.ZIP a\0B.ZIP b\r\nC.ZIP c"s,
       ""},
      {"Ctrl-Z ends the lines; what follows it is kept",
       "A.ZIP a\r\nB.ZIP b\r\n\x1A junk \x1A more",
       {"files.bbs", "A.ZIP", "NEW.ZIP", "n"},
       "",
       1,
       "NEW.ZIP      n\r\nB.ZIP b\r\n\x1A junk \x1A more",
       ""},
      {"lines after a Ctrl-Z inside a description survive an edit",
       "A.ZIP de\x1Ascription\r\nB.ZIP b\r\nC.ZIP c\r\n",
       {"files.bbs", "/", "NEW.ZIP", "n"},
       "Adding to group .\r\n",
       1,
       "A.ZIP de\r\nNEW.ZIP      n\x1Ascription\r\nB.ZIP b\r\nC.ZIP c\r\n",
       ""},
      {"an entry added at the end goes above the Ctrl-Z padding",
       "A.ZIP a\r\n\x1A\x1A\x1A\x1A",
       {"files.bbs", "/", "NEW.ZIP", "n"},
       "Adding to group .\r\n",
       1,
       "A.ZIP a\r\nNEW.ZIP      n\r\n\x1A\x1A\x1A\x1A",
       ""},
      {"Ctrl-Z and what follows kept when nothing changes",
       "A.ZIP a\r\nB.ZIP b\r\n\x1A junk \x1A more",
       {"files.bbs", "X.ZIP"},
       "",
       0,
       "A.ZIP a\r\nB.ZIP b\r\n\x1A junk \x1A more",
       ""},
      {"bytes 128-255 pass through",
       "A.ZIP " + high + "\r\nB.ZIP b\r\n" + high,
       {"files.bbs", "B.ZIP", "NEW.ZIP", "n"},
       "",
       1,
       "A.ZIP " + high + "\r\nNEW.ZIP      n\r\n" + high,
       ""},
      {"only a-z fold: 0xC4 and 0xE4 differ",
       "\xC4RGER.ZIP x\r\n\xE4RGER.ZIP y\r\n",
       {"files.bbs", "\xE4rger.zip", "NEW.ZIP", "n"},
       "",
       1,
       "\xC4RGER.ZIP x\r\nNEW.ZIP      n\r\n",
       ""},
      {"a lone CR ends a line",
       "A.ZIP a\r\nB.ZIP b\rmore\r\nC.ZIP c",
       {"files.bbs", "C.ZIP", "NEW.ZIP", "n"},
       "",
       1,
       "A.ZIP a\r\nB.ZIP b\r\nmore\r\nNEW.ZIP      n",
       ""},
      {"a CR-only list keeps its CRs, the final one too",
       "A.ZIP a\rB.ZIP b\rC.ZIP c\r",
       {"files.bbs", "B.ZIP", "NEW.ZIP", "n"},
       "",
       1,
       "A.ZIP a\rNEW.ZIP      n\rC.ZIP c\r",
       ""},
      {"lone CRs kept when nothing changes",
       "A.ZIP a\rB.ZIP b\r\r\r",
       {"files.bbs", "X.ZIP"},
       "",
       0,
       "A.ZIP a\rB.ZIP b\r\r\r",
       ""},
  };
  for (const Case& c : cases) RunCase(c);
}

TEST(E2eBadInput, LongestLineAndFullestList) {
  const std::string longest(65534, 'x');
  std::string full;  // 16,380 lines
  for (int i = 1; i < 16380; ++i) full += "FILE.ZIP x\r\n";
  const std::string body = full;  // the first 16,379 lines and their CR LF
  full += "LAST.ZIP x";
  const Case cases[] = {
      {"a line of 65,534 characters is kept whole",
       "A.ZIP a\r\n" + longest + "\r\nB.ZIP b",
       {"files.bbs", "A.ZIP", "NEW.ZIP", "n"},
       "",
       1,
       "NEW.ZIP      n\r\n" + longest + "\r\nB.ZIP b",
       ""},
      {"a last line of 65,534 characters without a line end",
       "A.ZIP a\r\n" + longest,
       {"files.bbs", "/", "NEW.ZIP", "n"},
       "Adding to group .\r\n",
       1,
       "A.ZIP a\r\n" + longest + "\r\nNEW.ZIP      n",
       ""},
      {"a line of 65,535 characters at the end of the file is refused",
       "A.ZIP a\r\n" + longest + "x",
       {"files.bbs", "A.ZIP", "NEW.ZIP", "n"},
       "",
       2,
       "A.ZIP a\r\n" + longest + "x",
       "fbrenew: files.bbs: line 2 is longer than 65534 characters\n"},
      {"16,380 lines: an entry is replaced",
       full,
       {"files.bbs", "LAST.ZIP", "NEW.ZIP", "n"},
       "",
       1,
       body + "NEW.ZIP      n",
       ""},
      {"16,380 lines: an entry is removed",
       full,
       {"files.bbs", "FILE.ZIP"},
       "",
       1,
       full.substr(12),
       ""},
      {"16,381 lines, the last one text, are refused",
       full + "\r\nMORE.ZIP x",
       {"files.bbs", "/", "NEW.ZIP", "n"},
       "Option Collection Error: Collection Overflow info:16380\r\n",
       2,
       full + "\r\nMORE.ZIP x",
       "fbrenew: files.bbs: more than 16380 lines\n"},
  };
  for (const Case& c : cases) RunCase(c);
}

TEST(E2eBadInput, ControlCharactersInTheWords) {
  // "\x01" "A" would read as one escape: the pieces are kept apart.
  const std::string odd_name =
      "NEW\x01"
      ".ZIP";  // 8 characters
  const Case cases[] = {
      {"control characters and tabs are word characters",
       "A.ZIP a",
       {"files.bbs", "OLD\x01", odd_name, "de\tsc", "\x1B[2J\x7F"},
       "",
       1,
       "A.ZIP a\r\n" + odd_name + "     de\tsc \x1B[2J\x7F",
       ""},
      {"a tab in the old name matches a tab",
       "TAB\tNAME.ZIP x\r\nB.ZIP b",
       {"files.bbs", "tab\tname.zip", "NEW.ZIP", "n"},
       "",
       1,
       "NEW.ZIP      n\r\nB.ZIP b",
       ""},
      {"control characters in the old name of a removal",
       "A.ZIP a\r\nB.ZIP b",
       {"files.bbs", "A.ZIP\x1A"},
       "",
       0,
       "A.ZIP a\r\nB.ZIP b",
       ""},
  };
  for (const Case& c : cases) RunCase(c);
}

// A CR or LF in the new entry would make two lines of it when the list is
// read again, and a Ctrl-Z would end the list there: every line after the
// entry would be lost at the next save.
TEST(E2eBadInput, EntryWithLineEndOrCtrlZIsRefused) {
  const std::string list = "A.ZIP a\r\nB.ZIP b\r\nC.ZIP c";
  const std::string refused =
      "fbrenew: files.bbs: the new entry holds a CR, LF or Ctrl-Z byte\n";
  const Case cases[] = {
      {"Ctrl-Z in the description",
       list,
       {"files.bbs", "B.ZIP", "NEW.ZIP", "new\x1A", "file"},
       "",
       2,
       list,
       refused},
      {"LF in the description",
       list,
       {"files.bbs", "B.ZIP", "NEW.ZIP", "new\nC.ZIP"},
       "",
       2,
       list,
       refused},
      {"CR in the new name of an add",
       list,
       {"files.bbs", "/S", "NEW\r.ZIP", "n"},
       "",
       2,
       list,
       refused},
      {"Ctrl-Z in the name of an add to a group",
       list,
       {"files.bbs", "/2", "\x1A", "n"},
       "",
       2,
       list,
       refused},
  };
  for (const Case& c : cases) RunCase(c);
}

TEST(E2eBadInput, ListThatIsAPipeIsRefused) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "no named pipes on Windows";
  ScopedTempDir dir;
  ASSERT_EQ(0, mkfifo(dir.File("files.bbs").c_str(), 0644));
  RunResult result =
      RunProgram({"files.bbs", "A.ZIP", "NEW.ZIP", "n"}, dir.path());
  EXPECT_EQ(kBanner, result.out);
  EXPECT_EQ(2, result.status);
  EXPECT_EQ("fbrenew: files.bbs: not a regular file\n", result.err);
  EXPECT_EQ("files.bbs\n", ListDirectory(dir.path()));
}

// Standard input that cannot be read (here a directory) is not taken as
// empty: the commands or the description it was to give are missing.
TEST(E2eBadInput, StandardInputThatCannotBeReadIsRefused) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "a shell redirects the input";
  ScopedTempDir dir;
  const std::string list = "A.ZIP a\r\nB.ZIP b\r\n";
  WriteFileBytes(dir.File("files.bbs"), list);
  RunOptions options;
  options.wrapper = {"sh", "-c", "exec \"$@\" < .", "sh"};
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-f", "-", "files.bbs"},
        std::vector<std::string>{"-d", "-", "files.bbs", "/", "NEW.ZIP"}}) {
    SCOPED_TRACE(arguments[0]);
    RunResult result = RunProgram(arguments, dir.path(), options);
    EXPECT_EQ(kBanner, result.out);
    EXPECT_EQ(2, result.status);
    EXPECT_EQ("fbrenew: standard input: cannot be read\n", result.err);
    EXPECT_EQ(list, ReadFileBytes(dir.File("files.bbs")));
    EXPECT_EQ("files.bbs\n", ListDirectory(dir.path()));
  }
}

}  // namespace
}  // namespace fbrenew
