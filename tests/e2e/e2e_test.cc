// End-to-end: the built program on list files in a fresh directory, checked
// by the bytes it prints, its exit status and the bytes of the list after.
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/program_runner.h"
#include "testutil/temp_dir.h"

namespace fbrenew {
namespace {

// Every run's standard output starts with these bytes. RunCase expects them before each case's
// out, the directory refusals expect them alone, and the help screen opens with them.
const char kBanner[] = "FBRENEW V1.0 : Files.BBS update utility by Tarvick.\r\n";

// An entry with two continuation lines, the second unindented.
const char kNodelistList[] =
    "AAA.ZIP     Archive A\r\n"
    "NODELIST.001 Nodelist for day 1\r\n"
    "   | second line\r\n"
    "|third line\r\n"
    "\r\n"
    "ZZZ.ZIP     z\r\n";

// Three groups; the final CR LF makes an empty last line.
const char kGroupList[] =
    "AAA.ZIP a\r\n"
    "CCC.ZIP c\r\n"
    "\r\n"
    "BBB.ZIP b\r\n"
    "DDD.ZIP d\r\n"
    "\r\n"
    "EEE.ZIP e\r\n"
    "GGG.ZIP g\r\n";

// One run of the program and everything it must leave behind. RunCase checks each field except
// name, which only labels failures.
struct Case {
  const char* name;
  const char* before;  // the list file's bytes; null: there is no file
  // The program's command line after its name. Here "files.bbs" is the same file RunCase writes,
  // because the run takes place in the case's directory.
  std::vector<std::string> arguments;
  const char* out;  // what follows the banner on standard output
  // In the cases below, 1 goes with a list that was written or created, 0 with a list left as it
  // was or a banner-only run, and 2 with a refusal.
  int status;
  const char* after;  // null: there is still no file
  // Standard error in full. It is empty for every run that did its job and otherwise one line
  // ending in LF, unlike the CR LF of standard output.
  const char* err;
};

// Gives a null expectation the text "<missing>", so an absent list file is compared as a string
// like a present one.
std::string Bytes(const char* text) { return text ? text : "<missing>"; }

void RunCase(const Case& c) {
  // One TEST loops over many cases, so each failure is labelled with the case it came from.
  SCOPED_TRACE(c.name);
  // A fresh directory per case keeps one case's list, and anything it left behind, out of the
  // next.
  ScopedTempDir dir;
  std::string list = dir.File("files.bbs");
  // With no before bytes nothing is written, so the program meets a list file that does not exist.
  if (c.before != nullptr) WriteFileBytes(list, c.before);
  RunResult result = RunProgram(c.arguments, dir.path());
  // c.out holds only what follows the banner, so an empty out means the run printed the banner and
  // nothing else.
  EXPECT_EQ(std::string(kBanner) + c.out, result.out);
  EXPECT_EQ(c.status, result.status);
  // Compared even when the run is refused, so a refusal must leave the list byte for byte as it
  // was.
  EXPECT_EQ(Bytes(c.after), ReadFileBytes(list));
  EXPECT_EQ(c.err, result.err);
  // Only the list file may be there: no temporary file left behind.
  EXPECT_EQ(c.after != nullptr ? "files.bbs\n" : "", ListDirectory(dir.path()));
}

// Replace mode matches the old name without regard to case and as a prefix, so "NODELIST" finds
// NODELIST.001. The match and its continuation lines give way to one new line in the same place,
// or vanish when no new name is given. An unmatched name with a new name appends the new entry;
// without a new name the list is unchanged and the run exits 0.
TEST(E2eReplace, ReplacesRemovesOrAppends) {
  // A new entry is the name padded to 12 characters, a space, then the description words joined by
  // single spaces. NEW.ZIP (7 characters) gets 6 spaces, putting "new file" at column 13, while
  // the 16-character VERYLONGNAME.ZIP gets one space. A last line without CR LF keeps that lack.
  const Case cases[] = {
      {"typical nodelist run", kNodelistList,
       {"files.bbs", "nodelist.001", "nodelist.008", "Nodelist", "for", "day",
        "8"},
       "", 1,
       "AAA.ZIP     Archive A\r\n"
       "nodelist.008 Nodelist for day 8\r\n"
       "\r\n"
       "ZZZ.ZIP     z\r\n",
       ""},
      {"replace without description", kNodelistList,
       {"files.bbs", "NODELIST.001", "NODELIST.002"}, "", 1,
       "AAA.ZIP     Archive A\r\n"
       "NODELIST.002\r\n"
       "\r\n"
       "ZZZ.ZIP     z\r\n",
       ""},
      {"remove with continuation lines", kNodelistList,
       {"files.bbs", "nodelist.001"}, "", 1,
       "AAA.ZIP     Archive A\r\n"
       "\r\n"
       "ZZZ.ZIP     z\r\n",
       ""},
      {"prefix of the name matches", kNodelistList,
       {"files.bbs", "NODELIST", "NODELIST.009", "day", "9"}, "", 1,
       "AAA.ZIP     Archive A\r\n"
       "NODELIST.009 day 9\r\n"
       "\r\n"
       "ZZZ.ZIP     z\r\n",
       ""},
      {"old entry missing: appended", kNodelistList,
       {"files.bbs", "OLD.ZIP", "NEW.ZIP", "new", "file"}, "", 1,
       "AAA.ZIP     Archive A\r\n"
       "NODELIST.001 Nodelist for day 1\r\n"
       "   | second line\r\n"
       "|third line\r\n"
       "\r\n"
       "ZZZ.ZIP     z\r\n"
       "NEW.ZIP      new file\r\n",
       ""},
      {"old entry missing, no new name: untouched", kNodelistList,
       {"files.bbs", "OLD.ZIP"}, "", 0, kNodelistList, ""},
      {"missing list file is created", nullptr,
       {"files.bbs", "OLD.ZIP", "NEW.ZIP", "new"}, "", 1, "NEW.ZIP      new\r\n",
       ""},
      {"long new name kept whole", "A.ZIP a",
       {"files.bbs", "a.zip", "VERYLONGNAME.ZIP", "x"}, "", 1,
       "VERYLONGNAME.ZIP x", ""},
  };
  // RunCase uses EXPECT rather than ASSERT, so every case runs and reports even after one fails.
  for (const Case& c : cases) RunCase(c);
}

// Add mode takes "/", an optional S, then a group, echoed as typed. Groups are split by blank
// lines and counted from 1, or from the end when negative. The entry goes at the end of its group,
// before the blank line. A group that is not a number in range appends at the end of the list,
// even with S.
TEST(E2eAdd, EveryAddForm) {
  // With S the entry goes before the group's first entry that sorts after it. So /S2 CCC.ZIP lands
  // between BBB.ZIP and DDD.ZIP, and /s1 000.ZIP lands before AAA.ZIP. With three groups, /-3 is
  // group 1.
  const Case cases[] = {
      {"/ appends after the last entry", kGroupList,
       {"files.bbs", "/", "game.zip", "A", "Great", "new", "game", "!"},
       "Adding to group .\r\n", 1,
       "AAA.ZIP a\r\nCCC.ZIP c\r\n\r\nBBB.ZIP b\r\nDDD.ZIP d\r\n\r\n"
       "EEE.ZIP e\r\nGGG.ZIP g\r\ngame.zip     A Great new game !\r\n",
       ""},
      {"/2 ends group 2", kGroupList, {"files.bbs", "/2", "FFF.ZIP", "f"},
       "Adding to group 2.\r\n", 1,
       "AAA.ZIP a\r\nCCC.ZIP c\r\n\r\nBBB.ZIP b\r\nDDD.ZIP d\r\n"
       "FFF.ZIP      f\r\n\r\nEEE.ZIP e\r\nGGG.ZIP g\r\n",
       ""},
      {"/S2 sorts into group 2", kGroupList,
       {"files.bbs", "/S2", "CCC.ZIP", "c2"}, "Adding to group 2.\r\n", 1,
       "AAA.ZIP a\r\nCCC.ZIP c\r\n\r\nBBB.ZIP b\r\nCCC.ZIP      c2\r\n"
       "DDD.ZIP d\r\n\r\nEEE.ZIP e\r\nGGG.ZIP g\r\n",
       ""},
      {"/s1 sorts to the top of group 1", kGroupList,
       {"files.bbs", "/s1", "000.ZIP", "zero"}, "Adding to group 1.\r\n", 1,
       "000.ZIP      zero\r\nAAA.ZIP a\r\nCCC.ZIP c\r\n\r\nBBB.ZIP b\r\n"
       "DDD.ZIP d\r\n\r\nEEE.ZIP e\r\nGGG.ZIP g\r\n",
       ""},
      {"/S sorts in the whole list", kGroupList,
       {"files.bbs", "/S", "FFF.ZIP", "f"}, "Adding to group .\r\n", 1,
       "AAA.ZIP a\r\nCCC.ZIP c\r\n\r\nBBB.ZIP b\r\nDDD.ZIP d\r\n\r\n"
       "EEE.ZIP e\r\nFFF.ZIP      f\r\nGGG.ZIP g\r\n",
       ""},
      {"/$A is group 10, beyond the groups", kGroupList,
       {"files.bbs", "/$A", "FFF.ZIP", "f"}, "Adding to group $A.\r\n", 1,
       "AAA.ZIP a\r\nCCC.ZIP c\r\n\r\nBBB.ZIP b\r\nDDD.ZIP d\r\n\r\n"
       "EEE.ZIP e\r\nGGG.ZIP g\r\nFFF.ZIP      f\r\n",
       ""},
      {"/3x is no number: the end", kGroupList,
       {"files.bbs", "/3x", "FFF.ZIP", "f"}, "Adding to group 3x.\r\n", 1,
       "AAA.ZIP a\r\nCCC.ZIP c\r\n\r\nBBB.ZIP b\r\nDDD.ZIP d\r\n\r\n"
       "EEE.ZIP e\r\nGGG.ZIP g\r\nFFF.ZIP      f\r\n",
       ""},
      {"/-3 is the first of three groups", kGroupList,
       {"files.bbs", "/-3", "FFF.ZIP", "f"}, "Adding to group -3.\r\n", 1,
       "AAA.ZIP a\r\nCCC.ZIP c\r\nFFF.ZIP      f\r\n\r\nBBB.ZIP b\r\n"
       "DDD.ZIP d\r\n\r\nEEE.ZIP e\r\nGGG.ZIP g\r\n",
       ""},
      {"/S-2 sorts into the second group from the end", kGroupList,
       {"files.bbs", "/S-2", "CCC.ZIP", "c2"}, "Adding to group -2.\r\n", 1,
       "AAA.ZIP a\r\nCCC.ZIP c\r\n\r\nBBB.ZIP b\r\nCCC.ZIP      c2\r\n"
       "DDD.ZIP d\r\n\r\nEEE.ZIP e\r\nGGG.ZIP g\r\n",
       ""},
      {"/S-4: fewer groups, appended unsorted", kGroupList,
       {"files.bbs", "/S-4", "000.ZIP", "zero"}, "Adding to group -4.\r\n", 1,
       "AAA.ZIP a\r\nCCC.ZIP c\r\n\r\nBBB.ZIP b\r\nDDD.ZIP d\r\n\r\n"
       "EEE.ZIP e\r\nGGG.ZIP g\r\n000.ZIP      zero\r\n",
       ""},
      {"/S99999 is out of range: appended unsorted", kGroupList,
       {"files.bbs", "/S99999", "000.ZIP", "zero"},
       "Adding to group 99999.\r\n", 1,
       "AAA.ZIP a\r\nCCC.ZIP c\r\n\r\nBBB.ZIP b\r\nDDD.ZIP d\r\n\r\n"
       "EEE.ZIP e\r\nGGG.ZIP g\r\n000.ZIP      zero\r\n",
       ""},
      {"add to a missing list creates it", nullptr,
       {"files.bbs", "/S3", "game.zip", "A", "game"},
       "Adding to group 3.\r\n", 1, "game.zip     A game\r\n", ""},
  };
  for (const Case& c : cases) RunCase(c);
}

// /CLEAN in any case only prints its notice, but creates a missing list empty. A longer word such
// as /CLEANUP is an add to a group named by that word; it is no number, so the entry goes at the
// end. The last line's missing CR LF then moves to the added line.
TEST(E2eOtherPaths, CleanUsageAndVersion) {
  // The list file alone is refused before the list is opened: a usage line on standard output, a
  // diagnostic on standard error, and no file appears.
  const Case cases[] = {
      {"/CLEAN is not implemented", kNodelistList, {"files.bbs", "/clean"},
       "Sorry, Not Implemented !\r\n", 0, kNodelistList, ""},
      {"/CLEAN on a missing list creates it empty", nullptr,
       {"files.bbs", "/CLEAN"}, "Sorry, Not Implemented !\r\n", 1, "", ""},
      {"/CLEANUP is add mode", "A.ZIP a",
       {"files.bbs", "/CLEANUP", "B.ZIP", "b"}, "Adding to group CLEANUP.\r\n",
       1, "A.ZIP a\r\nB.ZIP        b", ""},
      {"list file alone: usage error, nothing read or created", nullptr,
       {"files.bbs"},
       "USAGE : FBRENEW <files.bbs> <oldname|/[S][<group>]> [<newname>] "
       "[<description>]\r\n",
       2, nullptr,
       "fbrenew: usage: nothing to do: name an old file or /[S][group] after "
       "the list file\n"},
      {"--version: the banner alone", nullptr, {"--version"}, "", 0, nullptr,
       ""},
  };
  for (const Case& c : cases) RunCase(c);
}

// Cutting a description still counts as success. The run exits 1, writes the cut line with its CR
// LF, and warns once on standard error.
TEST(E2eOtherPaths, DescriptionCutAt201WithWarning) {
  std::string word(150, 'w');
  ScopedTempDir dir;
  // No list exists yet, so the add creates one holding only the new entry.
  RunResult result =
      RunProgram({"files.bbs", "/", "NEW.ZIP", word, word, "more"}, dir.path());
  EXPECT_EQ(1, result.status);
  // The line stops at 201 characters: 13 for the padded name, 150 for the first word, 1 space, and
  // 37 of the second word. The rest of that word and "more" are dropped.
  std::string expected = "NEW.ZIP      " + word + " " + std::string(37, 'w');
  // Checks the expectation's own arithmetic first, so a miscount in the test shows here rather
  // than as a file mismatch.
  ASSERT_EQ(201u, expected.size());
  EXPECT_EQ(expected + "\r\n", ReadFileBytes(dir.File("files.bbs")));
  EXPECT_EQ(
      "fbrenew: files.bbs: description cut: the entry line is full at 201 "
      "characters\n",
      result.err);
}

// The help screen's exact bytes: 24 lines with CR LF, the prompt without a
// line end, then the examples.
std::string HelpScreen(bool with_prompt) {
  // Each string below becomes one line ending in CR LF; the empty strings give the blank lines.
  const char* const help[] = {
      " FBRENEW removes a specified file from a files.bbs and ",
      " replaces it with a new one. Most useful when a new nodediff",
      " arrives and the files.bbs needs updating to the new",
      " NODELIST.xxx name",
      "",
      "USAGE : FBRENEW <files.bbs> <oldname|/[S][<group>]> [<newname>] "
      "[<description>]",
      "",
      "<files.bbs>    : A files.bbs style text file to update",
      "<oldname>      : The name of the old file in the list.",
      "<newname>      : The name of the new file. if omitted, the old file is "
      "removed",
      "                 but no new entry is made.",
      "<description>  : the description text (including any download "
      "counters) for",
      "                 the file.",
      "",
      "/              : when used as the first char of the <oldname> "
      "parameter,",
      "                 FBRENEW will create a new entry in the files.bbs.",
      "                 <group> is the group number in the files.bbs (each "
      "\"group\"",
      "                 is separated by one or more blank lines and started "
      "by a line",
      "                 starting with a non-blank). An \"S\" will treat the "
      "group as",
      "                 being sorted : inserting the file in the appropriate "
      "place.",
      "",
      "Also :   FBRENEW <files.bbs> /CLEAN",
      "         Removes all non-existant files from the files.bbs.",
      "",
  };
  const char* const examples[] = {
      " Update the nodelist.xxx entry :",
      "     FBRENEW files.bbs nodelist.001 nodelist.008 Nodelist for day 8",
      "",
      " Add a new entry to the third group of files :",
      "     FBRENEW files.bbs /3 game.zip A Great new game !",
      "",
      " Add to the third group, and sort:",
      "     FBRENEW files.bbs /S3 game.zip A Great new game !",
      "",
      " Add to the end of the file :",
      "     FBRENEW files.bbs / game.zip A Great new game !",
  };
  std::string screen = kBanner;
  for (const char* line : help) screen += std::string(line) + "\r\n";
  // The prompt has no line end and no input is echoed, so the first example follows on the same
  // line of output.
  if (with_prompt) screen += "Press ENTER for examples.";
  for (const char* line : examples) screen += std::string(line) + "\r\n";
  return screen;
}

// With no arguments, the full screen with prompt and examples appears whatever standard input
// holds: end of input at once, one empty line, or lines of text. The run exits 0 and the list in
// its directory stays untouched.
TEST(E2eHelp, ScreenWithAndWithoutInput) {
  for (const char* input : {"", "\n", "typed text\nmore\n"}) {
    SCOPED_TRACE(input);
    ScopedTempDir dir;
    WriteFileBytes(dir.File("files.bbs"), kNodelistList);
    // The third argument is what the program reads on standard input.
    RunResult result = RunProgram({}, dir.path(), input);
    EXPECT_EQ(HelpScreen(true), result.out);
    EXPECT_EQ(0, result.status);
    EXPECT_EQ("", result.err);
    EXPECT_EQ(kNodelistList, ReadFileBytes(dir.File("files.bbs")));
  }
}

// A cron job's standard input may be a pipe whose writer lives on: the
// screen must not wait for a line that no one will type.
TEST(E2eHelp, PipeThatStaysOpenIsNotWaitedFor) {
  ScopedTempDir dir;
  // sh -c takes the word "sh" as $0, so the words after the wrapper become "$@" and run with the
  // fifo as standard input. The background writer's own opening of the fifo lets the program's
  // opening of it for reading complete, and it keeps the fifo open while it sleeps.
  RunOptions options;
  // The fifo's writer sleeps 20 seconds before it closes its end.
  options.wrapper = {"sh", "-c",
                     "mkfifo pipe && (sleep 20 >pipe 2>/dev/null &) && "
                     "exec \"$@\" <pipe",
                     "sh"};
  RunResult result = RunProgram({}, dir.path(), options);
  EXPECT_EQ(HelpScreen(true), result.out);
  EXPECT_EQ(0, result.status);
  // Ten seconds is half the writer's sleep, so a run that waited for end of input would fail here.
  EXPECT_LT(result.seconds, 10.0);
}

// The help words print the screen without the prompt, going straight into the examples, then a
// blank line and the options. The supplied input line is never waited for.
TEST(E2eHelp, HelpWordsShowEverythingWithoutWaiting) {
  for (const char* word : {"--help", "-h", "/?"}) {
    SCOPED_TRACE(word);
    ScopedTempDir dir;
    // rfind from position 0 matches only at the start, so the check holds when the output begins
    // with that text. Whatever follows "Options " is left open and printed on failure.
    RunResult result = RunProgram({word}, dir.path(), "\n");
    // The screen, then the options and the exit statuses.
    EXPECT_EQ(0u, result.out.rfind(HelpScreen(false) + "\r\nOptions ", 0))
        << result.out;
    EXPECT_EQ(0, result.status);
    // A help run creates nothing in the directory.
    EXPECT_EQ("", ListDirectory(dir.path()));
  }
}

// Every run that cannot do its job ends with status 2, one diagnostic line,
// and the list exactly as it was.
TEST(E2eRefusals, ListLeftExactlyAsItWas) {
  std::string full_list;  // 16,380 lines, the most the list holds
  for (int i = 1; i < 16380; ++i) full_list += "FILE.ZIP x\r\n";
  full_list += "LAST.ZIP x";
  std::string too_many = full_list + "\r\n";  // a final CR LF: one line more
  std::string long_line = "A.ZIP a\r\n" + std::string(65535, 'x') + "\r\n";

  const Case cases[] = {
      {"more lines than the list holds", too_many.c_str(),
       {"files.bbs", "FILE.ZIP", "NEW.ZIP"},
       "Option Collection Error: Collection Overflow info:16380\r\n", 2,
       too_many.c_str(), "fbrenew: files.bbs: more than 16380 lines\n"},
      {"a line longer than 65534 characters", long_line.c_str(),
       {"files.bbs", "A.ZIP", "B.ZIP"}, "", 2, long_line.c_str(),
       "fbrenew: files.bbs: line 2 is longer than 65534 characters\n"},
      {"no room for another line", full_list.c_str(),
       {"files.bbs", "/", "NEW.ZIP", "new"},
       "Adding to group .\r\n"
       "Option Collection Error: Collection Overflow info:16380\r\n",
       2, full_list.c_str(),
       "fbrenew: files.bbs: the list is full (16380 lines); the entry was not "
       "added\n"},
  };
  for (const Case& c : cases) RunCase(c);
}

// A directory in the list's place is refused with the system's message, and nothing else appears
// beside it.
TEST(E2eRefusals, ListThatIsADirectory) {
  ScopedTempDir dir;
  // ASSERT stops the test if the directory cannot be made, since the checks below would then mean
  // nothing.
  ASSERT_EQ(0, mkdir(dir.File("files.bbs").c_str(), 0755));
  RunResult result = RunProgram({"files.bbs", "/", "NEW.ZIP"}, dir.path());
  EXPECT_EQ(kBanner, result.out);
  EXPECT_EQ(2, result.status);
  EXPECT_EQ("fbrenew: files.bbs: Is a directory\n", result.err);
  EXPECT_EQ("files.bbs\n", ListDirectory(dir.path()));
}

// A list path through a missing directory is refused, and neither the directory nor the file is
// created.
TEST(E2eRefusals, ListInAMissingDirectoryIsNotCreated) {
  ScopedTempDir dir;
  RunResult result =
      RunProgram({"nodir/files.bbs", "/", "NEW.ZIP"}, dir.path());
  EXPECT_EQ(kBanner, result.out);
  EXPECT_EQ(2, result.status);
  EXPECT_EQ("fbrenew: nodir/files.bbs: No such file or directory\n",
            result.err);
  EXPECT_EQ("", ListDirectory(dir.path()));
}

}  // namespace
}  // namespace fbrenew
