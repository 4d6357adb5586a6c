// Many edits in one run (-f), a preview of the change (-n), a backup (-b)
// and a quiet run (-q), on the built program.
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/program_runner.h"
#include "testutil/temp_dir.h"
#include "testutil/tools.h"

namespace fbrenew {
namespace {

// Every run except a quiet one prints this banner first on standard output, with a CR LF end;
// `sizeof kBanner - 1` is its length without the terminating NUL.
const char kBanner[] = "FBRENEW V1.0 : Files.BBS update utility by Tarvick.\r\n";

// A CR LF list in three groups separated by blank lines. Group 1 holds AAA and CCC with a `|`
// continuation line, group 2 holds BBB and NODELIST.001, and group 3 holds EEE. The expected lists
// below place `/2` and `/S1` adds by this numbering.
const char kGroups[] =
    "AAA.ZIP a\r\n"
    "CCC.ZIP c\r\n"
    "|  more about c\r\n"
    "\r\n"
    "BBB.ZIP b\r\n"
    "NODELIST.001 day 1\r\n"
    "\r\n"
    "EEE.ZIP e\r\n";

// The words of each line of a commands file.
std::vector<std::string> Words(const std::string& line) {
  // Splits at spaces only. Tabs, quotes and CR stay inside words, so the case lines that go
  // through here use single-space-separated plain words.
  std::vector<std::string> words;
  std::string::size_type at = 0;
  // Skips the run of spaces before each word; at npos the loop ends, so leading, repeated or
  // trailing spaces add no empty word. For example, "/2  A.ZIP " gives {"/2", "A.ZIP"}.
  while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
    std::string::size_type stop = line.find(' ', at);
    if (stop == std::string::npos) stop = line.size();
    words.push_back(line.substr(at, stop - at));
    at = stop;
  }
  return words;
}

// The combined outcome of running each commands line as a program run of its own. A single `-f`
// run must match it in status, output after the banner, and final list.
struct Separate {
  std::string list;  // "<missing>" when there is none
  std::string out;   // what the runs printed after their banners
  // Starts at 0, and any single run ending with 1 sets it. This matches the one-run status, which
  // is 1 when the list was written at all.
  int status;        // 1 when any run wrote, else 0
};

// The same edits as one run each.
Separate RunSeparately(const char* before, const std::vector<std::string>& lines) {
  // One directory for all runs, so each edit sees the list that the previous run left behind.
  ScopedTempDir dir;
  if (before != nullptr) WriteFileBytes(dir.File("files.bbs"), before);
  Separate result{"", "", 0};
  for (const std::string& line : lines) {
    std::vector<std::string> arguments = {"files.bbs"};
    for (const std::string& word : Words(line)) arguments.push_back(word);
    RunResult run = RunProgram(arguments, dir.path());
    // None of the cases holds a refused edit, so status 2 means a mismatch; the failing line and
    // its error text are printed.
    EXPECT_TRUE(run.status == 0 || run.status == 1) << line << ": " << run.err;
    if (run.status == 1) result.status = 1;
    // `rfind(kBanner, 0)` returns 0 only when the output starts with the banner. The substr below
    // then drops exactly those bytes and keeps the per-edit messages.
    EXPECT_EQ(0u, run.out.rfind(kBanner, 0));
    result.out += run.out.substr(sizeof kBanner - 1);
  }
  // Read after the last run, so this is the list as all the edits together left it.
  result.list = ReadFileBytes(dir.File("files.bbs"));
  return result;
}

// Every line gets an LF, including the last; CR LF ends and a missing final end are covered by the
// next test.
std::string CommandsFile(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\n";
  return bytes;
}

// Each case runs its lines once as separate program runs and once as a single `-f` run from a
// fresh copy of the same list. Status, output and the bytes of the list must agree.
TEST(E2eCommandsFile, OneRunLeavesWhatSeparateRunsWould) {
  struct Case {
    const char* name;
    const char* before;  // null: no list yet
    std::vector<std::string> lines;
  };
  // The cases cover CR LF, LF-only, unterminated and Ctrl-Z-tailed lists, a list that does not
  // exist yet, and lists emptied and refilled. They include edits that find nothing, and one case
  // with more than eight edits so the name index is exercised.
  const Case cases[] = {
      {"a night's nodelist and files", kGroups,
       {"NODELIST.001 NODELIST.008 Nodelist for day 8", "/2 NEW.ZIP new file",
        "/S1 BBA.ZIP sorted in", "CCC.ZIP", "/ LAST.ZIP at the end",
        "MISSING.ZIP", "/CLEAN"}},
      {"the same entry edited twice", kGroups,
       {"AAA.ZIP A2.ZIP second", "A2.ZIP A3.ZIP third", "A3.ZIP"}},
      {"an LF-only list", "AAA.ZIP a\nBBB.ZIP b\n\nCCC.ZIP c\n",
       {"BBB.ZIP", "/1 ABC.ZIP x", "/-1 ZZZ.ZIP z"}},
      {"no line end after the last line", "AAA.ZIP a\r\nBBB.ZIP b",
       {"/ CCC.ZIP c", "AAA.ZIP"}},
      {"a Ctrl-Z tail", "AAA.ZIP a\r\n\x1A\x1A\x1A",
       {"/ BBB.ZIP b", "AAA.ZIP A1.ZIP a1"}},
      {"no list yet", nullptr, {"/ AAA.ZIP a", "/ BBB.ZIP b", "AAA.ZIP"}},
      // Emptied by one edit, the list reads back shorter by a line.
      {"emptied, then added to", "AAA.ZIP a\r\n",
       {"AAA.ZIP", "/ BBB.ZIP b"}},
      {"emptied twice", "\r\nAAA.ZIP a\r\n\r\n",
       {"AAA.ZIP", "/ BBB.ZIP b", "BBB.ZIP", "/S CCC.ZIP c"}},
      {"blank lines after CR LF lines", "A.ZIP a\r\n\n\nB.ZIP b\r\n",
       {"A.ZIP", "/1 C.ZIP c", "/2 D.ZIP d"}},
      {"nothing changes", kGroups, {"MISSING.ZIP", "/CLEAN"}},
      // More than eight edits find their entries through an index of the
      // lines' first eight bytes: names read from the list and names added
      // by the run, in any case, whole and as prefixes, shorter and longer
      // than eight.
      {"many edits", kGroups,
       {"NODELIST.001 NODELIST.008 day 8", "nodelist.008 NODELIST.015 day 15",
        "/1 LONGNAME1.ZIP one", "/S LONGNAME0.ZIP zero", "LONGNAME1.ZIP",
        "/ LONGNAME1.ZIP again", "longname1 LONGNAME2.ZIP prefix",
        "NODELIST NODELIST.022 prefix of eight", "AAA.ZIP", "/S AAA.ZIP back",
        "CCC", "/2 NODELIST.029 second", "NODELIST.0 NL.ZIP short prefix",
        "LONGNAME0.ZIP", "LONGNAME0.ZIP LONGNAME0.ARJ not listed"}},
  };
  // A fresh directory per case, because RunSeparately and the one-run check each need the
  // untouched starting list.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Separate expected = RunSeparately(c.before, c.lines);
    ScopedTempDir dir;
    if (c.before != nullptr) WriteFileBytes(dir.File("files.bbs"), c.before);
    WriteFileBytes(dir.File("cmds.txt"), CommandsFile(c.lines));
    RunResult run = RunProgram({"-f", "cmds.txt", "files.bbs"}, dir.path());
    EXPECT_EQ(expected.status, run.status);
    EXPECT_EQ("", run.err);
    // One banner, followed by the messages of every edit in the same order the separate runs
    // printed them.
    EXPECT_EQ(kBanner + expected.out, run.out);
    // Byte-for-byte comparison of the two lists; on a mismatch both are printed in full.
    EXPECT_TRUE(expected.list == ReadFileBytes(dir.File("files.bbs")))
        << "separately:\n" << expected.list << "\nin one run:\n"
        << ReadFileBytes(dir.File("files.bbs"));
  }
}

// The commands reader ignores comments starting with `;` even when indented, and skips empty and
// whitespace-only lines. It accepts CR LF ends, surplus spaces between words, and a last line with
// no end. Both `--commands -` on standard input and `--commands=FILE` are checked.
TEST(E2eCommandsFile, CommentsBlankLinesAndCrLfAndStandardInput) {
  const std::string commands =
      "; tonight's files\r\n"
      "\r\n"
      "   \t \r\n"
      "  ; indented comment\r\n"
      "NODELIST.001 NODELIST.008 Nodelist for day 8\r\n"
      "  /2   NEW.ZIP   new  file  \r\n"
      "/S1 BBA.ZIP";  // no line end
  // The replace keeps NODELIST.001's place and `/2` appends NEW.ZIP to group 2. `/S1` sorts
  // BBA.ZIP into group 1 between AAA and CCC. Names are padded to 12 columns before a space and
  // the description: "NEW.ZIP" plus 6 spaces, then "new file" with its doubled space reduced to
  // one. BBA.ZIP has no description and keeps only the padding, 7 + 5 = 12 characters.
  const char kAfter[] =
      "AAA.ZIP a\r\n"
      "BBA.ZIP     \r\n"
      "CCC.ZIP c\r\n"
      "|  more about c\r\n"
      "\r\n"
      "BBB.ZIP b\r\n"
      "NODELIST.008 Nodelist for day 8\r\n"
      "NEW.ZIP      new file\r\n"
      "\r\n"
      "EEE.ZIP e\r\n";
  for (bool from_stdin : {false, true}) {
    SCOPED_TRACE(from_stdin ? "standard input" : "a file");
    ScopedTempDir dir;
    WriteFileBytes(dir.File("files.bbs"), kGroups);
    RunResult run;
    if (from_stdin) {
      // The commands go in as the runner's input, which becomes the program's standard input.
      run = RunProgram({"--commands", "-", "files.bbs"}, dir.path(), commands);
    } else {
      WriteFileBytes(dir.File("cmds.txt"), commands);
      run = RunProgram({"--commands=cmds.txt", "files.bbs"}, dir.path());
    }
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("", run.err);
    // Only the two adds print a message, in command order; the replace prints nothing.
    EXPECT_EQ(std::string(kBanner) + "Adding to group 2.\r\nAdding to group 1.\r\n",
              run.out);
    EXPECT_EQ(kAfter, ReadFileBytes(dir.File("files.bbs")));
  }
}

// When any line of a commands file is refused, the run ends with 2 and the list keeps its bytes.
// The directory holds no backup or temporary file, even if earlier lines were valid edits.
TEST(E2eCommandsFile, ARefusedLineRefusesTheWholeRun) {
  struct Case {
    const char* name;
    std::string commands;
    std::string out;  // after the banner
    const char* err;
  };
  const Case cases[] = {
      {"a usage error, found before the list is read",
       "AAA.ZIP A1.ZIP x\n; fine so far\n/3\n", "",
       "fbrenew: cmds.txt:3: /3 needs a new file name to add\n"},
      // Refused before its message, as a run of its own would be.
      {"an entry that would split the list, after edits were made",
       "AAA.ZIP A1.ZIP x\n/ BAD\x1AZIP b\n", "",
       "fbrenew: cmds.txt:2: the new entry holds a CR, LF or Ctrl-Z byte\n"},
      {"a lone CR inside a line", "/ ODD\rNAME x\n", "",
       "fbrenew: cmds.txt:1: the new entry holds a CR, LF or Ctrl-Z byte\n"},
      // An empty new name would make the replace a remove.
      {"an empty word in quotes", "AAA.ZIP A1.ZIP x\nBBB.ZIP \"\" b\n", "",
       "fbrenew: cmds.txt:2: word 2 is empty\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteFileBytes(dir.File("files.bbs"), kGroups);
    WriteFileBytes(dir.File("cmds.txt"), c.commands);
    RunResult run = RunProgram({"-f", "cmds.txt", "files.bbs"}, dir.path());
    EXPECT_EQ(2, run.status);
    EXPECT_EQ(kBanner + c.out, run.out);
    EXPECT_EQ(c.err, run.err);
    EXPECT_EQ(kGroups, ReadFileBytes(dir.File("files.bbs")));
    // ListDirectory lists names one per line, in sorted order; only the two files the test wrote
    // may be there.
    EXPECT_EQ("cmds.txt\nfiles.bbs\n", ListDirectory(dir.path()));
  }
}

TEST(E2eCommandsFile, UsageAndUnreadableFiles) {
  ScopedTempDir dir;
  WriteFileBytes(dir.File("files.bbs"), kGroups);
  WriteFileBytes(dir.File("cmds.txt"), "/ A.ZIP a\n");
  // A commands file combined with edit words after the list name is a usage error.
  RunResult both =
      RunProgram({"-f", "cmds.txt", "files.bbs", "/", "B.ZIP"}, dir.path());
  EXPECT_EQ(2, both.status);
  EXPECT_EQ(
      "fbrenew: usage: edits come from the commands file or the command line, "
      "not both\n",
      both.err);
  // A commands file that cannot be opened is reported with the system's error text and ends with
  // 2.
  RunResult missing = RunProgram({"-f", "none.txt", "files.bbs"}, dir.path());
  EXPECT_EQ(2, missing.status);
  EXPECT_EQ("fbrenew: none.txt: No such file or directory\n", missing.err);
  // `-f` as the last argument, with no value following it.
  RunResult no_value = RunProgram({"-f"}, dir.path());
  EXPECT_EQ(2, no_value.status);
  EXPECT_EQ("fbrenew: usage: -f needs a value\n", no_value.err);
  // A commands file holding only a comment makes no edits: status 0, the banner only, and an
  // unchanged list.
  RunResult empty = RunProgram({"-f", "-", "files.bbs"}, dir.path(), "; no edits\n");
  EXPECT_EQ(0, empty.status);
  EXPECT_EQ(kBanner, empty.out);
  EXPECT_EQ(kGroups, ReadFileBytes(dir.File("files.bbs")));
}

// --- Dry run -----------------------------------------------------------------

// Applies `diff` with GNU patch to the list in `dir`, as a user would.
RunResult Patch(const std::string& dir, const std::string& diff) {
  // The diff is fed to patch on standard input.
  RunOptions options;
  options.input = diff;
  // The script never reads its arguments. `#` becomes `$0`, and the program command that
  // RunProgram appends after the wrapper lands unused in "$@". `exec` makes the reported status
  // patch's own.
  options.wrapper = {"sh", "-c", "exec patch -s files.bbs", "#"};
  return RunProgram({}, dir, options);
}

// The same arguments run for real in one directory and with `--dry-run` in a twin directory. The
// diff printed by the dry run, applied with patch to the untouched twin list, must give exactly
// the list the real run wrote.
TEST(E2eDryRun, TheDiffPatchesTheOldListIntoWhatTheRunWrites) {
  // Skips the test when no patch program can be found.
  SKIP_WITHOUT_TOOL("patch", "patch");
  struct Case {
    const char* name;
    const char* before;  // null: no list yet
    std::vector<std::string> arguments;  // before the list file: options
    std::vector<std::string> edit;       // after it
    const char* commands;                // for -f, or null
  };
  const Case cases[] = {
      {"CR LF", kGroups, {}, {"NODELIST.001", "NODELIST.008", "day", "8"}, nullptr},
      {"LF only", "AAA.ZIP a\nBBB.ZIP b\n\nCCC.ZIP c\n", {}, {"/1", "ABC.ZIP"},
       nullptr},
      {"no final line end", "AAA.ZIP a\r\nBBB.ZIP b", {}, {"/", "CCC.ZIP", "c"},
       nullptr},
      {"the last line removed", "AAA.ZIP a\r\nBBB.ZIP b", {}, {"BBB.ZIP"},
       nullptr},
      {"a Ctrl-Z tail", "AAA.ZIP a\r\n\x1A\x1A\x1Atail\r\nmore\r\n", {},
       {"/", "BBB.ZIP", "b"}, nullptr},
      {"a Ctrl-Z inside a line", "A.ZIP de\x1Ascription\r\nB.ZIP b\r\n", {},
       {"/", "NEW.ZIP", "n"}, nullptr},
      {"many edits", kGroups, {"-f", "cmds.txt"}, {},
       "CCC.ZIP\n/S2 BAB.ZIP x\n/ ZZZ.ZIP z\nAAA.ZIP A1.ZIP a1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir real_dir;
    ScopedTempDir dry_dir;
    // Both directories start from identical files, so the only difference between them is the
    // dry-run flag.
    for (const ScopedTempDir* dir : {&real_dir, &dry_dir}) {
      if (c.before != nullptr) WriteFileBytes(dir->File("files.bbs"), c.before);
      if (c.commands != nullptr) WriteFileBytes(dir->File("cmds.txt"), c.commands);
    }
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("files.bbs");
    arguments.insert(arguments.end(), c.edit.begin(), c.edit.end());
    RunResult real = RunProgram(arguments, real_dir.path());
    // Put first so that it is read as an option, ahead of the list name and edit words.
    arguments.insert(arguments.begin(), "--dry-run");
    RunResult dry = RunProgram(arguments, dry_dir.path());
    EXPECT_EQ(real.status, dry.status);
    EXPECT_EQ(real.err, dry.err);
    // The run's own output, then the diff.
    ASSERT_EQ(0u, dry.out.rfind(real.out, 0)) << dry.out;
    std::string diff = dry.out.substr(real.out.size());
    // The headers name the list on both sides and end in LF; hunk lines carry the list's own line
    // ends, as the next test's `\r\n` shows.
    EXPECT_EQ(0u, diff.rfind("--- files.bbs\n+++ files.bbs\n@@ ", 0)) << diff;
    // Nothing was written, nothing made beside the list.
    EXPECT_EQ(c.before, ReadFileBytes(dry_dir.File("files.bbs")));
    // Neither a backup nor a temporary file is left beside the list.
    EXPECT_EQ(c.commands ? "cmds.txt\nfiles.bbs\n" : "files.bbs\n",
              ListDirectory(dry_dir.path()));
    RunResult patched = Patch(dry_dir.path(), diff);
    // Status 0 from patch means every hunk applied; its messages are printed on failure.
    EXPECT_EQ(0, patched.status) << patched.out << patched.err;
    EXPECT_TRUE(ReadFileBytes(real_dir.File("files.bbs")) ==
                ReadFileBytes(dry_dir.File("files.bbs")))
        << "patched:\n" << ReadFileBytes(dry_dir.File("files.bbs"));
  }
}

// An edit that finds no entry prints no diff and ends with 0. A dry-run add to a list that does
// not exist prints a `-0,0 +1` hunk and creates nothing.
TEST(E2eDryRun, NothingToChangeShowsNoDiffAndANewListIsNotCreated) {
  ScopedTempDir dir;
  WriteFileBytes(dir.File("files.bbs"), kGroups);
  RunResult same = RunProgram({"-n", "files.bbs", "MISSING.ZIP"}, dir.path());
  EXPECT_EQ(0, same.status);
  EXPECT_EQ(kBanner, same.out);
  ScopedTempDir empty;
  RunResult created = RunProgram({"-n", "files.bbs", "/", "A.ZIP", "a"}, empty.path());
  EXPECT_EQ(1, created.status);
  EXPECT_EQ(std::string(kBanner) +
                "Adding to group .\r\n--- files.bbs\n+++ files.bbs\n@@ -0,0 +1 @@\n"
                "+A.ZIP        a\r\n",
            created.out);
  // An empty listing proves the dry run did not create files.bbs.
  EXPECT_EQ("", ListDirectory(empty.path()));
}

// --- Backup ------------------------------------------------------------------

mode_t ModeOf(const std::string& path) {
  // Keeps only the permission bits; 07777 masks off the file type. A failed stat gives 0, which
  // matches no expected mode.
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// With `-b` the list's previous bytes replace any older backup, and the backup takes the list's
// permission bits.
TEST(E2eBackup, ThePreviousListIsKeptWhenTheListIsWritten) {
  struct Case {
    const char* list;
    const char* backup;
  };
  // A trailing `.bbs` is replaced by `.bak`, and any other name gets `.bak` appended: "x.bak"
  // becomes "x.bak.bak", and "area.files.bbs" keeps its inner dot.
  const Case cases[] = {
      {"files.bbs", "files.bak"},
      {"FILES", "FILES.bak"},
      {"x.bak", "x.bak.bak"},
      {"area.files.bbs", "area.files.bak"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    ScopedTempDir dir;
    WriteFileBytes(dir.File(c.list), kGroups);
    // Modes are set and checked only for POSIX builds, since TestingWindowsBuild tests skip
    // POSIX-only behaviour.
    if (!TestingWindowsBuild()) chmod(dir.File(c.list).c_str(), 0640);
    // An existing backup, which the run must overwrite with the previous list.
    WriteFileBytes(dir.File(c.backup), "an older backup\r\n");
    RunResult run = RunProgram({"-b", c.list, "AAA.ZIP", "A1.ZIP", "a"}, dir.path());
    EXPECT_EQ(1, run.status) << run.err;
    EXPECT_EQ(kGroups, ReadFileBytes(dir.File(c.backup)));
    if (!TestingWindowsBuild()) {
      EXPECT_EQ(0640u, ModeOf(dir.File(c.backup)));
    }
    EXPECT_NE(kGroups, ReadFileBytes(dir.File(c.list)));
    // ListDirectory is sorted, so the expected names are ordered the same way. For example,
    // "FILES" sorts before "FILES.bak", and "files.bak" before "files.bbs".
    std::string names = std::string(c.backup) + "\n" + c.list + "\n";
    if (std::string(c.list) < c.backup) {
      names = std::string(c.list) + "\n" + c.backup + "\n";
    }
    EXPECT_EQ(names, ListDirectory(dir.path()));
  }
}

// No backup is made when nothing changes, in a dry run even though it would write, or when the
// list did not exist before the run.
TEST(E2eBackup, NoBackupWithoutAWriteOrAnOldList) {
  ScopedTempDir dir;
  WriteFileBytes(dir.File("files.bbs"), kGroups);
  RunResult unchanged = RunProgram({"-b", "files.bbs", "MISSING.ZIP"}, dir.path());
  EXPECT_EQ(0, unchanged.status);
  RunResult dry = RunProgram({"-b", "-n", "files.bbs", "AAA.ZIP"}, dir.path());
  EXPECT_EQ(1, dry.status);
  EXPECT_EQ("files.bbs\n", ListDirectory(dir.path()));
  ScopedTempDir fresh;
  RunResult created = RunProgram({"--backup", "files.bbs", "/", "A.ZIP"}, fresh.path());
  EXPECT_EQ(1, created.status);
  EXPECT_EQ("files.bbs\n", ListDirectory(fresh.path()));
}

// --- Quiet -------------------------------------------------------------------

TEST(E2eQuiet, NothingOnStandardOutputButTheDiff) {
  ScopedTempDir dir;
  WriteFileBytes(dir.File("files.bbs"), kGroups);
  // `-q` drops both the banner and the "Adding to group" message, but the status still reports the
  // write.
  RunResult added = RunProgram({"-q", "files.bbs", "/2", "NEW.ZIP", "n"}, dir.path());
  EXPECT_EQ(1, added.status);
  EXPECT_EQ("", added.out);
  EXPECT_EQ("", added.err);
  // Errors still reach standard error under `--quiet`.
  RunResult refused = RunProgram({"--quiet", "files.bbs", "/"}, dir.path());
  EXPECT_EQ(2, refused.status);
  EXPECT_EQ("", refused.out);
  EXPECT_EQ("fbrenew: usage: / needs a new file name to add\n", refused.err);
  // `-nq` combines short options; the diff is still printed, and only it.
  RunResult dry = RunProgram({"-nq", "files.bbs", "NEW.ZIP"}, dir.path());
  EXPECT_EQ(1, dry.status);
  EXPECT_EQ(0u, dry.out.rfind("--- files.bbs\n+++ files.bbs\n@@ ", 0)) << dry.out;
  // `--help` prints its text even with `-q` in front.
  RunResult help = RunProgram({"-q", "--help"}, dir.path());
  EXPECT_NE(std::string::npos, help.out.find("USAGE : FBRENEW"));
}

// The help names every long and short option and explains the three exit statuses.
TEST(E2eHelp, TheHelpListsTheOptionsAndTheStatuses) {
  ScopedTempDir dir;
  RunResult help = RunProgram({"--help"}, dir.path());
  EXPECT_EQ(0, help.status);
  for (const char* text :
       {"-f FILE, --commands FILE", "-n, --dry-run", "-b, --backup",
        "-q, --quiet", "--wait SECONDS", "-d FILE, --description-file FILE",
        "--diz ARCHIVE", "-i, --indented", "-k, --keep-description",
        "-C CHARSET, --charset CHARSET", "0  nothing was changed",
        "1  the list file was written", "2  the job was not done"}) {
    // Each piece of text is looked up on its own; a failure names the missing text.
    EXPECT_NE(std::string::npos, help.out.find(text)) << text;
  }
}

}  // namespace
}  // namespace fbrenew
