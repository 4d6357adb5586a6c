// The changes that make a list agree with its directory, on lists in
// memory: removing the entries of files that are gone, writing names in
// their files' case, sorting the entries of each group.
#include "upkeep/list_upkeep.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "upkeep/test_list.h"

namespace fbrenew {
namespace {

using Lines = std::vector<std::string>;

TEST(PruneMissing, RemovesFilesEntriesWithTheirLinesAndNothingElse) {
  struct Case {
    const char* name;
    Lines before;
    EntryLines rule;
    Lines after;
    Lines removed;  // names, "+N" for N indented lines left behind
  };
  // With kBars, an entry takes only the following lines that start with a bar, optionally after
  // blanks; indented lines stay and are counted in indented_kept. With kIndented, the indented
  // lines go too, including lines of blanks only, but an empty line ends the entry: in that case
  // "" and B.ZIP remain.
  const Case cases[] = {
      {"an entry with its bar lines",
       {"A.ZIP a", "GONE.ZIP gone", "  | more", "|and more", "B.ZIP b"},
       EntryLines::kBars,
       {"A.ZIP a", "B.ZIP b"},
       {"GONE.ZIP"}},
      {"without -i, indented lines stay, and are counted",
       {"GONE.ZIP gone", "   indented description", "   more", "B.ZIP b"},
       EntryLines::kBars,
       {"   indented description", "   more", "B.ZIP b"},
       {"GONE.ZIP +2"}},
      {"each entry counts only its own indented lines",
       {"GONE1.ZIP g", "   one", "GONE2.ZIP g", "   two", "   two more",
        "B.ZIP b"},
       EntryLines::kBars,
       {"   one", "   two", "   two more", "B.ZIP b"},
       {"GONE1.ZIP +1", "GONE2.ZIP +2"}},
      {"with -i, they go, blank lines inside the description too",
       {"GONE.ZIP gone", "   indented", "   ", "   more", "", "B.ZIP b"},
       EntryLines::kIndented,
       {"", "B.ZIP b"},
       {"GONE.ZIP"}},
      {"titles, headers and comments are never removed",
       {"The Renegade BBS Batch Download File Listing", "| a bar line",
        "Welcome!", "\tA comment behind a tab", "B.ZIP b"},
       EntryLines::kBars,
       {"The Renegade BBS Batch Download File Listing", "| a bar line",
        "Welcome!", "\tA comment behind a tab", "B.ZIP b"},
       {}},
      {"quoted and spread names, and blank lines and separators around them",
       {"\"Gone File.zip\" gone", "", "RG0930F .ZIP spread", "| more", "-----",
        "NOEXT  gone too", "B.ZIP b"},
       EntryLines::kBars,
       {"", "-----", "B.ZIP b"},
       {"Gone File.zip", "RG0930F.ZIP", "NOEXT"}},
      {"an entry listed twice goes twice; the last line of the list too",
       {"GONE.ZIP once", "B.ZIP b", "gone.zip twice", "| more"},
       EntryLines::kBars,
       {"B.ZIP b"},
       {"GONE.ZIP", "gone.zip"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestList list(c.before);
    // The directory holds only A.ZIP and B.ZIP, so every other entry in these lists is missing.
    Survey survey =
        SurveyList(list.list(), Files({"A.ZIP", "B.ZIP"}), SurveyOptions());
    Lines removed;
    // One PrunedEntry comes back for each removed entry, in the list's order; a name listed twice,
    // as GONE.ZIP and gone.zip, gives two.
    for (const PrunedEntry& entry : PruneMissing(list.list(), survey, c.rule)) {
      removed.push_back(entry.name + (entry.indented_kept > 0
                                          ? " +" + std::to_string(
                                                       entry.indented_kept)
                                          : ""));
    }
    // PruneMissing edits the list in place, and Lines() reads back its text afterwards.
    EXPECT_EQ(c.after, list.Lines());
    EXPECT_EQ(c.removed, removed);
  }
}

TEST(FixCase, WritesTheFilesCaseAndMovesNothing) {
  struct Case {
    const char* before;
    const char* after;
  };
  // Only the letters of a name change; blanks and the dot of a spread name stay put ("ab      .c"
  // becomes "Ab      .C"). A subdirectory takes its directory's case, and entries whose files are
  // absent are left alone.
  const Case cases[] = {
      {"game.zip     A game", "GAME.ZIP     A game"},
      {"Game.Zip", "GAME.ZIP"},
      {"\"my file.zip\" with a blank", "\"My File.zip\" with a blank"},
      {"rg0930f .zip the spread form", "RG0930F .ZIP the spread form"},
      {"ab      .c   a short spread name", "Ab      .C   a short spread name"},
      {"readme       no extension", "ReadMe       no extension"},
      {"DOCS         a subdirectory", "docs         a subdirectory"},
      // Names in their files' case, and lines that are no entry, stay.
      {"GAME.ZIP game.zip in the description",
       "GAME.ZIP game.zip in the description"},
      {"gone.zip     not there", "gone.zip     not there"},
      {"Welcome to the files", "Welcome to the files"},
  };
  // All cases go into one list so that a single survey and a single FixCase cover them; `changed`
  // counts the cases whose text is expected to differ.
  Lines before;
  Lines after;
  int changed = 0;
  for (const Case& c : cases) {
    before.push_back(c.before);
    after.push_back(c.after);
    if (std::string(c.before) != c.after) ++changed;
  }
  TestList list(before);
  Survey survey = SurveyList(list.list(),
                             Files({"GAME.ZIP", "My File.zip", "RG0930F.ZIP",
                                    "Ab.C", "ReadMe", "docs/"}),
                             SurveyOptions());
  // FixCase returns how many lines it rewrote, which must equal the cases whose before and after
  // differ.
  EXPECT_EQ(changed, FixCase(list.list(), survey, nullptr));
  EXPECT_EQ(after, list.Lines());
  // Written once, the names are in their files' case.
  Survey again = SurveyList(list.list(),
                            Files({"GAME.ZIP", "My File.zip", "RG0930F.ZIP",
                                   "Ab.C", "ReadMe", "docs/"}),
                            SurveyOptions());
  // Surveying the rewritten list again finds nothing in other case, so a second FixCase would have
  // nothing to do.
  EXPECT_TRUE(again.other_case.empty());
}

TEST(SortGroups, SortsTheEntriesOfEachGroupAndLeavesEveryOtherLine) {
  struct Case {
    const char* name;
    Lines before;
    SortKey key;
    bool reverse;
    bool indented;  // -i
    Lines after;
    int groups;  // how many groups changed
  };
  // A line that is neither blank nor a separator, such as "*** new this week ***", keeps its place
  // without splitting the group: C, B, the line, A becomes A, B, the line, C, and counts as one
  // group. Reversing a name sort keeps equal names in their first order; entries whose files are
  // absent sort last whatever the direction.
  const Case cases[] = {
      {"by name, without regard to case",
       {"c.zip c", "B.ZIP b", "a.zip a"},
       SortKey::kName,
       false,
       false,
       {"a.zip a", "B.ZIP b", "c.zip c"},
       1},
      {"reversed",
       {"a.zip a", "c.zip c", "B.ZIP b"},
       SortKey::kName,
       true,
       false,
       {"c.zip c", "B.ZIP b", "a.zip a"},
       1},
      {"equal names keep their order, also reversed",
       {"b.zip first", "A.ZIP a", "B.ZIP second", "b.zip third"},
       SortKey::kName,
       true,
       false,
       {"b.zip first", "B.ZIP second", "b.zip third", "A.ZIP a"},
       1},
      {"equal names keep their order",
       {"b.zip first", "A.ZIP a", "B.ZIP second", "b.zip third"},
       SortKey::kName,
       false,
       false,
       {"A.ZIP a", "b.zip first", "B.ZIP second", "b.zip third"},
       1},
      {"each group by itself; blank lines and separators stay",
       {"B.ZIP b", "A.ZIP a", "", "D.ZIP d", "C.ZIP c", "-----", "F.ZIP f",
        "E.ZIP e"},
       SortKey::kName,
       false,
       false,
       {"A.ZIP a", "B.ZIP b", "", "C.ZIP c", "D.ZIP d", "-----", "E.ZIP e",
        "F.ZIP f"},
       3},
      {"a title stays on top, a line that is no entry in its place",
       {"The Renegade BBS Batch Download File Listing", "C.ZIP c", "B.ZIP b",
        "*** new this week ***", "A.ZIP a"},
       SortKey::kName,
       false,
       false,
       {"The Renegade BBS Batch Download File Listing", "A.ZIP a", "B.ZIP b",
        "*** new this week ***", "C.ZIP c"},
       1},
      {"an entry's bar lines travel with it",
       {"B.ZIP b", "  | b two", "|b three", "A.ZIP a", "   | a two"},
       SortKey::kName,
       false,
       false,
       {"A.ZIP a", "   | a two", "B.ZIP b", "  | b two", "|b three"},
       1},
      {"with -i, indented lines travel too, and a line of blanks among them",
       {"B.ZIP b", "   b two", "   ", "   b after blanks", "A.ZIP a",
        "   a two"},
       SortKey::kName,
       false,
       true,
       {"A.ZIP a", "   a two", "B.ZIP b", "   b two", "   ",
        "   b after blanks"},
       1},
      {"without -i, indented lines travel too",
       {"B.ZIP b", "   b two", "A.ZIP a"},
       SortKey::kName,
       false,
       false,
       {"A.ZIP a", "B.ZIP b", "   b two"},
       1},
      {"already sorted: nothing changes",
       {"A.ZIP a", "b.zip b", "", "C.ZIP c"},
       SortKey::kName,
       false,
       false,
       {"A.ZIP a", "b.zip b", "", "C.ZIP c"},
       0},
      {"by extension, then name; no extension first",
       {"B.ZIP b", "A.TXT a", "C.ARJ c", "NOEXT  n", "A.ZIP a", "X.TAR.GZ x"},
       SortKey::kExtension,
       false,
       false,
       {"NOEXT  n", "C.ARJ c", "X.TAR.GZ x", "A.TXT a", "A.ZIP a", "B.ZIP b"},
       1},
      {"by size; files not there last",
       {"GONE.ZIP gone", "BIG.ZIP big", "SMALL.ZIP small", "MID.ZIP mid"},
       SortKey::kSize,
       false,
       false,
       {"SMALL.ZIP small", "MID.ZIP mid", "BIG.ZIP big", "GONE.ZIP gone"},
       1},
      {"by size reversed; files not there still last",
       {"GONE.ZIP gone", "SMALL.ZIP small", "BIG.ZIP big", "MID.ZIP mid"},
       SortKey::kSize,
       true,
       false,
       {"BIG.ZIP big", "MID.ZIP mid", "SMALL.ZIP small", "GONE.ZIP gone"},
       1},
      {"by date",
       {"MID.ZIP mid", "GONE.ZIP gone", "BIG.ZIP big", "SMALL.ZIP small"},
       SortKey::kDate,
       false,
       false,
       {"BIG.ZIP big", "MID.ZIP mid", "SMALL.ZIP small", "GONE.ZIP gone"},
       1},
  };
  // Sizes and dates run opposite ways.
  std::vector<DirectoryEntry> files =
      Files({"SMALL.ZIP", "MID.ZIP", "BIG.ZIP"});
  // SMALL, MID and BIG get sizes 10, 20 and 30, and modification times that are one day apart and
  // fall as the size grows (1700000000, 1699913600, 1699827200). A size sort therefore gives
  // SMALL, MID, BIG, and a date sort, oldest first, gives BIG, MID, SMALL.
  for (std::size_t i = 0; i < files.size(); ++i) {
    files[i].size = 10 * (i + 1);
    files[i].modified = 1700000000 - static_cast<std::int64_t>(i) * 86400;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestList list(c.before);
    Survey survey = SurveyList(list.list(), files, SurveyOptions());
    // SortGroups returns how many groups it changed, so an already sorted list gives 0.
    EXPECT_EQ(c.groups,
              SortGroups(list.list(), survey, c.key, c.reverse, c.indented));
    EXPECT_EQ(c.after, list.Lines());
  }
}

// Long enough a group that an unstable sort would show itself: entries of
// one name, in both cases, among others.
TEST(SortGroups, IsStableOverALongGroup) {
  for (bool reverse : {false, true}) {
    SCOPED_TRACE(reverse ? "reversed" : "ascending");
    Lines before;
    Lines same;
    // Sixty lines alternate SAME.ZIP and same.zip, each with its index. An A1nn entry follows
    // every third one and a Z1nn entry every fifth, so one group holds 92 lines.
    for (int i = 0; i < 60; ++i) {
      std::string line = std::string(i % 2 == 0 ? "SAME.ZIP " : "same.zip ") +
                         std::to_string(i);
      before.push_back(line);
      same.push_back(line);
      if (i % 3 == 0)
        before.push_back("A" + std::to_string(100 + i) + ".ZIP a");
      if (i % 5 == 0)
        before.push_back("Z" + std::to_string(100 + i) + ".ZIP z");
    }
    TestList list(before);
    // With an empty directory every entry is missing, and a name sort still moves them all.
    Survey survey = SurveyList(list.list(), Files({}), SurveyOptions());
    SortGroups(list.list(), survey, SortKey::kName, reverse, false);
    Lines after = list.Lines();
    Lines kept;
    for (const std::string& line : after) {
      // Only the SAME/same lines start with S or s, so this recovers their order after the sort.
      if (line[0] == 'S' || line[0] == 's') kept.push_back(line);
    }
    EXPECT_EQ(same, kept);
    // Ascending puts A100 first and Z155 last; reversed puts a Z entry first and an A entry last,
    // with the equal names between them in their first order.
    EXPECT_EQ(reverse ? 'Z' : 'A', after.front()[0]);
    EXPECT_EQ(reverse ? 'A' : 'Z', after.back()[0]);
  }
}

}  // namespace
}  // namespace fbrenew
