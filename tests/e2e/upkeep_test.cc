// Whole-list upkeep on the built program, in real directories the tests
// make: real ZIP archives with a FILE_ID.DIZ, names in several cases, a
// name with a blank, a subdirectory, a title line, a spread 8.3 name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "e2e/program_runner.h"
#include "testutil/temp_dir.h"
#include "testutil/test_archives.h"

namespace fbrenew {
namespace {

const char kBanner[] =
    "FBRENEW V1.0 : Files.BBS update utility by Tarvick.\r\n";
const char kUsage[] =
    "USAGE : FBRENEW <files.bbs> <oldname|/[S][<group>]> [<newname>] "
    "[<description>]\r\n";

// Writes the ZIP archive `path` holding `members` (name, bytes), deflated,
// as an uploader's packer would.
void MakeZip(const std::string& path,
             const std::vector<std::pair<std::string, std::string>>& members) {
  std::vector<TestMember> written;
  for (const auto& member : members) {
    TestMember one;
    one.name = member.first;
    one.data = member.second;
    written.push_back(one);
  }
  WriteTestArchive(path, "zip", "", written);
}

// True when `text` is one well-formed JSON value, blanks around it.
class JsonChecker {
 public:
  explicit JsonChecker(const std::string& text) : text_(text) {}

  bool Document() {
    Blanks();
    if (!Value()) return false;
    Blanks();
    return at_ == text_.size();
  }

 private:
  bool Value() {
    if (at_ >= text_.size()) return false;
    char c = text_[at_];
    if (c == '{' || c == '[') return Items(c == '{' ? '}' : ']', c == '{');
    if (c == '"') return String();
    if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
      if (c == '-') ++at_;
      std::size_t digits = at_;
      while (at_ < text_.size() &&
             std::isdigit(static_cast<unsigned char>(text_[at_]))) {
        ++at_;
      }
      return at_ > digits;
    }
    for (const char* word : {"true", "false", "null"}) {
      if (text_.compare(at_, std::string(word).size(), word) == 0) {
        at_ += std::string(word).size();
        return true;
      }
    }
    return false;
  }
  bool Items(char close, bool members) {
    ++at_;
    Blanks();
    if (at_ < text_.size() && text_[at_] == close) return ++at_, true;
    for (;;) {
      Blanks();
      if (members) {
        if (!String()) return false;
        Blanks();
        if (at_ >= text_.size() || text_[at_++] != ':') return false;
        Blanks();
      }
      if (!Value()) return false;
      Blanks();
      if (at_ >= text_.size()) return false;
      char c = text_[at_++];
      if (c == close) return true;
      if (c != ',') return false;
    }
  }
  bool String() {
    if (at_ >= text_.size() || text_[at_] != '"') return false;
    for (++at_; at_ < text_.size(); ++at_) {
      unsigned char c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') return ++at_, true;
      if (c < 0x20) return false;
      if (c == '\\') {
        ++at_;
        if (at_ >= text_.size()) return false;
        if (text_[at_] == 'u') {
          for (int i = 0; i < 4; ++i) {
            if (++at_ >= text_.size() ||
                !std::isxdigit(static_cast<unsigned char>(text_[at_]))) {
              return false;
            }
          }
        } else if (std::string("\"\\/bfnrt").find(text_[at_]) ==
                   std::string::npos) {
          return false;
        }
      }
    }
    return false;
  }
  void Blanks() {
    while (at_ < text_.size() &&
           std::string(" \t\r\n").find(text_[at_]) != std::string::npos) {
      ++at_;
    }
  }

  const std::string& text_;
  std::size_t at_ = 0;
};

TEST(E2eUpkeep, TheJsonCheckerKnowsBadJson) {
  for (const char* good : {"{}", "[]", "{\"a\": [1, -2, \"x\\u00e9\\n\"]}\n",
                           "{\"a\": {\"b\": null, \"c\": true}}"}) {
    EXPECT_TRUE(JsonChecker(good).Document()) << good;
  }
  for (const char* bad : {"", "{", "{\"a\" 1}", "[1,]", "{\"a\": 1}}",
                          "\"\\x\"", "{\"a\": 1} FBRENEW", "[\"\t\"]"}) {
    EXPECT_FALSE(JsonChecker(bad).Document()) << bad;
  }
}

// A download area: a list with a title, a name in other case, an entry of
// a file that is gone with its bar line, a spread 8.3 name; beside it
// archives with and without a FILE_ID.DIZ, a name with a blank and a
// subdirectory that no entry names yet.
const char kAreaList[] =
    "The Renegade BBS Batch Download File Listing\r\n"
    "\r\n"
    "game.zip     An old game\r\n"
    "                               | with a second line\r\n"
    "GONE.ZIP     Gone for good\r\n"
    "                               | its second line\r\n"
    "RG0930F .ZIP A spread name\r\n"
    "README.TXT   Read me first\r\n";

void MakeArea(const ScopedTempDir& dir) {
  WriteFileBytes(dir.File("files.bbs"), kAreaList);
  MakeZip(dir.File("GAME.ZIP"),
          {{"FILE_ID.DIZ", "Old Game\r\n"}, {"GAME.EXE", "MZ game"}});
  MakeZip(dir.File("NEWGAME.ZIP"),
          {{"GAME.EXE", "MZ new game"},
           {"file_id.diz",
            "\x1B[1;33mNew Game v2.0\x1B[0m\r\n\r\n\r\nA space game\r\n"
            "for two\tplayers   \r\n\x1A SAUCE00"}});
  MakeZip(dir.File("PLAIN.ZIP"), {{"README.TXT", "no description here"}});
  WriteFileBytes(dir.File("My File.zip"), "not even an archive");
  WriteFileBytes(dir.File("RG0930F.ZIP"), "spread");
  WriteFileBytes(dir.File("readme.txt"), "read me");
  ASSERT_EQ(0, mkdir(dir.File("docs").c_str(), 0755));
  WriteFileBytes(dir.File("docs/MANUAL.TXT"), "the manual");
}

const char kAreaFindings[] =
    "files.bbs:3: case game.zip\n"
    "files.bbs:5: missing GONE.ZIP\n"
    "files.bbs:8: case README.TXT\n"
    "files.bbs: unlisted docs\n"
    "files.bbs: unlisted My File.zip\n"
    "files.bbs: unlisted NEWGAME.ZIP\n"
    "files.bbs: unlisted PLAIN.ZIP\n"
    "files.bbs: 4 entries, 7 files; 1 missing, 4 unlisted, 2 in other case, "
    "0 listed twice; 1 line is not an entry\n";

TEST(E2eUpkeep, CheckReportsWhatDisagreesAndWritesNothing) {
  ScopedTempDir dir;
  MakeArea(dir);
  const std::string files = ListDirectory(dir.path());
  RunResult run = RunProgram({"--check", "files.bbs"}, dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("", run.err);
  EXPECT_EQ(std::string(kBanner) + kAreaFindings, run.out);

  // -v shows the line that is no file's entry, in its place.
  run = RunProgram({"-v", "--check", "files.bbs"}, dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(std::string(kBanner) +
                "files.bbs:1: not an entry The Renegade BBS Batch Download "
                "File Listing\n" +
                kAreaFindings,
            run.out);

  // --ignore leaves names out of the unlisted; --dir names the directory.
  run = RunProgram({"--check", "--ignore", "*.zip", "--ignore=[d]*", "--dir",
                    ".", "files.bbs"},
                   dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(std::string(kBanner) +
                "files.bbs:3: case game.zip\n"
                "files.bbs:5: missing GONE.ZIP\n"
                "files.bbs:8: case README.TXT\n"
                "files.bbs: 4 entries, 1 file; 1 missing, 0 unlisted, "
                "2 in other case, 0 listed twice; 1 line is not an entry\n",
            run.out);

  run = RunProgram({"--check", "--json", "files.bbs"}, dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("", run.err);
  EXPECT_TRUE(JsonChecker(run.out).Document()) << run.out;
  EXPECT_EQ(
      "{\"lists\": [{\"list\": \"files.bbs\", \"directory\": \".\", "
      "\"entries\": 4, \"files\": 7, "
      "\"missing\": [{\"name\": \"GONE.ZIP\", \"line\": 5}], "
      "\"unlisted\": [\"docs\", \"My File.zip\", \"NEWGAME.ZIP\", "
      "\"PLAIN.ZIP\"], "
      "\"case\": [{\"name\": \"game.zip\", \"file\": \"GAME.ZIP\", \"line\": "
      "3}, "
      "{\"name\": \"README.TXT\", \"file\": \"readme.txt\", \"line\": 8}], "
      "\"duplicates\": [], "
      "\"not_entries\": [{\"line\": 1, \"text\": \"The Renegade BBS Batch "
      "Download File Listing\"}]}]}\n",
      run.out);

  EXPECT_EQ(kAreaList, ReadFileBytes(dir.File("files.bbs")));
  EXPECT_EQ(files, ListDirectory(dir.path()));
}

// What the upkeep is for: after it, the list and its directory agree.
TEST(E2eUpkeep, CheckFindsNothingAfterPruneAddNewFixCaseAddDirs) {
  ScopedTempDir dir;
  MakeArea(dir);
  RunResult run =
      RunProgram({"-v", "--prune", "--add-new", "--fix-case", "--add-dirs",
                  "--default-description", "No description yet", "files.bbs"},
                 dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("", run.err);
  EXPECT_EQ(std::string(kBanner) +
                "fbrenew: files.bbs: wrote 2 names in their files' case\n"
                "fbrenew: files.bbs: removed GONE.ZIP: the file is not there\n"
                "fbrenew: files.bbs: added docs at line 7\n"
                "fbrenew: files.bbs: added My File.zip at line 8\n"
                "fbrenew: files.bbs: added NEWGAME.ZIP at line 9\n"
                "fbrenew: files.bbs: added PLAIN.ZIP at line 13\n",
            run.out);
  // The DIZ's lines cleaned as --diz cleans them, the further ones in the
  // list's own '|' style; the name with a blank in quotes.
  EXPECT_EQ(
      "The Renegade BBS Batch Download File Listing\r\n"
      "\r\n"
      "GAME.ZIP     An old game\r\n"
      "                               | with a second line\r\n"
      "RG0930F .ZIP A spread name\r\n"
      "readme.txt   Read me first\r\n"
      "docs         No description yet\r\n"
      "\"My File.zip\" No description yet\r\n"
      "NEWGAME.ZIP  New Game v2.0\r\n"
      "                               |\r\n"
      "                               | A space game\r\n"
      "                               | for two players\r\n"
      "PLAIN.ZIP    No description yet\r\n",
      ReadFileBytes(dir.File("files.bbs")));

  run = RunProgram({"--check", "files.bbs"}, dir.path());
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("", run.err);
  EXPECT_EQ(std::string(kBanner) +
                "files.bbs: 7 entries, 7 files; 0 missing, 0 unlisted, 0 in "
                "other case, 0 listed twice; 1 line is not an entry\n",
            run.out);
  run = RunProgram({"--check", "--json", "files.bbs"}, dir.path());
  EXPECT_EQ(0, run.status);
  EXPECT_NE(std::string::npos,
            run.out.find("\"missing\": [], \"unlisted\": [], \"case\": [], "
                         "\"duplicates\": []"))
      << run.out;
}

// Entries for new files: in name order where --place puts them, described
// by their FILE_ID.DIZ in the list's own continuation style, else by
// --default-description; subdirectories only with --add-dirs.
TEST(E2eUpkeep, AddNewPutsEntriesWherePlaceSays) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    const char* before;
    const char* after;
  };
  const char kTwoGroups[] =
      "A.ZIP        a\r\nC.ZIP        c\r\n\r\nX.ZIP        x\r\n";
  const Case cases[] = {
      {"below the last entry; no '|' lines yet: under the description column",
       {},
       kTwoGroups,
       "A.ZIP        a\r\nC.ZIP        c\r\n\r\nX.ZIP        x\r\n"
       "B.TXT       \r\n"
       "NEW.ZIP      First line\r\n"
       "             | Second line\r\n"},
      {"at the sorted place, with a default description",
       {"--place", "/S", "--default-description", "Uploaded"},
       kTwoGroups,
       "A.ZIP        a\r\nB.TXT        Uploaded\r\nC.ZIP        c\r\n"
       "NEW.ZIP      First line\r\n"
       "             | Second line\r\n"
       "\r\nX.ZIP        x\r\n"},
      {"at the end of group 1",
       {"--place=/1"},
       kTwoGroups,
       "A.ZIP        a\r\nC.ZIP        c\r\nB.TXT       \r\n"
       "NEW.ZIP      First line\r\n"
       "             | Second line\r\n"
       "\r\nX.ZIP        x\r\n"},
      {"sorted in the last group, in the list's '|' style",
       {"--place", "/S-1"},
       "A.ZIP        a\r\n\r\nC.ZIP        c\r\n  | c's second line\r\n"
       "X.ZIP        x\r\n",
       "A.ZIP        a\r\n\r\nB.TXT       \r\nC.ZIP        c\r\n"
       "  | c's second line\r\n"
       "NEW.ZIP      First line\r\n"
       "  | Second line\r\n"
       "X.ZIP        x\r\n"},
      {"-i: a list of indented descriptions",
       {"-i"},
       "A.ZIP        a\r\n"
       "    a's second line\r\n",
       "A.ZIP        a\r\n"
       "    a's second line\r\n"
       "B.TXT       \r\n"
       "C.ZIP       \r\n"
       "NEW.ZIP      First line\r\n"
       "    Second line\r\n"
       "X.ZIP       \r\n"},
      {"--add-dirs: the subdirectory too",
       {"--add-dirs", "--default-description", "d"},
       "A.ZIP        a\r\n",
       "A.ZIP        a\r\n"
       "B.TXT        d\r\n"
       "C.ZIP        d\r\n"
       "NEW.ZIP      First line\r\n"
       "             | Second line\r\n"
       "SUB          d\r\n"
       "X.ZIP        d\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteFileBytes(dir.File("files.bbs"), c.before);
    for (const char* name : {"A.ZIP", "C.ZIP", "X.ZIP", "B.TXT"}) {
      WriteFileBytes(dir.File(name), name);
    }
    MakeZip(dir.File("NEW.ZIP"),
            {{"FILE_ID.DIZ", "First line\r\nSecond line\r\n"}});
    ASSERT_EQ(0, mkdir(dir.File("SUB").c_str(), 0755));
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"--add-new", "files.bbs"});
    RunResult run = RunProgram(arguments, dir.path());
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("", run.err);
    EXPECT_EQ(kBanner, run.out);
    EXPECT_EQ(c.after, ReadFileBytes(dir.File("files.bbs")));
    // Whatever was added is found again; without --add-dirs the
    // subdirectory is still unlisted.
    const bool dirs_added =
        std::find(c.options.begin(), c.options.end(), "--add-dirs") !=
        c.options.end();
    run = RunProgram({"-i", "--check", "files.bbs"}, dir.path());
    EXPECT_EQ(
        std::string(kBanner) +
            (dirs_added
                 ? "files.bbs: 6 entries, 6 files; 0 missing, 0 unlisted, "
                 : "files.bbs: unlisted SUB\nfiles.bbs: 5 entries, 6 "
                   "files; 0 missing, 1 unlisted, ") +
            "0 in other case, 0 listed twice; 0 lines are not entries\n",
        run.out);
  }
}

void SetTime(const std::string& path, long seconds) {
  struct utimbuf times = {seconds, seconds};
  ASSERT_EQ(0, utime(path.c_str(), &times)) << path;
}

TEST(E2eUpkeep, SortOrdersTheEntriesOfEachGroup) {
  const char kBefore[] =
      "Utilities of the month\r\n"
      "C.ZIP        c\r\n"
      "             | c's second line\r\n"
      "a.zip        a\r\n"
      "B.TXT        b\r\n"
      "\r\n"
      "E.ZIP        e\r\n"
      "D.ARJ        d\r\n"
      "-----\r\n"
      "GONE.ZIP     gone\r\n"
      "F.ZIP        f\r\n";
  struct Case {
    std::vector<std::string> options;
    const char* after;
  };
  const Case cases[] = {
      {{"--sort"},
       "Utilities of the month\r\n"
       "a.zip        a\r\n"
       "B.TXT        b\r\n"
       "C.ZIP        c\r\n"
       "             | c's second line\r\n"
       "\r\n"
       "D.ARJ        d\r\n"
       "E.ZIP        e\r\n"
       "-----\r\n"
       "F.ZIP        f\r\n"
       "GONE.ZIP     gone\r\n"},
      {{"--sort", "--reverse"},
       "Utilities of the month\r\n"
       "C.ZIP        c\r\n"
       "             | c's second line\r\n"
       "B.TXT        b\r\n"
       "a.zip        a\r\n"
       "\r\n"
       "E.ZIP        e\r\n"
       "D.ARJ        d\r\n"
       "-----\r\n"
       "GONE.ZIP     gone\r\n"
       "F.ZIP        f\r\n"},
      {{"--sort", "--sort-by", "ext"},
       "Utilities of the month\r\n"
       "B.TXT        b\r\n"
       "a.zip        a\r\n"
       "C.ZIP        c\r\n"
       "             | c's second line\r\n"
       "\r\n"
       "D.ARJ        d\r\n"
       "E.ZIP        e\r\n"
       "-----\r\n"
       "F.ZIP        f\r\n"
       "GONE.ZIP     gone\r\n"},
      {{"--sort", "--sort-by=size"},
       "Utilities of the month\r\n"
       "a.zip        a\r\n"
       "B.TXT        b\r\n"
       "C.ZIP        c\r\n"
       "             | c's second line\r\n"
       "\r\n"
       "E.ZIP        e\r\n"
       "D.ARJ        d\r\n"
       "-----\r\n"
       "F.ZIP        f\r\n"
       "GONE.ZIP     gone\r\n"},
      {{"--sort", "--sort-by", "size", "--reverse"},
       "Utilities of the month\r\n"
       "C.ZIP        c\r\n"
       "             | c's second line\r\n"
       "B.TXT        b\r\n"
       "a.zip        a\r\n"
       "\r\n"
       "D.ARJ        d\r\n"
       "E.ZIP        e\r\n"
       "-----\r\n"
       "F.ZIP        f\r\n"
       "GONE.ZIP     gone\r\n"},
      {{"--sort", "--sort-by", "date"},
       "Utilities of the month\r\n"
       "B.TXT        b\r\n"
       "C.ZIP        c\r\n"
       "             | c's second line\r\n"
       "a.zip        a\r\n"
       "\r\n"
       "D.ARJ        d\r\n"
       "E.ZIP        e\r\n"
       "-----\r\n"
       "F.ZIP        f\r\n"
       "GONE.ZIP     gone\r\n"},
  };
  // Sizes and dates in different orders.
  const struct {
    const char* name;
    std::size_t size;
    long time;
  } kFiles[] = {{"a.zip", 100, 1700300000}, {"B.TXT", 200, 1700000000},
                {"C.ZIP", 300, 1700200000}, {"D.ARJ", 500, 1600000000},
                {"E.ZIP", 50, 1600500000},  {"F.ZIP", 10, 1500000000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.back());
    ScopedTempDir dir;
    WriteFileBytes(dir.File("files.bbs"), kBefore);
    for (const auto& file : kFiles) {
      WriteFileBytes(dir.File(file.name), std::string(file.size, 'x'));
      SetTime(dir.File(file.name), file.time);
    }
    std::vector<std::string> arguments = {"-v"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back("files.bbs");
    RunResult run = RunProgram(arguments, dir.path());
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("", run.err);
    EXPECT_EQ(c.after, ReadFileBytes(dir.File("files.bbs")));
    EXPECT_EQ(0u, run.out.find(kBanner));
    // Sorted once, it stays as it is.
    run = RunProgram(arguments, dir.path());
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(kBanner, run.out);
    EXPECT_EQ(c.after, ReadFileBytes(dir.File("files.bbs")));
  }
}

// The standard CRC-32, as zip and the report give it.
std::string Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(~crc));
  return hex;
}

// How the program names a file in a directory it was given as "a".
std::string In(const std::string& directory, const std::string& name) {
  return directory + (TestingWindowsBuild() ? "\\" : "/") + name;
}

TEST(E2eUpkeep, DupesAcrossListsAndByContent) {
  ScopedTempDir dir;
  ASSERT_EQ(0, mkdir(dir.File("a").c_str(), 0755));
  ASSERT_EQ(0, mkdir(dir.File("b").c_str(), 0755));
  WriteFileBytes(dir.File("a/files.bbs"),
                 "ONE.ZIP      one\r\nTWO.ZIP      two\r\n");
  WriteFileBytes(dir.File("b/files.bbs"),
                 "Area b\r\none.zip      one again\r\nTHREE.ZIP    three\r\n"
                 "three.zip    three twice\r\n");
  WriteFileBytes(dir.File("a/ONE.ZIP"), "same bytes");
  WriteFileBytes(dir.File("a/TWO.ZIP"), "same bytes");
  WriteFileBytes(dir.File("b/ONE.ZIP"), "other byte");  // the same size
  WriteFileBytes(dir.File("b/COPY.ZIP"), "same bytes");
  WriteFileBytes(dir.File("b/THREE.ZIP"), "three");
  const std::string kNames =
      "dupe ONE.ZIP: a/files.bbs:1 b/files.bbs:2\n"
      "dupe THREE.ZIP: b/files.bbs:3 b/files.bbs:4\n";
  RunResult run =
      RunProgram({"--dupes", "a/files.bbs", "b/files.bbs"}, dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("", run.err);
  EXPECT_EQ(kBanner + kNames, run.out);

  run = RunProgram({"--dupes", "--by-content", "a/files.bbs", "b/files.bbs"},
                   dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("", run.err);
  EXPECT_EQ(kBanner + kNames + "same content: " + In("a", "ONE.ZIP") + " " +
                In("a", "TWO.ZIP") + " " + In("b", "COPY.ZIP") +
                " (10 bytes, CRC-32 " + Crc32("same bytes") + ")\n",
            run.out);

  run = RunProgram(
      {"--dupes", "--by-content", "--json", "a/files.bbs", "b/files.bbs"},
      dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_TRUE(JsonChecker(run.out).Document()) << run.out;
  const std::string slash = TestingWindowsBuild() ? "\\\\" : "/";
  EXPECT_EQ(
      "{\"lists\": [], \"dupes\": {\"names\": ["
      "{\"name\": \"ONE.ZIP\", \"entries\": [{\"list\": \"a/files.bbs\", "
      "\"line\": 1}, {\"list\": \"b/files.bbs\", \"line\": 2}]}, "
      "{\"name\": \"THREE.ZIP\", \"entries\": [{\"list\": "
      "\"b/files.bbs\", \"line\": 3}, {\"list\": \"b/files.bbs\", "
      "\"line\": 4}]}], "
      "\"same_content\": [{\"size\": 10, \"crc32\": \"" +
          Crc32("same bytes") + "\", \"files\": [\"a" + slash +
          "ONE.ZIP\", \"a" + slash + "TWO.ZIP\", \"b" + slash +
          "COPY.ZIP\"]}]}}\n",
      run.out);

  // With --check, the lists' findings come first, in one document.
  run = RunProgram({"--check", "--dupes", "--json", "a/files.bbs"}, dir.path());
  EXPECT_EQ(0, run.status);
  EXPECT_TRUE(JsonChecker(run.out).Document()) << run.out;
  EXPECT_EQ(0u, run.out.find("{\"lists\": [{\"list\": \"a/files.bbs\", "
                             "\"directory\": \"a\", \"entries\": 2, "))
      << run.out;

  // Nothing listed twice: status 0. Nothing on disk changed.
  run = RunProgram({"--dupes", "--by-content", "a/files.bbs"}, dir.path());
  EXPECT_EQ(1, run.status);  // ONE.ZIP and TWO.ZIP are one content
  run = RunProgram({"--dupes", "a/files.bbs"}, dir.path());
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(kBanner, run.out);
  EXPECT_EQ("COPY.ZIP\nONE.ZIP\nTHREE.ZIP\nfiles.bbs\n",
            ListDirectory(dir.File("b")));
  EXPECT_EQ("ONE.ZIP\nTWO.ZIP\nfiles.bbs\n", ListDirectory(dir.File("a")));
}

// Two lists of one directory: each file is compared once, and neither list
// counts as a file of the other's.
TEST(E2eUpkeep, TwoListsOfOneDirectory) {
  ScopedTempDir dir;
  WriteFileBytes(dir.File("files.bbs"), "ONE.ZIP      one\r\n");
  WriteFileBytes(dir.File("new.bbs"), "TWO.ZIP      two\r\n");
  WriteFileBytes(dir.File("ONE.ZIP"), "same bytes");
  WriteFileBytes(dir.File("TWO.ZIP"), "same bytes");
  RunResult run = RunProgram(
      {"--dupes", "--by-content", "files.bbs", "new.bbs"}, dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("", run.err);
  EXPECT_EQ(std::string(kBanner) +
                "same content: ONE.ZIP TWO.ZIP (10 bytes, "
                "CRC-32 " +
                Crc32("same bytes") + ")\n",
            run.out);

  // Neither list is a file of the other's area, nor is the other's backup.
  WriteFileBytes(dir.File("NEW.BAK"), "an old new.bbs");
  run = RunProgram({"--check", "files.bbs", "new.bbs"}, dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(std::string(kBanner) +
                "files.bbs: unlisted TWO.ZIP\n"
                "files.bbs: 1 entry, 2 files; 0 missing, 1 unlisted, 0 in "
                "other case, 0 listed twice; 0 lines are not entries\n"
                "new.bbs: unlisted ONE.ZIP\n"
                "new.bbs: 1 entry, 2 files; 0 missing, 1 unlisted, 0 in "
                "other case, 0 listed twice; 0 lines are not entries\n",
            run.out);
}

// The lists of an areas file, beside those on the command line, each with
// its own directory or the one an areas line names; --dir for one list.
TEST(E2eUpkeep, AreasFileAndDir) {
  ScopedTempDir dir;
  ASSERT_EQ(0, mkdir(dir.File("a").c_str(), 0755));
  ASSERT_EQ(0, mkdir(dir.File("lists").c_str(), 0755));
  ASSERT_EQ(0, mkdir(dir.File("b files").c_str(), 0755));
  WriteFileBytes(dir.File("a/files.bbs"), "A.ZIP        a\r\n");
  WriteFileBytes(dir.File("a/A.ZIP"), "a");
  WriteFileBytes(dir.File("lists/b.bbs"),
                 "B.ZIP        b\r\nGONE.ZIP     gone\r\n");
  WriteFileBytes(dir.File("b files/B.ZIP"), "b");
  WriteFileBytes(dir.File("areas.txt"),
                 "# the areas of the board, \"a\" first, then \"b\r\n"
                 "a/files.bbs\r\n"
                 "\r\n"
                 "; b's list is kept apart from its files\r\n"
                 "  lists/b.bbs \"b files\"\r\n");
  const std::string kA =
      "a/files.bbs: 1 entry, 1 file; 0 missing, 0 unlisted, 0 in other case, "
      "0 listed twice; 0 lines are not entries\n";
  const std::string kB =
      "lists/b.bbs:2: missing GONE.ZIP\n"
      "lists/b.bbs: 2 entries, 1 file; 1 missing, 0 unlisted, 0 in other "
      "case, 0 listed twice; 0 lines are not entries\n";
  RunResult run = RunProgram({"--check", "--areas", "areas.txt"}, dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("", run.err);
  EXPECT_EQ(kBanner + kA + kB, run.out);

  // The lists on the command line come first.
  WriteFileBytes(dir.File("c.bbs"), "");
  run = RunProgram(
      {"--check", "--areas=areas.txt", "--ignore", "*.txt", "--ignore", "?",
       "--ignore", "lists", "--ignore=b *", "c.bbs"},
      dir.path());
  EXPECT_EQ(std::string(kBanner) +
                "c.bbs: 0 entries, 0 files; 0 missing, 0 unlisted, 0 in other "
                "case, 0 listed twice; 0 lines are not entries\n" +
                kA + kB,
            run.out);

  // The areas file from standard input; a list named there (its directory
  // spelled out) and on the command line is done once, and none of its
  // names is a dupe of itself.
  RunOptions from_input;
  from_input.input = "a/files.bbs a\r\n";
  run = RunProgram({"--check", "--dupes", "--areas", "-", "a/files.bbs"},
                   dir.path(), from_input);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("", run.err);
  EXPECT_EQ(kBanner + kA, run.out);

  // --prune through the areas file writes each list that changed.
  run = RunProgram({"--prune", "--areas", "areas.txt"}, dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("B.ZIP        b\r\n", ReadFileBytes(dir.File("lists/b.bbs")));
  EXPECT_EQ("A.ZIP        a\r\n", ReadFileBytes(dir.File("a/files.bbs")));

  // --dir: the directory of one list.
  run = RunProgram({"--check", "--dir", "b files", "lists/b.bbs"}, dir.path());
  EXPECT_EQ(0, run.status);
  run = RunProgram({"--check", "lists/b.bbs"}, dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(std::string(kBanner) +
                "lists/b.bbs:1: missing B.ZIP\n"
                "lists/b.bbs: 1 entry, 0 files; 1 missing, 0 unlisted, 0 in "
                "other case, 0 listed twice; 0 lines are not entries\n",
            run.out);

  // A line of three words refuses the run before any list is read.
  WriteFileBytes(dir.File("bad.txt"), "a/files.bbs\r\nb.bbs dir more\r\n");
  run = RunProgram({"--prune", "--areas", "bad.txt"}, dir.path());
  EXPECT_EQ(2, run.status);
  EXPECT_EQ(
      "fbrenew: usage: bad.txt:2: a line holds a list and, at most, its "
      "directory\n",
      run.err);
  run = RunProgram({"--check", "--areas", "missing.txt"}, dir.path());
  EXPECT_EQ(2, run.status);
  EXPECT_EQ("fbrenew: missing.txt: No such file or directory\n", run.err);
}

// -n shows the change as a diff and writes nothing; -b keeps the list as
// it was; -q leaves standard output empty.
TEST(E2eUpkeep, DryRunBackupAndQuiet) {
  ScopedTempDir dir;
  MakeArea(dir);
  const std::string files = ListDirectory(dir.path());
  RunResult run = RunProgram({"-n", "-b", "--prune", "--fix-case", "files.bbs"},
                             dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("", run.err);
  EXPECT_EQ(std::string(kBanner) +
                "--- files.bbs\n"
                "+++ files.bbs\n"
                "@@ -1,8 +1,6 @@\n"
                " The Renegade BBS Batch Download File Listing\r\n"
                " \r\n"
                "-game.zip     An old game\r\n"
                "+GAME.ZIP     An old game\r\n"
                "                                | with a second line\r\n"
                "-GONE.ZIP     Gone for good\r\n"
                "-                               | its second line\r\n"
                " RG0930F .ZIP A spread name\r\n"
                "-README.TXT   Read me first\r\n"
                "+readme.txt   Read me first\r\n",
            run.out);
  EXPECT_EQ(kAreaList, ReadFileBytes(dir.File("files.bbs")));
  EXPECT_EQ(files, ListDirectory(dir.path()));

  // Nothing to change: no diff, status 0.
  run =
      RunProgram({"-n", "--add-new", "--ignore", "*", "files.bbs"}, dir.path());
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(kBanner, run.out);

  run = RunProgram({"-q", "-b", "--prune", "files.bbs"}, dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("", run.out);
  EXPECT_EQ("", run.err);
  EXPECT_EQ(kAreaList, ReadFileBytes(dir.File("files.bak")));
  EXPECT_EQ(
      "The Renegade BBS Batch Download File Listing\r\n"
      "\r\n"
      "game.zip     An old game\r\n"
      "                               | with a second line\r\n"
      "RG0930F .ZIP A spread name\r\n"
      "README.TXT   Read me first\r\n",
      ReadFileBytes(dir.File("files.bbs")));
  // The backup is no unlisted file.
  run = RunProgram({"--check", "files.bbs"}, dir.path());
  EXPECT_EQ(std::string::npos, run.out.find("files.bak")) << run.out;
}

// A list whose descriptions run on in indented lines: with -i they are the
// entry's own and go with it.
TEST(E2eUpkeep, IndentedListPrunesAndSortsWholeEntries) {
  const char kList[] =
      "2all.zip  12/15/2010 06:34 PM  11258 Bytes\r\n"
      "          All-in-one tool\r\n"
      "          \r\n"
      "          for all archivers\r\n"
      "1gone.zip  12/16/2010 08:17 PM  6005 Bytes\r\n"
      "          Gone\r\n"
      "0last.zip  12/17/2010 09:00 PM  10 Bytes\r\n"
      "          The last one\r\n";
  ScopedTempDir dir;
  WriteFileBytes(dir.File("files.bbs"), kList);
  WriteFileBytes(dir.File("2all.zip"), "2");
  WriteFileBytes(dir.File("0last.zip"), "0");
  RunResult run =
      RunProgram({"-n", "--prune", "--sort", "files.bbs"}, dir.path());
  EXPECT_EQ(1, run.status);
  // Without -i the indented lines are no one's: they stay where they are,
  // and a warning says so, as a remove's does.
  EXPECT_EQ(
      "fbrenew: files.bbs: 1 indented line below 1gone.zip kept in the list "
      "(-i takes them along)\n",
      run.err);
  EXPECT_NE(std::string::npos, run.out.find("-1gone.zip  12/16/2010"));
  EXPECT_EQ(std::string::npos, run.out.find("-          Gone\r\n")) << run.out;

  run = RunProgram({"-i", "--prune", "--sort", "files.bbs"}, dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("", run.err);
  EXPECT_EQ(
      "0last.zip  12/17/2010 09:00 PM  10 Bytes\r\n"
      "          The last one\r\n"
      "2all.zip  12/15/2010 06:34 PM  11258 Bytes\r\n"
      "          All-in-one tool\r\n"
      "          \r\n"
      "          for all archivers\r\n",
      ReadFileBytes(dir.File("files.bbs")));

  // The lines left behind are said once for the list.
  ASSERT_EQ(0, std::remove(dir.File("2all.zip").c_str()));
  ASSERT_EQ(0, std::remove(dir.File("0last.zip").c_str()));
  run = RunProgram({"-n", "--prune", "files.bbs"}, dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(
      "fbrenew: files.bbs: 4 indented lines below 2 removed entries kept in "
      "the list (-i takes them along)\n",
      run.err);
}

// -C: the list's names in its own code page match the directory's UTF-8
// names.
TEST(E2eUpkeep, ACodePageListMatchesUtf8Names) {
  ScopedTempDir dir;
  // "café.zip" on disk. Under wine, Unix names are read in the test
  // locale's code page, 1252.
  WriteFileBytes(
      dir.File(TestingWindowsBuild() ? "caf\xE9.zip" : "caf\xC3\xA9.zip"),
      "cafe");
  WriteFileBytes(dir.File("files.bbs"), "CAF\x82.ZIP     Caf\x82 music\r\n");
  RunResult run =
      RunProgram({"-C", "cp437", "--check", "files.bbs"}, dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("", run.err);
  EXPECT_EQ(std::string(kBanner) +
                "files.bbs:1: case CAF\xC3\xA9.ZIP\n"
                "files.bbs: 1 entry, 1 file; 0 missing, 0 unlisted, 1 in "
                "other case, 0 listed twice; 0 lines are not entries\n",
            run.out);
  run =
      RunProgram({"-C", "cp437", "--json", "--check", "files.bbs"}, dir.path());
  EXPECT_NE(std::string::npos,
            run.out.find("\"case\": [{\"name\": \"CAF\xC3\xA9.ZIP\", \"file\": "
                         "\"caf\xC3\xA9.zip\", \"line\": 1}]"))
      << run.out;
  run = RunProgram({"-C", "cp437", "--fix-case", "files.bbs"}, dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("caf\x82.zip     Caf\x82 music\r\n",
            ReadFileBytes(dir.File("files.bbs")));
  run = RunProgram({"-C", "cp437", "--check", "files.bbs"}, dir.path());
  EXPECT_EQ(0, run.status);

  // A new file's name is written in the list's code page.
  WriteFileBytes(dir.File(TestingWindowsBuild() ? "\xE9t\xE9.zip"
                                                : "\xC3\xA9t\xC3\xA9.zip"),
                 "summer");
  run = RunProgram({"-C", "cp437", "--add-new", "files.bbs"}, dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("", run.err);
  EXPECT_EQ("caf\x82.zip     Caf\x82 music\r\n\x82t\x82.zip     \r\n",
            ReadFileBytes(dir.File("files.bbs")));
  run = RunProgram({"-C", "cp437", "--check", "files.bbs"}, dir.path());
  EXPECT_EQ(0, run.status) << run.out;

  // A default description is typed text, brought into the list's code page
  // as an edit's words are. ("Café €": under wine, typed in 1252.)
  WriteFileBytes(dir.File("tea.txt"), "tea");
  run = RunProgram({"-C", "cp437", "--add-new", "--default-description",
                    TestingWindowsBuild() ? "Caf\xE9 \x80"
                                          : "Caf\xC3\xA9 \xE2\x82\xAC",
                    "files.bbs"},
                   dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(
      "fbrenew: --default-description: 1 character not in cp437 written as "
      "'?'\n",
      run.err);
  EXPECT_EQ(
      "caf\x82.zip     Caf\x82 music\r\n\x82t\x82.zip     \r\n"
      "tea.txt      Caf\x82 ?\r\n",
      ReadFileBytes(dir.File("files.bbs")));
}

TEST(E2eUpkeep, ListsAndDirectoriesThatCannotBeRead) {
  ScopedTempDir dir;
  WriteFileBytes(dir.File("files.bbs"), "A.ZIP        a\r\n");
  WriteFileBytes(dir.File("A.ZIP"), "a");
  ASSERT_EQ(0, mkdir(dir.File("list.bbs").c_str(), 0755));
  RunResult run =
      RunProgram({"--check", "--dir", "nowhere", "files.bbs"}, dir.path());
  EXPECT_EQ(2, run.status);
  EXPECT_EQ(kBanner, run.out);
  EXPECT_EQ("fbrenew: nowhere: No such file or directory\n", run.err);

  // The other lists are still surveyed; the status says one was not.
  run = RunProgram({"--check", "list.bbs", "files.bbs"}, dir.path());
  EXPECT_EQ(2, run.status);
  EXPECT_EQ(0u, run.err.find("fbrenew: list.bbs: ")) << run.err;
  EXPECT_EQ(
      std::string(kBanner) +
          "files.bbs: 1 entry, 1 file; 0 missing, 0 unlisted, 0 in other "
          "case, 0 listed twice; 0 lines are not entries\n",
      run.out);
  run = RunProgram({"--prune", "--dir", "nowhere", "files.bbs"}, dir.path());
  EXPECT_EQ(2, run.status);
  EXPECT_EQ("A.ZIP        a\r\n", ReadFileBytes(dir.File("files.bbs")));

  // A list that is not there is a wrong name, not an empty area: only
  // --add-new starts one.
  for (const char* what : {"--check", "--prune", "--fix-case", "--sort",
                           "--dupes"}) {
    SCOPED_TRACE(what);
    run = RunProgram({what, "new.bbs"}, dir.path());
    EXPECT_EQ(2, run.status);
    EXPECT_EQ(kBanner, run.out);
    EXPECT_EQ("fbrenew: new.bbs: no such list (--add-new starts one)\n",
              run.err);
    EXPECT_FALSE(FileExists(dir.File("new.bbs")));
  }
  run = RunProgram({"--add-new", "--ignore", "*.bbs", "new.bbs"}, dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("A.ZIP       \r\n", ReadFileBytes(dir.File("new.bbs")));
}

// A damaged archive is no reason to stop: its entry has no description.
TEST(E2eUpkeep, AddNewWarnsOfADamagedArchive) {
  ScopedTempDir dir;
  MakeZip(dir.File("GOOD.ZIP"), {{"FILE_ID.DIZ", "Good\r\n"}});
  // Cut inside the FILE_ID.DIZ's data, the first member's: after its local
  // header of 30 bytes, its name and its extra field.
  std::string bad = ReadFileBytes(dir.File("GOOD.ZIP"));
  ASSERT_EQ(30u, bad.find("FILE_ID.DIZ"));
  std::size_t extra = static_cast<unsigned char>(bad[28]) |
                      static_cast<unsigned char>(bad[29]) << 8;
  bad.resize(30 + 11 + extra + 3);
  WriteFileBytes(dir.File("BAD.ZIP"), bad);
  RunResult run = RunProgram(
      {"--add-new", "--default-description", "?", "files.bbs"}, dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(0u, run.err.find("fbrenew: BAD.ZIP: damaged archive: ")) << run.err;
  EXPECT_EQ("BAD.ZIP      ?\r\nGOOD.ZIP     Good\r\n",
            ReadFileBytes(dir.File("files.bbs")));
}

// --add-new takes a FILE_ID.DIZ as --diz does: cleaned in its own
// character set, then brought into the list's, so that a line is cut
// between characters and a C1 control goes before it could become '?'.
TEST(E2eUpkeep, AddNewReadsADizAsDizDoes) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string diz;
    std::string description;  // the entry's text in the list
    std::string err;          // of --add-new, after "fbrenew: "
  };
  // What room the entry line leaves after "NEW.ZIP", its blanks and an
  // "x": 187 CP437 box lines, in UTF-8.
  std::string box;
  for (int i = 0; i < 201 - 14; ++i) box += "\xE2\x94\x80";
  const Case cases[] = {
      {"a CP437 line cut at 201 characters, not bytes",
       {"-C", "utf-8"},
       "x" + std::string(210, '\xC4') + "\r\n",
       "x" + box,
       "files.bbs: description cut: the entry line is full at 201 "
       "characters\n"},
      {"a C1 control sequence of UTF-8 text removed",
       {"-C", "cp437", "--diz-charset", "utf-8"},
       "Game \xC2\x9B" "2Jover\r\n",
       "Game over",
       ""},
      {"a character the list's code page lacks",
       {"-C", "cp866", "--diz-charset", "cp437"},
       "Stra\xE1" "e\r\n",
       "Stra?e",
       "NEW.ZIP: 1 character not in cp866 written as '?'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    MakeZip(dir.File("NEW.ZIP"), {{"FILE_ID.DIZ", c.diz}});
    std::vector<std::string> add_new = c.options;
    add_new.insert(add_new.end(), {"--add-new", "files.bbs"});
    RunResult run = RunProgram(add_new, dir.path());
    EXPECT_EQ(1, run.status) << run.err;
    EXPECT_EQ(c.err.empty() ? "" : "fbrenew: " + c.err, run.err);
    const std::string listed = ReadFileBytes(dir.File("files.bbs"));
    EXPECT_EQ("NEW.ZIP      " + c.description + "\r\n", listed);

    std::vector<std::string> diz = c.options;
    diz.insert(diz.end(), {"--diz", "NEW.ZIP", "typed.bbs", "/", "NEW.ZIP"});
    run = RunProgram(diz, dir.path());
    EXPECT_EQ(1, run.status) << run.err;
    EXPECT_EQ(listed, ReadFileBytes(dir.File("typed.bbs")));
  }
}

// A list that cannot take every new entry takes none: the run is refused
// and the list stays as it was. Pruned first, there is room.
TEST(E2eUpkeep, AFullListTakesNoNewEntry) {
  ScopedTempDir dir;
  std::string list = "GONE.ZIP gone\r\n";
  for (int i = 1; i < 16379; ++i)
    list += "| line " + std::to_string(i) + "\r\n";
  WriteFileBytes(dir.File("files.bbs"), list);
  WriteFileBytes(dir.File("NEW1.ZIP"), "1");
  WriteFileBytes(dir.File("NEW2.ZIP"), "2");
  RunResult run = RunProgram({"--add-new", "files.bbs"}, dir.path());
  EXPECT_EQ(2, run.status);
  EXPECT_EQ(
      "fbrenew: files.bbs: the list is full (16380 lines); the entry was not "
      "added\n",
      run.err);
  EXPECT_EQ(list, ReadFileBytes(dir.File("files.bbs")));
  run = RunProgram({"--prune", "--add-new", "files.bbs"}, dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("", run.err);
  EXPECT_EQ("NEW1.ZIP    \r\nNEW2.ZIP    \r\n",
            ReadFileBytes(dir.File("files.bbs")));
}

// A command line the upkeep cannot act on: status 2, the usage line, one
// line saying why, and nothing read or written.
TEST(E2eUpkeep, UsageErrors) {
  const std::string kWhat =
      "name what to do (--check, --prune, --fix-case, --add-new, --sort, "
      "--dupes)\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
    bool banner = true;  // not when --json asked for a document alone
  };
  const Case cases[] = {
      {{"--check", "--sort-by", "name", "files.bbs"},
       "--sort-by and --reverse go with --sort\n"},
      {{"--prune", "--reverse", "files.bbs"},
       "--sort-by and --reverse go with --sort\n"},
      {{"--sort", "--sort-by", "time", "files.bbs"},
       "--sort-by needs name, ext, date or size, not 'time'\n"},
      {{"-f", "cmds.txt", "--check", "files.bbs"},
       "-f is for an edit, not for whole-list upkeep\n"},
      {{"--diz", "A.ZIP", "--add-new", "files.bbs"},
       "--diz is for an edit, not for whole-list upkeep\n"},
      {{"-k", "--prune", "files.bbs"},
       "-k is for an edit, not for whole-list upkeep\n"},
      {{"--check", "--dir", ".", "files.bbs", "other.bbs"},
       "--dir names the directory of one list only\n"},
      {{"--add-new", "--place", "/x", "files.bbs"},
       "--place needs where an add puts an entry (/, /3, /S, /S3, /-1), not "
       "'/x'\n"},
      {{"--add-new", "--place", "3", "files.bbs"},
       "--place needs where an add puts an entry (/, /3, /S, /S3, /-1), not "
       "'3'\n"},
      {{"--check", "--place", "/S", "files.bbs"},
       "--place goes with --add-new\n"},
      {{"--prune", "--add-dirs", "files.bbs"},
       "--add-dirs goes with --add-new\n"},
      {{"--check", "--by-content", "files.bbs"},
       "--by-content goes with --dupes\n"},
      {{"--prune", "--json", "files.bbs"},
       "--json goes with --check or --dupes\n",
       false},
      {{"--check", "--json", "-v", "files.bbs"},
       "--json writes one JSON document: not with -v's lines\n",
       false},
      {{"-n", "--check", "--prune", "--json", "files.bbs"},
       "--json writes one JSON document: not with -n's diff\n",
       false},
      {{"--check", "files.bbs", "-v"},
       "'-v' is an option: options go before the lists\n"},
      {{"--check"}, "no list file is named\n"},
      {{"--check", "-C", "cp999", "files.bbs"},
       "unknown character set 'cp999'\n"},
      {{"--add-new", "--diz-charset", "cp999", "files.bbs"},
       "unknown character set 'cp999'\n"},
      {{"--check", "--diz-charset", "cp866", "files.bbs"},
       "--diz-charset goes with --add-new\n"},
      // The options of the upkeep on an edit, which would leave them unread.
      {{"--sort-by", "size", "files.bbs", "/", "NEW.ZIP", "new"},
       "--sort-by is for whole-list upkeep: " + kWhat},
      {{"--dir", "area", "files.bbs", "A.ZIP"},
       "--dir is for whole-list upkeep: " + kWhat},
      {{"--areas", "areas.txt"}, "--areas is for whole-list upkeep: " + kWhat},
      {{"--json", "files.bbs", "A.ZIP"},
       "--json is for whole-list upkeep: " + kWhat},
      {{"--place", "/S", "files.bbs", "/", "NEW.ZIP"},
       "--place is for whole-list upkeep: " + kWhat},
  };
  ScopedTempDir dir;
  WriteFileBytes(dir.File("files.bbs"),
                 "A.ZIP        a\r\nGONE.ZIP     gone\r\n");
  WriteFileBytes(dir.File("A.ZIP"), "a");
  WriteFileBytes(dir.File("cmds.txt"), "A.ZIP\n");
  WriteFileBytes(dir.File("areas.txt"), "files.bbs\n");
  const std::string files = ListDirectory(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
    RunResult run = RunProgram(c.arguments, dir.path());
    EXPECT_EQ(2, run.status);
    EXPECT_EQ("fbrenew: usage: " + c.err, run.err);
    EXPECT_EQ(c.banner ? std::string(kBanner) + kUsage : std::string(kUsage),
              run.out);
    EXPECT_EQ("A.ZIP        a\r\nGONE.ZIP     gone\r\n",
              ReadFileBytes(dir.File("files.bbs")));
    EXPECT_EQ(files, ListDirectory(dir.path()));
  }
}

// A line that begins with '-' is a separator, one with '|' a continuation
// line: the entry of such a name stands in quotes, and is found again.
TEST(E2eUpkeep, AddNewQuotesANameThatWouldBeNoEntry) {
  ScopedTempDir dir;
  WriteFileBytes(dir.File("files.bbs"),
                 "A.ZIP        a\r\n\r\nB.ZIP        b\r\n");
  for (const char* name : {"A.ZIP", "B.ZIP", "-README.TXT", "- NEWS.TXT"}) {
    WriteFileBytes(dir.File(name), name);
  }
  if (!TestingWindowsBuild()) WriteFileBytes(dir.File("|BAR.ZIP"), "bar");
  RunResult run = RunProgram({"--add-new", "--place", "/1",
                              "--default-description", "new", "files.bbs"},
                             dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("", run.err);
  EXPECT_EQ(std::string("A.ZIP        a\r\n"
                        "\"- NEWS.TXT\" new\r\n"
                        "\"-README.TXT\" new\r\n") +
                (TestingWindowsBuild() ? "" : "\"|BAR.ZIP\"   new\r\n") +
                "\r\nB.ZIP        b\r\n",
            ReadFileBytes(dir.File("files.bbs")));
  run = RunProgram({"--check", "files.bbs"}, dir.path());
  EXPECT_EQ(0, run.status) << run.out;
}

// An uploader may name a file with a line break or an escape in it: such a
// name is not added (it cannot stand on a line of the list), the others
// are, and a report shows the control bytes as '?', so that a name cannot
// forge a line of it.
TEST(E2eUpkeep, ANameWithALineBreakIsNotAddedNorShownRaw) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "no such names on Windows";
  ScopedTempDir dir;
  WriteFileBytes(dir.File("files.bbs"), "A.ZIP        a\r\n");
  WriteFileBytes(dir.File("A.ZIP"), "a");
  WriteFileBytes(dir.File("B.ZIP"), "b");
  WriteFileBytes(dir.File("X.ZIP\nfiles.bbs: 0 missing"), "x");
  WriteFileBytes(dir.File("\x1b[2JY.ZIP"), "y");
  RunResult run = RunProgram({"--check", "files.bbs"}, dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(std::string(kBanner) +
                "files.bbs: unlisted ?[2JY.ZIP\n"
                "files.bbs: unlisted B.ZIP\n"
                "files.bbs: unlisted X.ZIP?files.bbs: 0 missing\n"
                "files.bbs: 1 entry, 4 files; 0 missing, 3 unlisted, 0 in "
                "other case, 0 listed twice; 0 lines are not entries\n",
            run.out);
  run = RunProgram(
      {"-v", "--add-new", "--default-description", "new", "files.bbs"},
      dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(
      "fbrenew: files.bbs: the name X.ZIP?files.bbs: 0 missing holds a CR, LF "
      "or Ctrl-Z byte: not added\n",
      run.err);
  EXPECT_EQ("A.ZIP        a\r\n\x1b[2JY.ZIP    new\r\nB.ZIP        new\r\n",
            ReadFileBytes(dir.File("files.bbs")));
  // What was done names it as the reports do, also when it is gone again.
  EXPECT_EQ(std::string(kBanner) +
                "fbrenew: files.bbs: added ?[2JY.ZIP at line 2\n"
                "fbrenew: files.bbs: added B.ZIP at line 3\n",
            run.out);
  ASSERT_EQ(0, std::remove(dir.File("\x1b[2JY.ZIP").c_str()));
  run = RunProgram({"-v", "--prune", "files.bbs"}, dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(std::string(kBanner) +
                "fbrenew: files.bbs: removed ?[2JY.ZIP: the file is not "
                "there\n",
            run.out);
}

}  // namespace
}  // namespace fbrenew
