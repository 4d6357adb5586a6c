// The built program as a sysop uses it today: quoted paths, empty shell
// variables, long file names, lists touched by other editors.
#include <sys/stat.h>
#include <unistd.h>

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

// An upload script appends with `echo ... >> files.bbs`: the list keeps its
// own line ends, and its last line stays ended.
TEST(E2eDailyUse, TheListKeepsItsLineEndsAndItsFinalOne) {
  struct Case {
    const char* name;
    const char* before;  // null: no list yet
    std::vector<std::string> edit;
    const char* after;
  };
  const Case cases[] = {
      {"LF list, first entry removed", "A.ZIP one\nB.ZIP two\n", {"A.ZIP"},
       "B.ZIP two\n"},
      {"LF list, an entry added", "A.ZIP one\nB.ZIP two\n",
       {"/", "C.ZIP", "three"}, "A.ZIP one\nB.ZIP two\nC.ZIP        three\n"},
      {"LF list, last entry replaced", "A.ZIP one\nB.ZIP two\n",
       {"B.ZIP", "D.ZIP", "four"}, "A.ZIP one\nD.ZIP        four\n"},
      {"CR list", "A.ZIP one\rB.ZIP two\r", {"A.ZIP"}, "B.ZIP two\r"},
      {"CR LF list", "A.ZIP one\r\nB.ZIP two\r\n", {"/", "C.ZIP", "c"},
       "A.ZIP one\r\nB.ZIP two\r\nC.ZIP        c\r\n"},
      {"a new list", nullptr, {"/", "A.ZIP", "a"}, "A.ZIP        a\r\n"},
      {"an empty list", "", {"/", "A.ZIP", "a"}, "A.ZIP        a\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    if (c.before != nullptr) WriteFileBytes(dir.File("files.bbs"), c.before);
    std::vector<std::string> arguments = {"files.bbs"};
    arguments.insert(arguments.end(), c.edit.begin(), c.edit.end());
    RunResult result = RunProgram(arguments, dir.path());
    EXPECT_EQ(1, result.status) << result.err;
    EXPECT_EQ(c.after, ReadFileBytes(dir.File("files.bbs")));
  }
  // A one-line change of an LF list is a one-line diff.
  ScopedTempDir dir;
  WriteFileBytes(dir.File("files.bbs"), "A.ZIP one\nB.ZIP two\nC.ZIP three\n");
  RunResult dry =
      RunProgram({"-n", "files.bbs", "B.ZIP", "N.ZIP", "new"}, dir.path());
  EXPECT_EQ(std::string(kBanner) +
                "--- files.bbs\n+++ files.bbs\n@@ -1,3 +1,3 @@\n A.ZIP one\n"
                "-B.ZIP two\n+N.ZIP        new\n C.ZIP three\n",
            dry.out);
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
  EXPECT_EQ("NEW.ZIP      n\r\n", ReadFileBytes(dir.File("-odd.bbs")));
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
  EXPECT_EQ("TEMPERATURE_SYSTEM_V2.INO new sketch\n", ReadFileBytes(list));
  // Cut to 12 characters, the old name would have matched this entry.
  result = RunProgram({"files.bbs", "TEMPERATURE_SYSTEM.INO"}, dir.path());
  EXPECT_EQ(0, result.status);
  EXPECT_EQ("TEMPERATURE_SYSTEM_V2.INO new sketch\n", ReadFileBytes(list));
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

// A device's name as the list is refused before the device is touched:
// what reading or replacing it does depends on the system and its console.
TEST(E2eDailyUse, WindowsRefusesADeviceName) {
  if (!TestingWindowsBuild()) GTEST_SKIP() << "device names are Windows's";
  ScopedTempDir dir;
  for (const char* name : {"CON", "nul", "CON:", "con.bbs", "LPT1", "aux .bbs"}) {
    SCOPED_TRACE(name);
    RunResult result = RunProgram({name, "/", "A.ZIP", "a"}, dir.path());
    EXPECT_EQ(2, result.status);
    EXPECT_EQ("fbrenew: " + std::string(name) + ": a device, not a list file\n",
              result.err);
    EXPECT_EQ("", ListDirectory(dir.path()));
  }
  // A name that only begins like one is a list.
  RunResult result = RunProgram({"CONSOLE.BBS", "/", "A.ZIP", "a"}, dir.path());
  EXPECT_EQ(1, result.status) << result.err;
}

// Runs on a list in a fresh directory; what a case expects of the run.
struct RunCase {
  const char* name;
  std::string before;  // the list's bytes
  std::vector<std::string> arguments;
  int status;
  std::string out;  // after the banner
  std::string err;
  std::string after;  // the list's bytes
};

void ExpectRuns(const std::vector<RunCase>& cases) {
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteFileBytes(dir.File("files.bbs"), c.before);
    RunResult result = RunProgram(c.arguments, dir.path());
    EXPECT_EQ(c.status, result.status);
    EXPECT_EQ(c.out, result.out.substr(0, 3) == "FBR"
                         ? result.out.substr(sizeof kBanner - 1)
                         : "(no banner) " + result.out);
    EXPECT_EQ(c.err, result.err);
    EXPECT_EQ(c.after, ReadFileBytes(dir.File("files.bbs")));
  }
}

const char kList[] =
    "README.TXT   Read me first\r\nGAME.ZIP     A game\r\n| more game\r\n";

// An option written after the list file is a mistake, not an entry's name;
// -q keeps standard output empty for a usage error too.
TEST(E2eDailyUse, OptionsAfterTheListFileAreUsageErrors) {
  const std::string misplaced = "fbrenew: usage: '-b' is an option: options go "
                                "before the list file\n";
  ExpectRuns({
      {"-b in the old name's place", kList,
       {"files.bbs", "-b", "NODELIST.001", "NODELIST.008"}, 2, kUsage,
       misplaced, kList},
      {"--diz in the new name's place", kList,
       {"files.bbs", "/", "--diz", "x.zip"}, 2, kUsage,
       "fbrenew: usage: '--diz' is an option: options go before the list "
       "file\n",
       kList},
      {"after --, a name may begin with -", kList,
       {"--", "files.bbs", "/", "-b", "dash"}, 1, "Adding to group .\r\n", "",
       std::string(kList) + "-b           dash\r\n"},
      {"a description word may", kList,
       {"files.bbs", "/", "X.ZIP", "-b"}, 1, "Adding to group .\r\n", "",
       std::string(kList) + "X.ZIP        -b\r\n"},
      {"-q before a usage error", kList, {"-q", "-y", "files.bbs"}, 2,
       "(no banner) ", "fbrenew: usage: unknown option '-y'\n", kList},
      {"-q before a bad --wait", kList, {"-q", "--wait", "-5", "files.bbs"},
       2, "(no banner) ",
       "fbrenew: usage: --wait needs a number of seconds, not '-5'\n", kList},
  });
}

// -x: the old name is an entry's whole name, not the start of one. Without
// it a nodelist job's prefix still matches.
TEST(E2eDailyUse, ExactNamesForDeletionJobs) {
  ExpectRuns({
      {"README without -x removes README.TXT's entry", kList,
       {"files.bbs", "README"}, 1, "", "",
       "GAME.ZIP     A game\r\n| more game\r\n"},
      {"README with -x removes nothing", kList, {"-x", "files.bbs", "README"},
       0, "", "", kList},
      {"GAME.Z with -x removes nothing", kList, {"-x", "files.bbs", "GAME.Z"},
       0, "", "", kList},
      {"the whole name, any case, with -x", kList,
       {"--exact", "files.bbs", "game.zip"}, 1, "", "",
       "README.TXT   Read me first\r\n"},
      {"the spread 8.3 form with -x", "RG0930F .ZIP  Renegade\r\n",
       {"-x", "files.bbs", "RG0930F.ZIP", "RG0930G.ZIP", "new"}, 1, "", "",
       "RG0930G.ZIP  new\r\n"},
  });
}

// -v says what each edit did, on standard output.
TEST(E2eDailyUse, VerboseSaysWhatWasDone) {
  ExpectRuns({
      {"replaced", kList, {"-v", "files.bbs", "GAME", "GAME2.ZIP", "new"}, 1,
       "fbrenew: files.bbs: replaced GAME.ZIP at line 2 by GAME2.ZIP (1 "
       "continuation line removed with it)\n",
       "", "README.TXT   Read me first\r\nGAME2.ZIP    new\r\n"},
      {"removed", kList, {"-v", "files.bbs", "README.TXT"}, 1,
       "fbrenew: files.bbs: removed README.TXT at line 1\n", "",
       "GAME.ZIP     A game\r\n| more game\r\n"},
      {"not listed, added instead", kList,
       {"-v", "files.bbs", "OLD.ZIP", "NEW.ZIP", "n"}, 1,
       "fbrenew: files.bbs: OLD.ZIP is not listed: added NEW.ZIP at line 4\n",
       "", std::string(kList) + "NEW.ZIP      n\r\n"},
      {"not listed, nothing to do", kList, {"-v", "files.bbs", "OLD.ZIP"}, 0,
       "fbrenew: files.bbs: OLD.ZIP is not listed: nothing removed\n", "",
       kList},
      {"no such group", kList, {"-v", "files.bbs", "/5", "NEW.ZIP", "n"}, 1,
       "Adding to group 5.\r\nfbrenew: files.bbs: there is no group 5: added "
       "NEW.ZIP at line 4, below the last entry\n",
       "", std::string(kList) + "NEW.ZIP      n\r\n"},
      {"-q wins over -v", kList, {"-qv", "files.bbs", "README.TXT"}, 1,
       "(no banner) ", "", "GAME.ZIP     A game\r\n| more game\r\n"},
  });
  ScopedTempDir dir;
  RunResult created =
      RunProgram({"-v", "new.bbs", "/", "A.ZIP", "a"}, dir.path());
  EXPECT_EQ(std::string(kBanner) +
                "Adding to group .\r\nfbrenew: new.bbs: added A.ZIP at line "
                "1\nfbrenew: new.bbs: the list did not exist: created\n",
            created.out);
}

// A byte-order mark that an editor put at the start of the list stays, but
// is no part of the first entry's name; one at the start of a commands
// file is skipped.
TEST(E2eDailyUse, AByteOrderMarkIsNoPartOfTheFirstName) {
  const std::string bom = "\xEF\xBB\xBF";
  ExpectRuns({
      {"the first entry replaced", bom + kList,
       {"files.bbs", "README.TXT", "READ2.TXT", "r"}, 1, "", "",
       bom + "READ2.TXT    r\r\nGAME.ZIP     A game\r\n| more game\r\n"},
      {"the first entry removed", bom + kList, {"files.bbs", "README.TXT"}, 1,
       "", "", bom + "GAME.ZIP     A game\r\n| more game\r\n"},
  });
  ScopedTempDir dir;
  WriteFileBytes(dir.File("files.bbs"), kList);
  WriteFileBytes(dir.File("cmds.txt"), bom + "GAME.ZIP\r\n");
  RunResult run = RunProgram({"-f", "cmds.txt", "files.bbs"}, dir.path());
  EXPECT_EQ(1, run.status) << run.err;
  EXPECT_EQ("README.TXT   Read me first\r\n",
            ReadFileBytes(dir.File("files.bbs")));
}

// A commands file's words are split as a shell splits a line; a name with
// blanks is written in quotes, and found by its name again.
TEST(E2eDailyUse, CommandsFileWordsAndNamesWithBlanks) {
  ScopedTempDir dir;
  WriteFileBytes(dir.File("files.bbs"), kList);
  WriteFileBytes(dir.File("add.txt"),
                 "/\t\"MY FILE.ZIP\"\tA file\n/ TAB.ZIP\tTabbed  words\n");
  RunResult run = RunProgram({"-f", "add.txt", "files.bbs"}, dir.path());
  EXPECT_EQ(1, run.status) << run.err;
  EXPECT_EQ(std::string(kList) +
                "\"MY FILE.ZIP\" A file\r\nTAB.ZIP      Tabbed words\r\n",
            ReadFileBytes(dir.File("files.bbs")));
  WriteFileBytes(dir.File("del.txt"), "\"my file.zip\"\n");
  run = RunProgram({"-f", "del.txt", "files.bbs"}, dir.path());
  EXPECT_EQ(1, run.status) << run.err;
  EXPECT_EQ(std::string(kList) + "TAB.ZIP      Tabbed words\r\n",
            ReadFileBytes(dir.File("files.bbs")));
  WriteFileBytes(dir.File("bad.txt"), "/ \"OPEN.ZIP x\nOLD.ZIP -b\n");
  run = RunProgram({"-f", "bad.txt", "files.bbs"}, dir.path());
  EXPECT_EQ(2, run.status);
  EXPECT_EQ("fbrenew: bad.txt:1: a double quote is not closed\n", run.err);
  WriteFileBytes(dir.File("bad.txt"), "OLD.ZIP -b\n");
  run = RunProgram({"-f", "bad.txt", "files.bbs"}, dir.path());
  EXPECT_EQ(2, run.status);
  EXPECT_EQ(
      "fbrenew: bad.txt:1: '-b' is an option: options go before the list "
      "file\n",
      run.err);
}

// On Windows "/Q" is how the system's own programs take a switch: as a list
// file it is a mistake, not a list at the root of the drive.
TEST(E2eDailyUse, WindowsTakesASlashWordForASwitch) {
  if (!TestingWindowsBuild()) GTEST_SKIP() << "a switch word: Windows only";
  ScopedTempDir dir;
  RunResult run = RunProgram({"/Q", "files.bbs", "OLD.ZIP"}, dir.path());
  EXPECT_EQ(2, run.status);
  EXPECT_EQ("fbrenew: usage: '/Q' is no list file: options begin with -\n",
            run.err);
}

// Lists whose descriptions run on in plain indented lines: with -i an entry
// takes them all, its indented rules and blank lines too, and a group goes
// on past them; without -i they stay, and the run says so.
TEST(E2eDailyUse, IndentedDescriptions) {
  const std::string bfds =
      "FILE1.ZIP  Desc one\r\n"
      "    ------------\r\n"
      "    More about one\r\n"
      "FILE2.ZIP  Desc two\r\n"
      "\r\n"
      "OTHER.ZIP  other group\r\n";
  const std::string renegade =
      "RG0930F .ZIP  -=-=-=-\r\n"
      "               \r\n"
      "      The Renegade BBS\r\n"
      "               \r\n"
      "      -=-=-=-\r\n"
      "ACTIONS .ASC  1\r\n";
  ExpectRuns({
      {"-i: /1 goes to the end of group 1, past a description's rule", bfds,
       {"-i", "files.bbs", "/1", "NEW.ZIP", "n"}, 1, "Adding to group 1.\r\n",
       "",
       "FILE1.ZIP  Desc one\r\n    ------------\r\n    More about one\r\n"
       "FILE2.ZIP  Desc two\r\nNEW.ZIP      n\r\n\r\nOTHER.ZIP  other "
       "group\r\n"},
      {"-i: the entry goes with its rule and its blank lines", renegade,
       {"-i", "files.bbs", "RG0930F"}, 1, "", "", "ACTIONS .ASC  1\r\n"},
      {"without -i the indented lines stay, said", bfds,
       {"files.bbs", "FILE1.ZIP"}, 1, "",
       "fbrenew: files.bbs: 2 indented lines below FILE1.ZIP kept in the list "
       "(-i takes them along)\n",
       "    ------------\r\n    More about one\r\nFILE2.ZIP  Desc two\r\n"
       "\r\nOTHER.ZIP  other group\r\n"},
  });
}

// -k with no old entry to keep a description of says so, instead of adding
// a bare name in silence.
TEST(E2eDailyUse, KeepWithNothingToKeepWarns) {
  ExpectRuns({
      {"an add", kList, {"-k", "files.bbs", "/", "NEW.ZIP"}, 1,
       "Adding to group .\r\n",
       "fbrenew: files.bbs: -k: an added entry has no old description to "
       "keep\n",
       std::string(kList) + "NEW.ZIP     \r\n"},
      {"an old name not listed", kList,
       {"-k", "files.bbs", "OLD.ZIP", "NEW.ZIP"}, 1, "",
       "fbrenew: files.bbs: -k: OLD.ZIP is not listed: there is no "
       "description to keep\n",
       std::string(kList) + "NEW.ZIP     \r\n"},
      {"a rename keeps it, silently", kList,
       {"-k", "files.bbs", "README.TXT", "READ.ME"}, 1, "", "",
       "READ.ME      Read me first\r\nGAME.ZIP     A game\r\n| more game\r\n"},
  });
}

// The backup's extension is in the case of the list's.
TEST(E2eDailyUse, TheBackupKeepsTheCaseOfTheExtension) {
  ScopedTempDir dir;
  WriteFileBytes(dir.File("FILES.BBS"), kList);
  RunResult run =
      RunProgram({"-b", "FILES.BBS", "README.TXT"}, dir.path());
  EXPECT_EQ(1, run.status) << run.err;
  EXPECT_EQ(kList, ReadFileBytes(dir.File("FILES.BAK")));
  EXPECT_EQ("FILES.BAK\nFILES.BBS\n", ListDirectory(dir.path()));
}

// A commands file or an areas file past what one can hold is refused
// unread beyond that, before the list is touched: a wrong file named by
// mistake (a nodelist, a disk image) is not read whole into memory.
TEST(E2eDailyUse, CommandsAndAreasFilesAreBounded) {
  // What the program needs beside the bytes it reads (a sanitized one,
  // its shadow memory too).
#ifdef FBRENEW_TEST_SANITIZED
  const long kSlackKib = 96 * 1024;
#else
  const long kSlackKib = 16 * 1024;
#endif
  struct Case {
    const char* option;
    std::size_t limit;
    const char* what;
  };
  const Case cases[] = {{"-f", std::size_t{16} << 20, "a commands file"},
                        {"--areas", std::size_t{4} << 20, "an areas file"}};
  ScopedTempDir dir;
  WriteFileBytes(dir.File("files.bbs"), "A.ZIP a\r\n");
  // A gigabyte of zeros that takes no room on the disk.
  WriteFileBytes(dir.File("big.txt"), "#");
  ASSERT_EQ(0, truncate(dir.File("big.txt").c_str(), off_t{1} << 30));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    std::vector<std::string> arguments = {c.option, "big.txt"};
    if (std::string(c.option) == "--areas") arguments.insert(arguments.begin(), "--check");
    arguments.push_back("files.bbs");
    RunResult run = RunProgram(arguments, dir.path());
    EXPECT_EQ(2, run.status);
    EXPECT_EQ("fbrenew: big.txt: larger than " + std::string(c.what) +
                  " can be (" + std::to_string(c.limit) + " bytes)\n",
              run.err);
    EXPECT_LT(run.max_rss_kib, static_cast<long>(2 * c.limit / 1024) + kSlackKib);
    EXPECT_EQ("A.ZIP a\r\n", ReadFileBytes(dir.File("files.bbs")));
  }
}

// A commands file within its size is read in memory of its size: one of
// blank lines takes no room per line (it took 64 bytes each, a gigabyte).
TEST(E2eDailyUse, ACommandsFileOfBlankLinesNeedsNoRoomPerLine) {
#ifdef FBRENEW_TEST_SANITIZED
  GTEST_SKIP() << "a sanitizer's shadow memory needs more address space";
#endif
  if (TestingWindowsBuild()) GTEST_SKIP() << "limits a Linux process";
  ScopedTempDir dir;
  WriteFileBytes(dir.File("files.bbs"), "A.ZIP a\r\n");
  WriteFileBytes(dir.File("blank.txt"), std::string((16 << 20) - 6, '\n') +
                                            "A.ZIP\n");
  RunOptions limited;
  limited.wrapper = {"prlimit", "--as=" + std::to_string(512 << 20)};
  RunResult run = RunProgram({"-f", "blank.txt", "files.bbs"}, dir.path(),
                             limited);
  EXPECT_EQ(1, run.status) << run.err;
  EXPECT_EQ("", ReadFileBytes(dir.File("files.bbs")));
}

}  // namespace
}  // namespace fbrenew
