// The built program as a sysop uses it today: quoted paths, empty shell
// variables, long file names, lists touched by other editors.
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/program_runner.h"
#include "testutil/temp_dir.h"

namespace fbrenew {
namespace {

const char kBanner[] = "FBRENEW V1.0 : Files.BBS update utility by Tarvick.\r\n";
const char kUsage[] =
    "USAGE : FBRENEW <files.bbs> <oldname|/[S][<group>]> [<newname>] "
    "[<description>]\r\n";

TEST(E2eDailyUse, AQuotedPathWithBlanksIsOneWord) {
  ScopedTempDir dir;
  ASSERT_EQ(0, mkdir(dir.File("My Files").c_str(), 0755));
  WriteFileBytes(dir.File("My Files/files.bbs"), "NODELIST.001 day 1\r\n");
  RunResult result = RunProgram(
      {"My Files/files.bbs", "NODELIST.001", "NODELIST.008", "Nodelist for day 8"},
      dir.path());
  EXPECT_EQ(1, result.status);
  EXPECT_EQ("", result.err);
  EXPECT_EQ("NODELIST.008 Nodelist for day 8\r\n",
            ReadFileBytes(dir.File("My Files/files.bbs")));
  EXPECT_EQ("My Files\n", ListDirectory(dir.path()));
}

TEST(E2eDailyUse, AnEmptyShellVariableIsAUsageErrorNotAShift) {
  // LIST="" in a script: the words after it must not move up one place.
  ScopedTempDir dir;
  RunResult result = RunProgram(
      {"", "NODELIST.001", "NODELIST.008", "Nodelist", "for", "day", "8"},
      dir.path());
  EXPECT_EQ(2, result.status);
  EXPECT_EQ(std::string(kBanner) + kUsage, result.out);
  EXPECT_EQ("fbrenew: usage: argument 1 is empty\n", result.err);
  EXPECT_EQ("", ListDirectory(dir.path()));
}

TEST(E2eDailyUse, DoubleDashEndsTheOptions) {
  ScopedTempDir dir;
  RunResult result = RunProgram({"-odd.bbs", "/", "NEW.ZIP", "n"}, dir.path());
  EXPECT_EQ(2, result.status);
  EXPECT_EQ("fbrenew: usage: unknown option '-odd.bbs'\n", result.err);
  result = RunProgram({"--", "-odd.bbs", "/", "NEW.ZIP", "n"}, dir.path());
  EXPECT_EQ(1, result.status);
  EXPECT_EQ("NEW.ZIP      n", ReadFileBytes(dir.File("-odd.bbs")));
}

TEST(E2eDailyUse, LongNamesAreNeverCut) {
  ScopedTempDir dir;
  const std::string list = dir.File("files.bbs");
  WriteFileBytes(list, "TEMPERATURE_SYSTEM.INO old sketch\n"
                       "                               | second line\n");
  RunResult result = RunProgram({"files.bbs", "TEMPERATURE_SYSTEM.INO",
                                 "TEMPERATURE_SYSTEM_V2.INO", "new", "sketch"},
                                dir.path());
  EXPECT_EQ(1, result.status);
  EXPECT_EQ("TEMPERATURE_SYSTEM_V2.INO new sketch", ReadFileBytes(list));
  // Cut to 12 characters, the old name would have matched this entry.
  result = RunProgram({"files.bbs", "TEMPERATURE_SYSTEM.INO"}, dir.path());
  EXPECT_EQ(0, result.status);
  EXPECT_EQ("TEMPERATURE_SYSTEM_V2.INO new sketch", ReadFileBytes(list));
}

TEST(E2eDailyUse, BlankLinesAddedByAUnixEditorAreKept) {
  ScopedTempDir dir;
  const std::string list = dir.File("files.bbs");
  WriteFileBytes(list, "A.ZIP a\r\n\n\nB.ZIP b\r\n");
  RunResult result = RunProgram({"files.bbs", "/1", "C.ZIP", "c"}, dir.path());
  EXPECT_EQ(1, result.status);
  // Two groups stay two groups: C.ZIP joins the first.
  EXPECT_EQ("A.ZIP a\r\nC.ZIP        c\r\n\r\n\r\nB.ZIP b\r\n",
            ReadFileBytes(list));
}

TEST(E2eDailyUse, ASortedAddKeepsAnEntryWithItsBarLines) {
  ScopedTempDir dir;
  const std::string list = dir.File("x.bbs");
  WriteFileBytes(list, "AAA.ZIP a\r\n|a more\r\nCCC.ZIP c\r\n");
  RunResult result = RunProgram({"x.bbs", "/S", "BBB.ZIP", "b"}, dir.path());
  EXPECT_EQ(1, result.status);
  EXPECT_EQ("AAA.ZIP a\r\n|a more\r\nBBB.ZIP      b\r\nCCC.ZIP c\r\n",
            ReadFileBytes(list));
  // Replacing BBB.ZIP later leaves AAA.ZIP's line where it was.
  result = RunProgram({"x.bbs", "BBB.ZIP", "BBB2.ZIP", "b"}, dir.path());
  EXPECT_EQ(1, result.status);
  EXPECT_EQ("AAA.ZIP a\r\n|a more\r\nBBB2.ZIP     b\r\nCCC.ZIP c\r\n",
            ReadFileBytes(list));
}

TEST(E2eDailyUse, AListWithTheLongestNameIsSaved) {
  // 246 characters: the temporary file's name must be cut to fit.
  ScopedTempDir dir;
  const std::string name = std::string(242, 'f') + ".bbs";
  WriteFileBytes(dir.File(name), "A.ZIP a\r\n");
  RunResult result = RunProgram({name, "A.ZIP", "B.ZIP", "b"}, dir.path());
  EXPECT_EQ(1, result.status);
  EXPECT_EQ("", result.err);
  EXPECT_EQ("B.ZIP        b\r\n", ReadFileBytes(dir.File(name)));
  EXPECT_EQ(name + "\n", ListDirectory(dir.path()));
}

TEST(E2eDailyUse, WindowsGivesTheSystemsOwnMessage) {
  if (!TestingWindowsBuild()) GTEST_SKIP() << "device names are Windows's";
  ScopedTempDir dir;
  RunResult result = RunProgram({"CON", "/", "A.ZIP", "a"}, dir.path());
  EXPECT_EQ(2, result.status);
  EXPECT_EQ(0u, result.err.rfind("fbrenew: CON: ", 0)) << result.err;
  EXPECT_EQ(std::string::npos, result.err.find("error 6")) << result.err;
  EXPECT_EQ(std::string::npos, result.err.find("Windows error")) << result.err;
}

}  // namespace
}  // namespace fbrenew
