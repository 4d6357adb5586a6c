// A list held against the names of its directory: which lines are files'
// entries, and each kind of disagreement.
#include "upkeep/list_survey.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "upkeep/test_list.h"

namespace fbrenew {
namespace {

// Everything a survey found, one item per finding, lines counted from 0:
// "missing NAME@3", "case NAME@3=FILE", "duplicate NAME@1,4", "not @0: TEXT",
// "unlisted NAME".
std::vector<std::string> Findings(const Survey& survey) {
  std::vector<std::string> found;
  // Every finding holds an index into survey.lines, not a line number; this looks the line up, and
  // its .line is the 0-based place in the list.
  auto line = [&](int index) -> const SurveyedLine& {
    return survey.lines[static_cast<std::size_t>(index)];
  };
  for (int index : survey.missing) {
    found.push_back("missing " + line(index).name + "@" +
                    std::to_string(line(index).line));
  }
  // An other-case line carries in `file` an index into survey.files, and that file's name, its
  // spelling on disk, follows the '='.
  for (int index : survey.other_case) {
    found.push_back(
        "case " + line(index).name + "@" + std::to_string(line(index).line) +
        "=" + survey.files[static_cast<std::size_t>(line(index).file)].name);
  }
  // A duplicate group is shown by the name of its first member, then each member's line in the
  // group's order, as in duplicate GAME.ZIP@2,9.
  for (const std::vector<int>& group : survey.duplicates) {
    std::string text = "duplicate " + line(group.front()).name + "@";
    for (std::size_t i = 0; i < group.size(); ++i) {
      text += (i > 0 ? "," : "") + std::to_string(line(group[i]).line);
    }
    found.push_back(text);
  }
  for (int index : survey.not_entries) {
    found.push_back("not @" + std::to_string(line(index).line) + ": " +
                    line(index).text);
  }
  // Unlisted findings index survey.files rather than lines, since such a file has no line of its
  // own.
  for (int file : survey.unlisted) {
    found.push_back("unlisted " +
                    survey.files[static_cast<std::size_t>(file)].name);
  }
  // The kinds always come in this order (missing, case, duplicate, not, unlisted), so each test's
  // expected vector must follow it.
  return found;
}

// Builds an in-memory list from `lines` and a directory from `names` with the test helpers, then
// surveys it, with default options unless the caller passes some.
Survey Take(const std::vector<std::string>& lines,
            const std::vector<std::string>& names,
            const SurveyOptions& options = SurveyOptions()) {
  TestList list(lines);
  return SurveyList(list.list(), Files(names), options);
}

TEST(SurveyList, WhichTextLinesAreFilesEntries) {
  struct Case {
    const char* line;
    std::vector<std::string> files;
    bool file_entry;
    const char* name;  // as the survey reads it
  };
  // The cases show the entry rules: a name with an inner dot is an entry; a name without one is an
  // entry only if quoted, found in the directory, or followed by two blanks or a tab; one blank
  // makes it a sentence; a dot at either end is no extension; "RG0930F .ZIP" reads as one name; a
  // leading tab leaves no name at all.
  const Case cases[] = {
      {"The Renegade BBS Batch Download File Listing", {}, false, "The"},
      {"GAME.ZIP A game", {}, true, "GAME.ZIP"},
      {"GAME.ZIP", {}, true, "GAME.ZIP"},
      {"README A file without an extension", {}, false, "README"},
      {"README A file without an extension", {"README"}, true, "README"},
      {"readme in another case", {"README"}, true, "readme"},
      {"SUBDIR the files of a subdirectory", {"subdir/"}, true, "SUBDIR"},
      {"\"My File\" quoted, no extension", {}, true, "My File"},
      {"\"My File.zip\" quoted", {}, true, "My File.zip"},
      {"RG0930F .ZIP the spread 8.3 form", {}, true, "RG0930F.ZIP"},
      {"NOEXT  a name column of two blanks", {}, true, "NOEXT"},
      {"NOEXT\tand a tab", {}, true, "NOEXT"},
      {"NOEXT one blank is a sentence", {}, false, "NOEXT"},
      {"Welcome!", {}, false, "Welcome!"},
      {"README. a dot at the end is no extension", {}, false, "README."},
      {".profile a dot at the start is none either", {}, false, ".profile"},
      {"v1.2 has a dot inside", {}, true, "v1.2"},
      // A tab first: a text line, but with no name at all.
      {"\tIndented by a tab", {}, false, ""},
      {"\t\tNAME.ZIP behind tabs", {}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The blank, separator, indented and bar lines after the first are never of the entry kind,
    // and none of them ends up in not_entries either.
    Survey survey =
        Take({c.line, "", "----------", "   indented", "| bar"}, c.files);
    // Only the first line is of the entry kind.
    ASSERT_EQ(1u, survey.lines.size());
    EXPECT_EQ(c.file_entry, survey.lines[0].file_entry);
    EXPECT_EQ(c.name, survey.lines[0].name);
    EXPECT_EQ(c.file_entry ? 1 : 0, survey.file_entries());
    // A line that is no file's entry is never missing.
    EXPECT_EQ(c.file_entry && c.files.empty() ? 1u : 0u, survey.missing.size());
    EXPECT_EQ(c.file_entry ? 0u : 1u, survey.not_entries.size());
  }
}

TEST(SurveyList, EachKindOfFinding) {
  const std::vector<std::string> lines = {
      "The Renegade BBS Batch Download File Listing",  // 0
      "",                                              // 1
      "GAME.ZIP     A game",                           // 2
      "             | with a second line",             // 3
      "util.zip     Util in other case",               // 4
      "GONE.ZIP     Gone",                             // 5
      "RG0930F .ZIP spread, its file in other case",   // 6
      "\"my file.zip\" quoted",                        // 7
      "DOCS         the docs subdirectory",            // 8
      "game.zip     again, in other case",             // 9
      "GONE.ZIP     gone twice",                       // 10
  };
  // A trailing slash makes a subdirectory, which findings show without the slash, as in "case
  // DOCS@8=docs" and "unlisted newdir".
  const std::vector<std::string> files = {
      "GAME.ZIP", "UTIL.ZIP", "rg0930f.zip", "My File.zip",
      "docs/",    "NEW.ZIP",  "newdir/",     "a b.txt"};
  Survey survey = Take(lines, files);
  // Missing and case findings follow the list's order, while unlisted files come in name order
  // without regard to case: "a b.txt", then "NEW.ZIP", then "newdir".
  EXPECT_EQ((std::vector<std::string>{
                "missing GONE.ZIP@5", "missing GONE.ZIP@10",
                "case util.zip@4=UTIL.ZIP", "case RG0930F.ZIP@6=rg0930f.zip",
                "case my file.zip@7=My File.zip", "case DOCS@8=docs",
                "case game.zip@9=GAME.ZIP", "duplicate GAME.ZIP@2,9",
                "duplicate GONE.ZIP@5,10",
                "not @0: The Renegade BBS Batch Download File Listing",
                "unlisted a b.txt", "unlisted NEW.ZIP", "unlisted newdir"}),
            Findings(survey));
  EXPECT_EQ(8, survey.file_entries());
  // All eight files count, because no SurveyOptions exclude any.
  EXPECT_EQ(8, survey.counted_files());
  EXPECT_FALSE(survey.Clean());
}

TEST(SurveyList, NamesMatchWithoutRegardToAsciiCaseOnly) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> files;
    std::vector<std::string> findings;
  };
  const Case cases[] = {
      {"the same name", {"GAME.ZIP x"}, {"GAME.ZIP"}, {}},
      {"other case",
       {"Game.Zip x"},
       {"GAME.ZIP"},
       {"case Game.Zip@0=GAME.ZIP"}},
      // Two files that differ in case only (a POSIX directory): the entry of
      // the very name is in no other case, and names them both.
      {"the very name among two", {"game.zip x"}, {"GAME.ZIP", "game.zip"}, {}},
      {"the very name last of three",
       {"Game.Zip x", "GAME.ZIP y"},
       {"game.zip", "GAME.ZIP", "Game.Zip"},
       {"duplicate Game.Zip@0,1"}},
      {"other case among two",
       {"Game.zip x"},
       {"GAME.ZIP", "game.zip"},
       {"case Game.zip@0=GAME.ZIP"}},
      // 'É' and 'é' are not folded: that is another name.
      {"no folding beyond ASCII",
       {"CAF\xC3\x89.ZIP x"},
       {"CAF\xC3\xA9.ZIP"},
       {"missing CAF\xC3\x89.ZIP@0", "unlisted CAF\xC3\xA9.ZIP"}},
      {"the characters after 'Z' and before 'a' are not letters",
       {"A_B.ZIP x"},
       {"A\x7F"
        "B.ZIP"},
       {"missing A_B.ZIP@0",
        "unlisted A\x7F"
        "B.ZIP"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Survey survey = Take(c.lines, c.files);
    EXPECT_EQ(c.findings, Findings(survey));
    // None of these lines is a non-entry, so Clean is expected to be true exactly when there are
    // no findings.
    EXPECT_EQ(c.findings.empty(), survey.Clean());
  }
}

TEST(SurveyList, NamesThatAreNeverUnlisted) {
  SurveyOptions options;
  options.list_names = {"files.bbs"};
  options.ignore = {"*.txt", "[0-9]*"};
  const std::vector<std::string> files = {
      "FILES.BBS",  // the list, in another case than its path's
      "files.bak",  ".hidden",      ".files.bbs.fbrenew-000000",
      "README.TXT", "2026.log",     "KEEP.ZIP",
      "other.bbs",  "files.bak.zip"};
  Survey survey = Take({"KEEP.ZIP kept"}, files, options);
  EXPECT_EQ((std::vector<std::string>{"unlisted files.bak.zip",
                                      "unlisted other.bbs"}),
            Findings(survey));
  // Six of the nine files are left out of the count: the list named in list_names (matched in any
  // case), its .bak, both dot names, and the two names matching an --ignore pattern. other.bbs and
  // files.bak.zip are neither the list nor its backup, so they count.
  EXPECT_EQ(3, survey.counted_files());
  // counted runs parallel to the files in the order given, so only the last three entries are
  // true.
  EXPECT_EQ((std::vector<bool>{false, false, false, false, false, false, true,
                               true, true}),
            survey.counted);

  // An entry of the list itself, of its backup or of a dot name is matched
  // as any other: the file is there.
  survey = Take({"files.bbs this list", "FILES.BAK its backup",
                 ".hidden a dot name", "README.TXT ignored, but listed"},
                files, options);
  // Files left out of the count still match entries: README.TXT and .hidden give no finding.
  // KEEP.ZIP, no longer listed, becomes unlisted.
  EXPECT_EQ(
      (std::vector<std::string>{
          "case files.bbs@0=FILES.BBS", "case FILES.BAK@1=files.bak",
          "unlisted files.bak.zip", "unlisted KEEP.ZIP", "unlisted other.bbs"}),
      Findings(survey));
}

TEST(SurveyList, AListWithNothingToSay) {
  Survey survey = Take({"Area 3: Utilities", "", "A.ZIP a", "| more", "B.ZIP b",
                        "-----", "C.ZIP c"},
                       {"A.ZIP", "B.ZIP", "C.ZIP"});
  // The title is still reported as not an entry, although Clean stays true.
  EXPECT_EQ(std::vector<std::string>{"not @0: Area 3: Utilities"},
            Findings(survey));
  // A title is the list's layout, not a disagreement.
  EXPECT_TRUE(survey.Clean());
  // Only the three named lines are entries; the bar, blank and dashed lines are not.
  EXPECT_EQ(3, survey.file_entries());
}

}  // namespace
}  // namespace fbrenew
