// The program's main routine run in-process on an argument vector, string
// streams and real files: the exact bytes it prints, the entry line it
// composes, the group text it reads, and its exit statuses.
#include "driver/driver.h"

#include <sys/stat.h>

#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "strutil/heap.h"
#include "testutil/lines.h"
#include "testutil/temp_dir.h"

namespace fbrenew {
namespace {

const char kBannerLine[] =
    "FBRENEW V1.0 : Files.BBS update utility by Tarvick.\r\n";
const char kUsageLine[] =
    "USAGE : FBRENEW <files.bbs> <oldname|/[S][<group>]> [<newname>] "
    "[<description>]\r\n";
const char kCutWarning[] =
    ": description cut: the entry line is full at 201 characters\n";

struct Result {
  int status;
  std::string out;
  std::string err;
  std::string unread;  // what the run left of its standard input
};

// Runs the program with `words` after the program name.
Result RunWith(const std::vector<std::string>& words,
           const std::string& input = "") {
  std::vector<std::string> arguments = {"fbrenew"};
  arguments.insert(arguments.end(), words.begin(), words.end());
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  int status = RunFbrenew(arguments, in, out, err);
  in.clear();
  std::string unread((std::istreambuf_iterator<char>(in)),
                     std::istreambuf_iterator<char>());
  return {status, out.str(), err.str(), unread};
}

// The inode of `path`: a rewrite replaces the file, so a new inode shows it.
ino_t InodeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

struct ScreenLine {
  std::size_t length;
  const char* text;
};

const ScreenLine kHelpText[] = {
    {55, " FBRENEW removes a specified file from a files.bbs and "},
    {60, " replaces it with a new one. Most useful when a new nodediff"},
    {52, " arrives and the files.bbs needs updating to the new"},
    {18, " NODELIST.xxx name"},
    {0, ""},
    {79,
     "USAGE : FBRENEW <files.bbs> <oldname|/[S][<group>]> [<newname>] "
     "[<description>]"},
    {0, ""},
    {54, "<files.bbs>    : A files.bbs style text file to update"},
    {54, "<oldname>      : The name of the old file in the list."},
    {78,
     "<newname>      : The name of the new file. if omitted, the old file is "
     "removed"},
    {42, "                 but no new entry is made."},
    {75,
     "<description>  : the description text (including any download "
     "counters) for"},
    {26, "                 the file."},
    {0, ""},
    {72,
     "/              : when used as the first char of the <oldname> "
     "parameter,"},
    {66, "                 FBRENEW will create a new entry in the files.bbs."},
    {75,
     "                 <group> is the group number in the files.bbs (each "
     "\"group\""},
    {78,
     "                 is separated by one or more blank lines and started by "
     "a line"},
    {75,
     "                 starting with a non-blank). An \"S\" will treat the "
     "group as"},
    {76,
     "                 being sorted : inserting the file in the appropriate "
     "place."},
    {0, ""},
    {35, "Also :   FBRENEW <files.bbs> /CLEAN"},
    {59, "         Removes all non-existant files from the files.bbs."},
    {0, ""},
};

const char kPrompt[] = "Press ENTER for examples.";

const ScreenLine kExamples[] = {
    {32, " Update the nodelist.xxx entry :"},
    {67, "     FBRENEW files.bbs nodelist.001 nodelist.008 Nodelist for day 8"},
    {0, ""},
    {46, " Add a new entry to the third group of files :"},
    {53, "     FBRENEW files.bbs /3 game.zip A Great new game !"},
    {0, ""},
    {34, " Add to the third group, and sort:"},
    {54, "     FBRENEW files.bbs /S3 game.zip A Great new game !"},
    {0, ""},
    {29, " Add to the end of the file :"},
    {52, "     FBRENEW files.bbs / game.zip A Great new game !"},
};

// Checks `out` from `pos` on against `lines`, each followed by CR LF, and
// moves `pos` past them.
template <std::size_t N>
void ExpectLines(const std::string& out, std::size_t& pos,
                 const ScreenLine (&lines)[N], const char* what) {
  for (std::size_t i = 0; i < N; ++i) {
    SCOPED_TRACE(std::string(what) + " line " + std::to_string(i + 1));
    std::size_t line_end = out.find("\r\n", pos);
    ASSERT_NE(std::string::npos, line_end);
    std::string line = out.substr(pos, line_end - pos);
    EXPECT_EQ(lines[i].length, line.size());
    EXPECT_EQ(lines[i].text, line);
    pos = line_end + 2;
  }
}

TEST(DriverHelp, NoWordsShowHelpPromptAndExamples) {
  struct Case {
    const char* input;
    const char* unread;  // the pause takes one line, no more
  };
  const Case cases[] = {
      {"", ""},
      {"\n", ""},
      {"typed text\nmore\n", "more\n"},
      {"no line end", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("input \"") + c.input + '"');
    Result result = RunWith({}, c.input);
    EXPECT_EQ(0, result.status);
    EXPECT_EQ("", result.err);
    EXPECT_EQ(c.unread, result.unread);
    const std::string& out = result.out;
    ASSERT_EQ(kBannerLine, out.substr(0, sizeof kBannerLine - 1));
    std::size_t pos = sizeof kBannerLine - 1;
    ExpectLines(out, pos, kHelpText, "help");
    // The prompt has no line end: the examples follow it directly.
    EXPECT_EQ(25u, sizeof kPrompt - 1);
    EXPECT_EQ(kPrompt, out.substr(pos, sizeof kPrompt - 1));
    pos += sizeof kPrompt - 1;
    ExpectLines(out, pos, kExamples, "example");
    EXPECT_EQ(out.size(), pos) << "after the examples: " << out.substr(pos);
  }
}

TEST(DriverHelp, HelpWordsShowHelpAndExamplesWithoutPause) {
  const std::vector<std::string> words[] = {
      {"--help"}, {"-h"}, {"/?"}, {"--help", "files.bbs", "/"}};
  for (const std::vector<std::string>& w : words) {
    SCOPED_TRACE(w[0] + " and " + std::to_string(w.size() - 1) + " more");
    Result result = RunWith(w, "line\n");
    EXPECT_EQ(0, result.status);
    EXPECT_EQ("", result.err);
    EXPECT_EQ("line\n", result.unread);
    const std::string& out = result.out;
    ASSERT_EQ(kBannerLine, out.substr(0, sizeof kBannerLine - 1));
    std::size_t pos = sizeof kBannerLine - 1;
    ExpectLines(out, pos, kHelpText, "help");
    ExpectLines(out, pos, kExamples, "example");
    // Then the options and the exit statuses, which end the text.
    EXPECT_EQ("\r\nOptions (before <files.bbs>; -- ends them):\r\n",
              out.substr(pos, 47));
    EXPECT_EQ("  203  out of memory; the list file is as it was\r\n",
              out.substr(out.size() - 50));
  }
}

TEST(DriverHelp, VersionWritesTheBannerAlone) {
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"--version"},
        std::vector<std::string>{"--version", "files.bbs", "/"}}) {
    Result result = RunWith(words, "line\n");
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(kBannerLine, result.out);
    EXPECT_EQ("", result.err);
    EXPECT_EQ("line\n", result.unread);
  }
}

TEST(DriverUsage, UsageErrorsReadNothingAndSaySo) {
  ScopedTempDir dir;
  const std::string kept = dir.File("kept.bbs");
  WriteFileBytes(kept, "A.ZIP a\r\n");
  ino_t inode = InodeOf(kept);
  ASSERT_EQ(0, mkdir(dir.File("adir").c_str(), 0755));
  const std::string missing = dir.File("missing.bbs");
  struct Case {
    std::vector<std::string> words;
    std::string err;  // after "fbrenew: usage: "
  };
  const Case cases[] = {
      {{missing}, "nothing to do: name an old file or /[S][group] after the "
                  "list file"},
      {{kept}, "nothing to do: name an old file or /[S][group] after the "
               "list file"},
      {{dir.File("adir")}, "nothing to do: name an old file or /[S][group] "
                           "after the list file"},
      // Only the exact help words show the help.
      {{"--HELP", kept, "A.ZIP"}, "unknown option '--HELP'"},
      {{"-H"}, "unknown option '-H'"},
      {{"--"}, "no list file is named"},
      // An empty argument would shift every word after it.
      {{"", "NODELIST.001", "NODELIST.008", "day", "8"}, "argument 1 is empty"},
      {{kept, "A.ZIP", "", "x"}, "argument 3 is empty"},
      {{kept, "A.ZIP", "B.ZIP", "x", ""}, "argument 5 is empty"},
      // Add mode without a new name would insert a line of blanks.
      {{kept, "/"}, "/ needs a new file name to add"},
      {{missing, "/S3"}, "/S3 needs a new file name to add"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    Result result = RunWith(c.words);
    EXPECT_EQ(2, result.status);
    EXPECT_EQ(std::string(kBannerLine) + kUsageLine, result.out);
    EXPECT_EQ("fbrenew: usage: " + c.err + "\n", result.err);
  }
  EXPECT_EQ("adir\nkept.bbs\n", ListDirectory(dir.path()));
  EXPECT_EQ("A.ZIP a\r\n", ReadFileBytes(kept));
  EXPECT_EQ(inode, InodeOf(kept));
}

TEST(DriverEntryLine, NameFieldOfTwelveThenOneBlankPerWord) {
  const std::string w150(150, 'w');
  struct Case {
    const char* name;
    std::vector<std::string> words;  // the new name and the description
    std::string line;
    bool cut;
  };
  const Case cases[] = {
      {"name padded to 12",
       {"game.zip", "A", "Great", "new", "game", "!"},
       "game.zip     A Great new game !",
       false},
      {"exactly 12 characters", {"NODELIST.008", "Nodelist", "for", "day", "8"},
       "NODELIST.008 Nodelist for day 8", false},
      // A longer name stands whole: the file it names must exist.
      {"16 characters stay whole", {"ABCDEFGHIJKL.ZIP", "x"},
       "ABCDEFGHIJKL.ZIP x", false},
      {"a long name and its description",
       {"TEMPERATURE_SYSTEM.INO", "Arduino", "sketch"},
       "TEMPERATURE_SYSTEM.INO Arduino sketch", false},
      {"a UTF-8 name is not cut inside a character",
       {"\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.zip", "x"},
       "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.zip x", false},
      {"the description of a long name stops at 201",
       {"N" + w150 + ".ZIP", w150},
       "N" + w150 + ".ZIP " + w150.substr(0, 201 - 156), true},
      {"a name alone longer than 201 is written whole",
       {w150 + w150 + ".ZIP"}, w150 + w150 + ".ZIP", false},
      {"a name longer than 201 takes no description",
       {w150 + w150 + ".ZIP", "x"}, w150 + w150 + ".ZIP", true},
      {"no description", {"NEW.ZIP"}, "NEW.ZIP     ", false},
      // Each argument is one word, its blanks kept; one blank between words.
      {"a quoted description keeps its blanks",
       {"A.ZIP", "  two   blanks ", "x"},
       "A.ZIP          two   blanks  x",
       false},
      {"a tab is part of a word", {"A.ZIP", "a\tb"}, "A.ZIP        a\tb",
       false},
      {"double quotes stay", {"A.ZIP", "\"quoted text\""},
       "A.ZIP        \"quoted text\"", false},
      {"description words are not cut at 101", {"NEW.ZIP", w150},
       "NEW.ZIP      " + w150, false},
      {"exactly 201 characters",
       {"NEW.ZIP", w150, w150.substr(0, 37)},
       "NEW.ZIP      " + w150 + " " + w150.substr(0, 37),
       false},
      {"the word crossing 201 is cut",
       {"NEW.ZIP", w150, w150.substr(0, 38)},
       "NEW.ZIP      " + w150 + " " + w150.substr(0, 37),
       true},
      {"words after a full line are dropped",
       {"NEW.ZIP", w150, w150.substr(0, 37), "more", "words"},
       "NEW.ZIP      " + w150 + " " + w150.substr(0, 37),
       true},
      {"a blank that reaches 201 stays, the word after it does not",
       {"NEW.ZIP", w150, w150.substr(0, 36), "xy"},
       "NEW.ZIP      " + w150 + " " + w150.substr(0, 36) + " ",
       true},
      {"one word longer than the room", {"NEW.ZIP", w150 + w150},
       "NEW.ZIP      " + w150 + w150.substr(0, 38), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    std::string list = dir.File("files.bbs");
    std::vector<std::string> words = {list, "/"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    Result result = RunWith(words);
    EXPECT_EQ(1, result.status);
    EXPECT_EQ(std::string(kBannerLine) + "Adding to group .\r\n", result.out);
    // An empty list takes the entry line as its only line, ended as a new
    // list's lines are.
    EXPECT_EQ(c.line + "\r\n", ReadFileBytes(list));
    EXPECT_EQ(c.cut ? "fbrenew: " + list + kCutWarning : "", result.err);
  }
}

TEST(DriverWords, ListFileNameIsTakenWhole) {
  ScopedTempDir dir;
  std::string name(150, 'f');
  Result result = RunWith({dir.File(name), "/", "NEW.ZIP", "new"});
  EXPECT_EQ(1, result.status);
  EXPECT_EQ("", result.err);
  EXPECT_EQ(name + "\n", ListDirectory(dir.path()));
  EXPECT_EQ("NEW.ZIP      new\r\n", ReadFileBytes(dir.File(name)));
}

TEST(DriverWords, OldNameIsTakenWhole) {
  // Cut to its first 101 characters, the old name would match, and replace,
  // the entry of a different file.
  ScopedTempDir dir;
  std::string list = dir.File("files.bbs");
  std::string prefix(101, 'O');
  const std::string before =
      "AAA.ZIP a\r\n" + prefix + "-old tail\r\n| more\r\nZZZ.ZIP z";
  WriteFileBytes(list, before);
  Result result = RunWith({list, prefix + std::string(49, 'X')});
  EXPECT_EQ(0, result.status);
  EXPECT_EQ(before, ReadFileBytes(list));
  result = RunWith({list, prefix + "-old", "NEW.ZIP", "n"});
  EXPECT_EQ(1, result.status);
  EXPECT_EQ("AAA.ZIP a\r\nNEW.ZIP      n\r\nZZZ.ZIP z", ReadFileBytes(list));
}

TEST(DriverWords, NewNameIsTakenWholeForSorting) {
  // Over its whole length the new name orders before the line.
  ScopedTempDir dir;
  std::string list = dir.File("files.bbs");
  std::string prefix(101, 'B');
  WriteFileBytes(list, prefix + "Z x");
  std::string name = prefix + std::string(49, 'A');
  Result result = RunWith({list, "/S", name, "new"});
  EXPECT_EQ(1, result.status);
  EXPECT_EQ(name + " new\r\n" + prefix + "Z x", ReadFileBytes(list));
}

// Eleven one-line groups G01..G11 at lines 0, 2, .., 20, an empty line after
// each, the last one (21) from the final line end.
std::vector<std::string> ElevenGroups() {
  std::vector<std::string> lines;
  for (int k = 1; k <= 11; ++k) {
    lines.push_back(std::string("G") + (k < 10 ? "0" : "") +
                    std::to_string(k) + ".ZIP g");
    lines.push_back("");
  }
  return lines;
}

TEST(DriverGroupText, GroupNumberSortingAndMessage) {
  struct Case {
    const char* word;  // after the '/'
    const char* text;  // as the message shows it
    int index;         // where the entry line lands
  };
  // 21: appended below G11; 2k - 1: the end of group k; 2k - 2: sorted into
  // group k (before Gk); 0: sorted in the whole list.
  const Case cases[] = {
      {"", "", 21},
      {"S", "", 0},
      {"s", "", 0},
      {"3", "3", 5},
      {"S3", "3", 4},
      {"s3", "3", 4},
      {"+3", "+3", 5},
      {"003", "003", 5},
      {"10", "10", 19},
      {"$A", "$A", 19},
      {"$a", "$a", 19},
      {"$0a", "$0a", 19},
      {"S$A", "$A", 18},
      {"-1", "-1", 21},
      {"S-1", "-1", 20},
      {"s-1", "-1", 20},
      {"-2", "-2", 19},
      {"S-2", "-2", 18},
      {"-11", "-11", 1},
      {"-0", "-0", 21},
      {"S-0", "-0", 0},
      // Not a number: group 0, the end of the list or, sorted, the whole list.
      {"3x", "3x", 21},
      {"S3x", "3x", 0},
      {"SS3", "S3", 0},
      {"x", "x", 21},
      {"-", "-", 21},
      {"+", "+", 21},
      {"$", "$", 21},
      {"S$", "$", 0},
      {"$G", "$G", 21},
      {"$-1", "$-1", 21},
      {"0x3", "0x3", 21},
      {"3.", "3.", 21},
      {"CLEANUP", "CLEANUP", 21},
      // Fewer groups than asked for: appended, unsorted even with S.
      {"12", "12", 21},
      {"S12", "12", 21},
      {"-12", "-12", 21},
      {"S-12", "-12", 21},
      {"S32767", "32767", 21},
      {"S-32768", "-32768", 21},
      // Outside -32768..32767: appended unsorted, never wrapped round to
      // a group that is there.
      {"99999", "99999", 21},
      {"S99999", "99999", 21},
      {"S32768", "32768", 21},
      {"S-32769", "-32769", 21},
      {"65539", "65539", 21},
      {"$10003", "$10003", 21},
      {"-65535", "-65535", 21},
      {"$FFFF", "$FFFF", 21},
      {"S$FFFF", "$FFFF", 21},
      {"S99999999999999999999", "99999999999999999999", 21},
  };
  const std::string entry = "A.ZIP        a";
  const std::vector<std::string> before = ElevenGroups();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("/") + c.word);
    ScopedTempDir dir;
    std::string list = dir.File("files.bbs");
    WriteFileBytes(list, Join(before));
    Result result = RunWith({list, std::string("/") + c.word, "A.ZIP", "a"});
    EXPECT_EQ(std::string(kBannerLine) + "Adding to group " + c.text + ".\r\n",
              result.out);
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("", result.err);
    std::vector<std::string> after = before;
    after.insert(after.begin() + c.index, entry);
    EXPECT_EQ(Join(after), ReadFileBytes(list));
  }
}

TEST(DriverClean, AnyCaseIsAnsweredAndTheListKept) {
  const char kList[] = "A.ZIP a\r\n| more\r\n\r\nB.ZIP b\r\n";
  const std::vector<std::string> words[] = {
      {"/CLEAN"}, {"/clean"}, {"/cLeAn"}, {"/CLEAN", "NEW.ZIP", "new", "desc"}};
  for (const std::vector<std::string>& w : words) {
    SCOPED_TRACE(w[0] + " and " + std::to_string(w.size() - 1) + " more");
    ScopedTempDir dir;
    std::string list = dir.File("files.bbs");
    WriteFileBytes(list, kList);
    ino_t inode = InodeOf(list);
    std::vector<std::string> arguments = {list};
    arguments.insert(arguments.end(), w.begin(), w.end());
    Result result = RunWith(arguments);
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(std::string(kBannerLine) + "Sorry, Not Implemented !\r\n",
              result.out);
    EXPECT_EQ("", result.err);
    EXPECT_EQ(kList, ReadFileBytes(list));
    EXPECT_EQ(inode, InodeOf(list));
  }
}

TEST(DriverStatus, ZeroUnchangedOneWrittenTwoRefused) {
  const char kList[] =
      "A.ZIP        a\r\nOLD.ZIP old\r\n| more\r\n\r\nZ.ZIP z\r\n";
  enum Before { kMissing, kFile, kDirectory };
  struct Case {
    const char* name;
    Before before;
    const char* list_name;  // in the test's directory
    std::vector<std::string> words;  // after the list file
    int status;
    std::string out;  // after the banner
    const char* after;  // null: there is no file
    const char* err;    // after "fbrenew: <list file>"
  };
  const Case cases[] = {
      {"entry replaced", kFile, "files.bbs", {"old.zip", "NEW.ZIP", "n"}, 1, "",
       "A.ZIP        a\r\nNEW.ZIP      n\r\n\r\nZ.ZIP z\r\n", nullptr},
      {"entry removed", kFile, "files.bbs", {"old.zip"}, 1, "",
       "A.ZIP        a\r\n\r\nZ.ZIP z\r\n", nullptr},
      {"a line replaced by the same text is still a change", kFile,
       "files.bbs", {"A.ZIP", "A.ZIP", "a"}, 1, "", kList, nullptr},
      {"old name not listed, no new name", kFile, "files.bbs", {"MISSING.ZIP"},
       0, "", kList, nullptr},
      {"missing list: add creates it", kMissing, "files.bbs",
       {"/", "NEW.ZIP", "n"}, 1, "Adding to group .\r\n", "NEW.ZIP      n\r\n",
       nullptr},
      {"missing list: replace creates it", kMissing, "files.bbs",
       {"OLD.ZIP", "NEW.ZIP", "n"}, 1, "", "NEW.ZIP      n\r\n", nullptr},
      {"missing list: remove creates it empty", kMissing, "files.bbs",
       {"OLD.ZIP"}, 1, "", "", nullptr},
      {"missing list: /CLEAN creates it empty", kMissing, "files.bbs",
       {"/CLEAN"}, 1, "Sorry, Not Implemented !\r\n", "", nullptr},
      {"list file is a directory", kDirectory, "files.bbs",
       {"/", "NEW.ZIP", "n"}, 2, "", nullptr, ": Is a directory\n"},
      // Its lock cannot be taken, before any edit is made.
      {"list in a missing directory", kMissing, "nodir/files.bbs",
       {"/", "NEW.ZIP", "n"}, 2, "", nullptr, ": No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    std::string list = dir.File(c.list_name);
    if (c.before == kFile) WriteFileBytes(list, kList);
    if (c.before == kDirectory) {
      ASSERT_EQ(0, mkdir(list.c_str(), 0755));
    }
    ino_t inode = InodeOf(list);
    std::vector<std::string> words = {list};
    words.insert(words.end(), c.words.begin(), c.words.end());
    Result result = RunWith(words, "y\n");
    EXPECT_EQ(c.status, result.status);
    EXPECT_EQ(kBannerLine + c.out, result.out);
    EXPECT_EQ(c.err ? "fbrenew: " + list + c.err : "", result.err);
    EXPECT_EQ("y\n", result.unread);
    if (c.before == kDirectory) {
      EXPECT_EQ("files.bbs\n", ListDirectory(dir.path()));
    } else {
      EXPECT_EQ(c.after ? c.after : "<missing>", ReadFileBytes(list));
      // No temporary file is left beside the list.
      EXPECT_EQ(c.after ? "files.bbs\n" : "", ListDirectory(dir.path()));
    }
    if (c.status == 0) {
      EXPECT_EQ(inode, InodeOf(list)) << "rewritten";
    }
    if (c.status == 1 && c.before == kFile) {
      EXPECT_NE(inode, InodeOf(list)) << "not rewritten";
    }
  }
}

// Sets the heap to fail after `count` blocks; switches it off again at the
// end of the scope, whatever the test did.
class HeapFailureAfter {
 public:
  explicit HeapFailureAfter(long count) { SetHeapFailureCountdown(count); }
  ~HeapFailureAfter() { SetHeapFailureCountdown(-1); }
};

// Every block the run asks for is made to fail in turn, until the run gets
// all it needs.
TEST(DriverHeapOverflow, StopsWithRuntimeError203AndKeepsTheList) {
  const std::string kList =
      "AAA.ZIP a\r\nOLD.ZIP old\r\n| more\r\n\r\nBBB.ZIP b\r\nCCC.ZIP c";
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::string message;  // written before the failure, once the list is read
  };
  const Case cases[] = {
      {"replace", {"OLD.ZIP", "NEW.ZIP", "new"}, ""},
      {"add sorted", {"/S", "BAB.ZIP", "new"}, "Adding to group .\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    std::string list = dir.File("files.bbs");
    WriteFileBytes(list, kList);
    std::vector<std::string> words = {list};
    words.insert(words.end(), c.words.begin(), c.words.end());
    std::string last_error;
    long failures = 0;
    for (long count = 0; count < 1000; ++count) {
      SCOPED_TRACE("heap fails after " + std::to_string(count) + " blocks");
      Result result;
      {
        HeapFailureAfter failure(count);
        result = RunWith(words);
      }
      if (result.status != kExitHeapOverflow) {
        // The run got every block it asked for and did its job.
        EXPECT_EQ(1, result.status);
        EXPECT_EQ(kBannerLine + c.message, result.out);
        break;
      }
      ++failures;
      const std::string& out = result.out;
      ASSERT_GE(out.size(), 33u);
      last_error = out.substr(out.size() - 33);
      EXPECT_TRUE(last_error == "Runtime error   203 at 0001:0000." ||
                  last_error == "Runtime error   203 at 0002:0000." ||
                  last_error == "Runtime error   203 at 0004:0000.")
          << out;
      std::string before_error = out.substr(0, out.size() - 33);
      EXPECT_TRUE(before_error == kBannerLine ||
                  before_error == kBannerLine + c.message)
          << out;
      EXPECT_EQ("", result.err);
      EXPECT_EQ(kList, ReadFileBytes(list));
      EXPECT_EQ("files.bbs\n", ListDirectory(dir.path()));
    }
    // The file name, the file's bytes, the item table and the entry line:
    // each a block. The lines stay in the file's bytes.
    EXPECT_GE(failures, 4);
    // The last block asked for is the copy of the entry line.
    EXPECT_EQ("Runtime error   203 at 0001:0000.", last_error);
  }
  // The heap is whole again for everything after this test.
  ScopedTempDir dir;
  Result result = RunWith({dir.File("files.bbs"), "/", "A.ZIP"});
  EXPECT_EQ(1, result.status);
}

}  // namespace
}  // namespace fbrenew
