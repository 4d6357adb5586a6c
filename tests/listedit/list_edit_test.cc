// The editing operations on a files.bbs list held in memory: finding an entry
// by its name, replacing or removing it with its continuation lines, groups,
// and the place where a new entry goes.
#include "listedit/list_edit.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "collection/option_collection.h"

namespace fbrenew {
namespace {

// A list built line by line, with the collection's reports caught.
class TestList {
 public:
  // Reports go to the object's own stream so each test can check that nothing was written; the
  // lines are added in order, so index i in the list is lines[i].
  explicit TestList(const std::vector<const char*>& lines) {
    list_.SetReportStream(&reports_);
    for (const char* line : lines) list_.AddLine(line);
  }

  OptionCollection& list() { return list_; }
  // An edit that works writes nothing here, so most tests expect this to be empty.
  std::string reports() const { return reports_.str(); }

  // The lines as text. An empty line must be held as null; one that has a
  // block of its own shows up as "<empty block>".
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (int i = 0; i < list_.ItemCount(); ++i) {
      const char* line = LineAt(list_, i);
      // A null line is how an empty line is held, so an expected "" proves the line is stored as
      // null and not as an empty string.
      if (line == nullptr) {
        lines.emplace_back();
      } else if (*line == 0) {
        // A non-null empty string gets a marker that no expected list contains, so a stray empty
        // block fails the comparison instead of passing as "".
        lines.emplace_back("<empty block>");
      } else {
        lines.emplace_back(line);
      }
    }
    return lines;
  }

 private:
  std::ostringstream reports_;
  OptionCollection list_{16, 16, ""};
};

// Copies the C strings so that a list of inputs can be compared with Lines() directly.
std::vector<std::string> Strings(const std::vector<const char*>& lines) {
  return std::vector<std::string>(lines.begin(), lines.end());
}

// `lines` with `entry` inserted at `index`.
std::vector<std::string> WithEntryAt(const std::vector<const char*>& lines,
                                     int index, const std::string& entry) {
  // index may run from 0 to lines.size(); the result is the expected list after one insertion with
  // every other line unchanged.
  std::vector<std::string> result = Strings(lines);
  result.insert(result.begin() + index, entry);
  return result;
}

// The list read from a file that ends with a line end: three groups, lines
// 0..1, 3..4 and 6..7, and an empty last line.
const std::vector<const char*> kGroups = {
    "AAA.ZIP a", "CCC.ZIP c", "", "BBB.ZIP b", "DDD.ZIP d",
    "",          "EEE.ZIP e", "GGG.ZIP g", ""};

// An entry with an indented and an unindented continuation line.
const std::vector<const char*> kNodelist = {
    "AAA.ZIP a", "NODELIST.001 old", "   | second line", "|third line", "",
    "ZZZ.ZIP z"};

// The entry line passed whenever a case names a new file; the expected lists check that it lands
// whole at the edited place.
const char kEntry[] = "NODELIST.008 Nodelist for day 8";
// Twelve blanks, passed when the new name is empty; no expected list contains it, so a removal
// writes no line for the entry text.
const char kNoNameEntry[] = "            ";

// Only ' ' and '\t' are skipped: '\r' and the byte 0xA0 stop the scan, so "\r x" skips nothing and
// " \xA0x" skips one byte.
TEST(SkipBlanks, StopsAtTheFirstCharacterThatIsNeitherBlankNorTab) {
  struct Case {
    const char* line;
    std::ptrdiff_t skipped;
  };
  const Case cases[] = {
      {"", 0},          {"abc", 0},      {"   abc", 3}, {"\t\tabc", 2},
      {" \t |x", 3},    {"   ", 3},      {" \t\t ", 4}, {"-----", 0},
      {"\r x", 0},      {" \xA0x", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.line + c.skipped, SkipBlanks(c.line)) << '"' << c.line << '"';
  }
}

// Null input yields a pointer to an empty string, the same pointer on every call, so callers may
// read the result without testing for null first.
TEST(SkipBlanks, NullLineGivesOneSharedEmptyString) {
  const char* first = SkipBlanks(nullptr);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ('\0', *first);
  EXPECT_EQ(first, SkipBlanks(nullptr));
}

// The old name must match from the line's very first character, letter case aside, and the line
// may go on past it: "NODELIST" matches "NODELIST.001 ..." and "nodelist.001" matches
// "NODELIST.0012 x", but a line shorter than the name, or one led by a blank or tab, never
// matches.
TEST(MatchesOldName, ComparesTheNameFromTheLinesFirstCharacter) {
  struct Case {
    const char* line;
    const char* old_name;
    bool matches;
  };
  const Case cases[] = {
      {"GAME.ZIP   A game", "game.zip", true},
      {"game.zip   A game", "GAME.ZIP", true},
      {"NODELIST.001 Nodelist for day 1", "NODELIST", true},
      {"NODELIST.0012 x", "nodelist.001", true},
      {"NODELIST.001", "nodelist.001", true},
      {"NODELIST.00", "nodelist.001", false},  // shorter than the name
      {" GAME.ZIP x", "GAME.ZIP", false},      // begins with a blank
      {"\tGAME.ZIP x", "GAME.ZIP", false},
      {"GAME.ARJ x", "GAME.ZIP", false},
      {nullptr, "GAME.ZIP", false},
      {"", "GAME.ZIP", false},
      // Only 'a'..'z' fold: these pairs differ by the same bit as 'a' and 'A'.
      {"[X.ZIP", "{X.ZIP", false},
      {"@X.ZIP", "`X.ZIP", false},
      {"\xC9T\xC9.ZIP", "\xE9T\xE9.ZIP", false},
      {"\xE9T\xE9.ZIP x", "\xE9t\xE9.zip", true},
  };
  // The message names both strings, with "(null)" standing for a null line, because the loop has
  // no SCOPED_TRACE.
  for (const Case& c : cases) {
    EXPECT_EQ(c.matches, MatchesOldName(c.line, c.old_name))
        << "line \"" << (c.line ? c.line : "(null)") << "\", old name \""
        << c.old_name << '"';
  }
}

// One ReplaceEntry case: the list before, the names in the request, the lines expected after and
// the outcome expected.
struct ReplaceCase {
  const char* name;
  std::vector<const char*> before;
  const char* old_name;
  const char* new_name;
  std::vector<std::string> after;
  EditOutcome outcome;
};

// The cases show the rules. The first matching entry from the top is edited, along with the '|'
// lines straight after it, whether led by blanks, a tab or nothing. An empty line, a blank line or
// any other line ends those. A new name puts kEntry in their place. When nothing matches, a new
// entry goes below the last entry and its lines, above a trailing empty line, and with no new name
// the list is left as it was.
TEST(ReplaceEntry, ReplacesOrRemovesTheFirstEntryAndItsContinuationLines) {
  const ReplaceCase cases[] = {
      {"replace with both continuation lines",
       kNodelist,
       "nodelist.001",
       "NODELIST.008",
       {"AAA.ZIP a", kEntry, "", "ZZZ.ZIP z"},
       EditOutcome::kChanged},
      {"remove with both continuation lines",
       kNodelist,
       "nodelist.001",
       "",
       {"AAA.ZIP a", "", "ZZZ.ZIP z"},
       EditOutcome::kChanged},
      {"replace the last line",
       {"AAA.ZIP a", "NODELIST.001 old"},
       "NODELIST.001",
       "NODELIST.008",
       {"AAA.ZIP a", kEntry},
       EditOutcome::kChanged},
      {"remove the last line",
       {"AAA.ZIP a", "NODELIST.001 old"},
       "NODELIST.001",
       "",
       {"AAA.ZIP a"},
       EditOutcome::kChanged},
      {"remove an entry whose continuation ends the list",
       {"NODELIST.001 old", "| more"},
       "NODELIST.001",
       "",
       {},
       EditOutcome::kChanged},
      {"a tab before '|' still makes a continuation line",
       {"NODELIST.001 old", "\t| more", "+ plus", "| after plus"},
       "NODELIST.001",
       "NODELIST.008",
       {kEntry, "+ plus", "| after plus"},
       EditOutcome::kChanged},
      {"continuation lines after an empty line stay",
       {"NODELIST.001 old", "", "| orphan"},
       "NODELIST.001",
       "",
       {"", "| orphan"},
       EditOutcome::kChanged},
      {"a line of blanks and tabs ends the continuation lines",
       {"NODELIST.001 old", " \t ", "| kept"},
       "NODELIST.001",
       "NODELIST.008",
       {kEntry, " \t ", "| kept"},
       EditOutcome::kChanged},
      {"only the upper of two matching entries",
       {"nodelist.001 first", "| c1", "NODELIST.001 second", "| c2"},
       "NODELIST.001",
       "",
       {"NODELIST.001 second", "| c2"},
       EditOutcome::kChanged},
      {"the old name may be a prefix of the file name",
       {"AAA.ZIP a", "NODELIST.001 Nodelist for day 1"},
       "NODELIST",
       "NODELIST.008",
       {"AAA.ZIP a", kEntry},
       EditOutcome::kChanged},
      {"not listed: the new entry goes below the last entry",
       {"AAA.ZIP a", "ZZZ.ZIP z", "   | more z", ""},
       "OLD.ZIP",
       "NODELIST.008",
       {"AAA.ZIP a", "ZZZ.ZIP z", "   | more z", kEntry, ""},
       EditOutcome::kChanged},
      {"an indented line is no entry: appended",
       {"AAA.ZIP a", "  NODELIST.001 indented"},
       "NODELIST.001",
       "NODELIST.008",
       {"AAA.ZIP a", "  NODELIST.001 indented", kEntry},
       EditOutcome::kChanged},
      {"not listed into an empty list",
       {},
       "OLD.ZIP",
       "NODELIST.008",
       {kEntry},
       EditOutcome::kChanged},
      {"not listed and no new name: nothing to do",
       kNodelist,
       "OLD.ZIP",
       "",
       Strings(kNodelist),
       EditOutcome::kUnchanged},
      {"an empty old name selects no entry",
       kNodelist,
       "",
       "",
       Strings(kNodelist),
       EditOutcome::kUnchanged},
  };
  for (const ReplaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestList test(c.before);
    // With no new name the entry text is only blanks; the expected lists show that a removal never
    // inserts it.
    const char* entry = *c.new_name == 0 ? kNoNameEntry : kEntry;
    EditOutcome outcome =
        ReplaceEntry(test.list(), EntryRequest{c.old_name, c.new_name, entry});
    EXPECT_EQ(c.outcome, outcome);
    EXPECT_EQ(c.after, test.Lines());
    // The collection stays clean exactly when the outcome is kUnchanged, so every edit that
    // changes a line must also mark the list changed.
    EXPECT_EQ(c.outcome == EditOutcome::kUnchanged, test.list().clean());
    EXPECT_EQ("", test.reports());
  }
}

TEST(ReplaceEntry, PutsInACopyOfTheEntryLine) {
  TestList test({"OLD.ZIP old"});
  char entry[] = "NEW.ZIP      new";
  ReplaceEntry(test.list(), EntryRequest{"OLD.ZIP", "NEW.ZIP", entry});
  // Changing the caller's buffer after the call leaves the list's line as it was, which shows that
  // the list keeps its own copy of the text.
  entry[0] = 'X';
  EXPECT_EQ(std::vector<std::string>{"NEW.ZIP      new"}, test.Lines());
}

// FindGroup skips forward from `from` to the first entry or indented line and runs until a blank
// or separator line or the end, returning [start, end). In kLeadIn from 0, the separator, "|
// orphan" and "   " are skipped, the group starts at 3, takes the indented and both '|' lines, and
// ends at the "\t" line, 8. With no text line left, start and end both equal the item count.
TEST(FindGroup, FindsTheNextRunOfLinesFromATextLine) {
  struct Case {
    const char* name;
    std::vector<const char*> lines;
    int from;
    int start;
    int end;
  };
  const std::vector<const char*> kLeadIn = {
      "-----", "| orphan", "   ", "AAA.ZIP a", "   indented text", "| more",
      "\t| more", "BBB.ZIP b", "\t", "--- separator", "CCC.ZIP c"};
  const Case cases[] = {
      {"group 1 from the top", kGroups, 0, 0, 2},
      {"from inside group 1", kGroups, 1, 1, 2},
      {"from the empty line after group 1", kGroups, 2, 3, 5},
      {"from the end of group 2", kGroups, 5, 6, 8},
      {"from the final empty line: none", kGroups, 8, 9, 9},
      {"from the end of the list: none", kGroups, 9, 9, 9},
      {"separators, continuations and blanks lead to no group", kLeadIn, 0, 3,
       8},
      {"past a tab-only line and a separator line", kLeadIn, 8, 10, 11},
      {"a separator line ends a group", {"AAA.ZIP a", "-----", "BBB.ZIP b"},
       0, 0, 1},
      {"an empty list", {}, 0, 0, 0},
      {"only empty lines", {"", "", ""}, 0, 3, 3},
  };
  // Every case starts from a fresh list, so no case sees another's lines.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestList test(c.lines);
    GroupRange group = FindGroup(test.list(), c.from);
    EXPECT_EQ(c.start, group.start);
    EXPECT_EQ(c.end, group.end);
    EXPECT_EQ("", test.reports());
  }
}

// The place is found only inside [first, end) and never before first. An entry keeps its '|' and
// indented lines below it, so the new entry goes after them. An equal name or a shorter prefix
// orders first, so the new one goes below it. Bytes compare as unsigned, putting 0xE9 after 'Z'.
TEST(SortedPosition, FindsThePlaceInNameOrderWithinTheRange) {
  struct Case {
    const char* name;
    std::vector<const char*> lines;
    int first;
    int end;
    const char* new_name;
    int expected;
  };
  const std::vector<const char*> kSeparated = {
      "-----", "AAA.ZIP a", "CCC.ZIP c", "-----", "BBB.ZIP b", ""};
  const std::vector<const char*> kIndented = {"AAA.ZIP a", "CCC.ZIP c",
                                              "   | more c", ""};
  // "a separator stops the search": over the whole of kSeparated, "000.ZIP" lands at 4, below the
  // second separator, not at 1 before AAA.ZIP. In the same way a tab-led line puts BBB.ZIP at 3,
  // below it, rather than at 1.
  const Case cases[] = {
      {"between two entries of group 2", kGroups, 3, 5, "CCC.ZIP", 4},
      {"before every entry of group 1", kGroups, 0, 2, "000.ZIP", 0},
      {"inside group 1", kGroups, 0, 2, "BBB.ZIP", 1},
      {"inside group 3", kGroups, 6, 8, "FFF.ZIP", 7},
      {"the whole list", kGroups, 0, 9, "FFF.ZIP", 7},
      {"the whole list, before everything", kGroups, 0, 9, "000.ZIP", 0},
      {"the whole list, after everything", kGroups, 0, 9, "ZZZ.ZIP", 8},
      {"range without an empty last line", {"AAA.ZIP a", "CCC.ZIP c"}, 0, 2,
       "BBB.ZIP", 1},
      {"inside a range between separators", kSeparated, 1, 3, "BBB.ZIP", 2},
      {"a separator stops the search", kSeparated, 0, 6, "000.ZIP", 4},
      {"below an entry's indented lines", kIndented, 0, 4, "DDD.ZIP", 3},
      {"above an entry with indented lines", kIndented, 0, 4, "BBB.ZIP", 1},
      {"after an entry of the same name", {"GAME.ZIP old", ""}, 0, 2,
       "game.zip", 1},
      {"after a shorter line that is a prefix of the name",
       {"GAME", "HHH.ZIP h"}, 0, 2, "GAME.ZIP", 1},
      {"a line beginning with a tab stops the search",
       {"AAA.ZIP a", "CCC.ZIP c", "\ttabbed"}, 0, 3, "BBB.ZIP", 3},
      // A '|' line belongs to the entry above it: the new entry goes below
      // it, never between the two.
      {"a '|' line stays with its entry",
       {"AAA.ZIP a", "|a more", "CCC.ZIP c"}, 0, 3, "BBB.ZIP", 2},
      {"a tab-led '|' line stays with its entry",
       {"AAA.ZIP a", "\t| a more", "CCC.ZIP c"}, 0, 3, "BBB.ZIP", 2},
      {"every '|' line of the entry above",
       {"AAA.ZIP a", "|one", "  |two", "CCC.ZIP c"}, 0, 4, "BBB.ZIP", 3},
      {"a '|' line alone at the top",
       {"|lead", "CCC.ZIP c"}, 0, 2, "AAA.ZIP", 1},
      {"bytes over 127 order after letters",
       {"A.ZIP a", "\xE9.ZIP e"}, 0, 2, "Z.ZIP", 1},
      {"an empty name goes after the last entry",
       {"AAA.ZIP a", "BBB.ZIP b", "   indented", ""}, 0, 4, "", 3},
      {"nothing stops the search: first, past indented lines",
       {"   lead", "CCC.ZIP c"}, 0, 2, "AAA.ZIP", 1},
      {"lines before the range are not read",
       {"AAA.ZIP a", "XXX.ZIP x", "ZZZ.ZIP z"}, 2, 3, "BBB.ZIP", 2},
      {"lines after the range are not read",
       {"AAA.ZIP a", "   | more a", "BBB.ZIP b"}, 0, 1, "ZZZ.ZIP", 1},
      {"an empty range", kGroups, 4, 4, "ZZZ.ZIP", 4},
      {"an empty list", {}, 0, 0, "AAA.ZIP", 0},
  };
  // An empty range returns first itself (4 in the "an empty range" case), and an empty list
  // returns 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestList test(c.lines);
    EXPECT_EQ(c.expected,
              SortedPosition(test.list(), c.first, c.end, c.new_name));
    EXPECT_EQ("", test.reports());
  }
}

struct AddCase {
  const char* name;
  std::vector<const char*> lines;
  int group;
  bool sorted;
  const char* new_name;
  int index;  // where the entry line lands
};

// Groups count from 1 in FindGroup's walk from the top. An unsorted add lands at the group's end,
// before the blank or separator that closes it, and a sorted add at SortedPosition within the
// group. Group 0 means the whole list, appending below the last entry. Negative k counts from the
// end, so -3 of three groups is the first. A group number past the count in either direction
// appends unsorted at 8 in kGroups, even when sorted is asked for.
TEST(AddEntry, InsertsAtTheEndOrSortedPlaceOfTheGroup) {
  const std::vector<const char*> kSeparated = {
      "-----", "AAA.ZIP a", "CCC.ZIP c", "-----", "BBB.ZIP b", ""};
  const std::vector<const char*> kIndented = {"AAA.ZIP a", "CCC.ZIP c",
                                              "   | more c", ""};
  const AddCase cases[] = {
      {"group 2", kGroups, 2, false, "XXX.ZIP", 5},
      {"group 2 sorted", kGroups, 2, true, "CCC.ZIP", 4},
      {"group 1 sorted, first", kGroups, 1, true, "000.ZIP", 0},
      {"group 1 sorted, second", kGroups, 1, true, "BBB.ZIP", 1},
      {"group 3, the last", kGroups, 3, false, "XXX.ZIP", 8},
      {"group 3 sorted", kGroups, 3, true, "FFF.ZIP", 7},
      {"group 5 of three", kGroups, 5, false, "XXX.ZIP", 8},
      {"group 5 of three, sorted: appended unsorted", kGroups, 5, true,
       "000.ZIP", 8},
      {"group 32767 sorted: appended unsorted", kGroups, 32767, true,
       "000.ZIP", 8},
      {"group 0", kGroups, 0, false, "000.ZIP", 8},
      {"group 0 sorted", kGroups, 0, true, "FFF.ZIP", 7},
      {"group 0 sorted, first", kGroups, 0, true, "000.ZIP", 0},
      {"group -1 is the last", kGroups, -1, false, "000.ZIP", 8},
      {"group -1 sorted", kGroups, -1, true, "FFF.ZIP", 7},
      {"group -2 sorted", kGroups, -2, true, "CCC.ZIP", 4},
      {"group -3 is the first", kGroups, -3, false, "ZZZ.ZIP", 2},
      {"group -3 sorted", kGroups, -3, true, "BBB.ZIP", 1},
      {"group -4 of three, sorted: appended unsorted", kGroups, -4, true,
       "000.ZIP", 8},
      {"group -32768: appended", kGroups, -32768, false, "000.ZIP", 8},
      {"no empty last line", {"AAA.ZIP a", "CCC.ZIP c"}, 1, false, "X", 2},
      {"no empty last line, sorted", {"AAA.ZIP a", "CCC.ZIP c"}, 1, true,
       "BBB.ZIP", 1},
      {"a one-line group", {"AAA.ZIP a", "", "BBB.ZIP b", ""}, 1, false, "X",
       1},
      {"the second one-line group", {"AAA.ZIP a", "", "BBB.ZIP b", ""}, 2,
       false, "X", 3},
      {"before the separator that ends the group", kSeparated, 1, false, "X",
       3},
      {"sorted between separators", kSeparated, 1, true, "BBB.ZIP", 2},
      {"group 2 after a separator", kSeparated, 2, false, "X", 5},
      {"whole list sorted: the separator stops the search", kSeparated, 0,
       true, "000.ZIP", 4},
      {"below the indented continuation line", kIndented, 0, false, "X", 3},
      {"sorted above an indented entry", kIndented, 0, true, "BBB.ZIP", 1},
      {"sorted below an indented entry", kIndented, 0, true, "DDD.ZIP", 3},
      {"after an entry of the same name", {"GAME.ZIP old", ""}, 0, true,
       "game.zip", 1},
      {"a line of blanks ends a group", {"AAA.ZIP a", "  ", "BBB.ZIP b"}, 1,
       false, "X", 1},
      {"an indented text line belongs to the group",
       {"AAA.ZIP a", "   indented text", "BBB.ZIP b", ""}, 1, false, "X", 3},
      {"continuation lines before the first entry are no group",
       {"| orphan", "AAA.ZIP a"}, 1, false, "X", 2},
      {"appended below the last entry, above later empty lines",
       {"AAA.ZIP a", "BBB.ZIP b", "  indented b", "", "", " trailing", ""}, 0,
       false, "X", 3},
      {"a last line beginning with a tab is an entry",
       {"AAA.ZIP a", "", "\ttabbed"}, 0, false, "X", 3},
      {"only empty lines", {"", ""}, 0, false, "X", 0},
      {"an empty list", {}, 0, false, "X", 0},
      {"an empty list, sorted", {}, 0, true, "X", 0},
      {"an empty list, group 1", {}, 1, false, "X", 0},
      {"an empty list, group 1 sorted", {}, 1, true, "X", 0},
      {"an empty list, group -1", {}, -1, true, "X", 0},
  };
  // The same entry line is used in every case; WithEntryAt builds the expectation, so every other
  // line must keep its place and text.
  const char entry[] = "NEW.ZIP      new";
  for (const AddCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestList test(c.lines);
    // Every case passes "/" as the old name and expects kChanged, with the list no longer clean.
    EditOutcome outcome = AddEntry(
        test.list(), EntryRequest{"/", c.new_name, entry}, c.group, c.sorted);
    EXPECT_EQ(EditOutcome::kChanged, outcome);
    EXPECT_EQ(WithEntryAt(c.lines, c.index, entry), test.Lines());
    EXPECT_FALSE(test.list().clean());
    EXPECT_EQ("", test.reports());
  }
}

// Unsorted, the entry goes below the last entry, AAA.ZIP, and its indented line, at 4; " trailing"
// comes after an empty line, so it is not AAA.ZIP's and stays below. Sorted, "000.ZIP" goes to 0
// and "ZZZ.ZIP" to 4.
TEST(AppendEntry, GoesBelowTheLastEntryOrToItsSortedPlace) {
  // Out of order, so that only the sorted search can reach the top.
  const std::vector<const char*> lines = {
      "BBB.ZIP b", "   | more b", "AAA.ZIP a", "  indented a", "",
      " trailing", ""};
  const char entry[] = "NEW.ZIP      new";
  struct Case {
    bool sorted;
    const char* new_name;
    int index;
  };
  const Case cases[] = {
      {false, "000.ZIP", 4},
      {true, "000.ZIP", 0},
      {true, "ZZZ.ZIP", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sorted ? "sorted " : "") + c.new_name);
    TestList test(lines);
    EditOutcome outcome =
        AppendEntry(test.list(), EntryRequest{"", c.new_name, entry}, c.sorted);
    EXPECT_EQ(EditOutcome::kChanged, outcome);
    EXPECT_EQ(WithEntryAt(lines, c.index, entry), test.Lines());
    EXPECT_FALSE(test.list().clean());
  }
}

// A list holding the most lines a collection takes: 16,380.
std::vector<const char*> FullList() {
  std::vector<const char*> lines(kMaxItemCount, "FILE.ZIP x");
  lines[100] = "OLD.ZIP old";
  lines[101] = "| more";
  lines[200] = "";
  return lines;
}

// At capacity, every edit that would add a line returns kRefused, leaves every line and the clean
// flag as they were, and the collection reports one overflow ending in "\r\n".
TEST(FullList, InsertionIsRefusedAndTheListKept) {
  const std::vector<const char*> lines = FullList();
  struct Case {
    const char* name;
    const char* old_name;
    int group;
    bool sorted;
  };
  const Case cases[] = {
      {"append", "/", 0, false},
      {"append sorted", "/", 0, true},
      {"into group 1", "/", 1, false},
      {"into the last group, sorted", "/", -1, true},
      {"replace an entry that is not listed", "MISSING.ZIP", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestList test(lines);
    // Guards the premise: the collection accepted every line of the full list.
    ASSERT_EQ(kMaxItemCount, test.list().ItemCount());
    EntryRequest request{c.old_name, "NEW.ZIP", "NEW.ZIP      new"};
    // The old name's first character picks the call: "/" goes to AddEntry, and any other name to
    // ReplaceEntry, which must insert because the name is not listed.
    EditOutcome outcome = c.old_name[0] == '/'
                              ? AddEntry(test.list(), request, c.group, c.sorted)
                              : ReplaceEntry(test.list(), request);
    EXPECT_EQ(EditOutcome::kRefused, outcome);
    EXPECT_EQ(Strings(lines), test.Lines());
    EXPECT_TRUE(test.list().clean());
    EXPECT_EQ("Option Collection Error: Collection Overflow info:16380\r\n",
              test.reports());
  }
}

// Replacing puts the new entry line in the old one's place and deletes its '|' line, so the count
// falls by one and no room is needed; "old.zip" matches "OLD.ZIP" regardless of case.
TEST(FullList, ReplacingAnEntryNeedsNoRoom) {
  std::vector<const char*> lines = FullList();
  TestList test(lines);
  EditOutcome outcome = ReplaceEntry(
      test.list(), EntryRequest{"old.zip", "NEW.ZIP", "NEW.ZIP      new"});
  EXPECT_EQ(EditOutcome::kChanged, outcome);
  lines[100] = "NEW.ZIP      new";
  // The '|' line at 101 is removed, and everything below it moves up one place.
  lines.erase(lines.begin() + 101);
  EXPECT_EQ(Strings(lines), test.Lines());
  EXPECT_EQ("", test.reports());
}

// Continuation lines given in the request replace the old entry's '|' lines: one new line reuses
// the freed place, while two would need one place beyond capacity, and then the whole edit is
// refused rather than done in part.
TEST(FullList, AnEntryWithMoreLinesThanRoomChangesNothing) {
  // The old entry's one '|' line makes room for one new line, not two.
  std::vector<const char*> lines = FullList();
  const std::vector<std::string> more = {"| one", "| two"};
  for (bool fits : {false, true}) {
    SCOPED_TRACE(fits ? "one line" : "two lines");
    TestList test(lines);
    // With fits, the last element is dropped, so only "| one" remains.
    std::vector<std::string> continuation(more.begin(), more.end() - (fits ? 1 : 0));
    EntryRequest request{"old.zip", "NEW.ZIP", "NEW.ZIP      new"};
    // The request points at a vector owned by this loop body, which outlives the ReplaceEntry
    // call.
    request.continuation = &continuation;
    EditOutcome outcome = ReplaceEntry(test.list(), request);
    if (fits) {
      EXPECT_EQ(EditOutcome::kChanged, outcome);
      std::vector<const char*> after = lines;
      after[100] = "NEW.ZIP      new";
      after[101] = "| one";
      EXPECT_EQ(Strings(after), test.Lines());
      EXPECT_EQ("", test.reports());
    } else {
      EXPECT_EQ(EditOutcome::kRefused, outcome);
      EXPECT_EQ(Strings(lines), test.Lines());
      EXPECT_TRUE(test.list().clean());
      EXPECT_EQ("Option Collection Error: Collection Overflow info:16380\r\n",
                test.reports());
    }
  }
}

// 300 random lists of 0 to 13 lines are built from nine kinds of line. For each list the groups
// are recorded by walking FindGroup, and AddEntry into groups -1 to -3 is checked against the k-th
// group from the end of that record.
TEST(AddEntry, GroupsFromTheEndAreTheGroupsFromTheTop) {
  // Lists of every kind of line at random: adding to group -k puts the
  // entry where the k-th group from the end of FindGroup's walk ends.
  const char* const kinds[] = {"A.ZIP a", "C.ZIP c",  "   indented", "| more",
                               "",        "  ",       "-----",       "  -- rule",
                               "\ttabbed"};
  std::uint32_t random = 7;
  // A fixed seed and a linear congruential step make every run test the same lists; unsigned
  // arithmetic wraps modulo 2^32 with no overflow.
  auto next = [&] { return random = random * 1103515245u + 12345u; };
  for (int round = 0; round < 300; ++round) {
    std::vector<const char*> lines;
    int length = static_cast<int>(next() % 14);
    for (int i = 0; i < length; ++i) lines.push_back(kinds[next() % 9]);
    TestList forward(lines);
    std::vector<GroupRange> groups;
    for (int from = 0; from < forward.list().ItemCount();) {
      GroupRange group = FindGroup(forward.list(), from);
      // FindGroup reports that no group remains by returning a start equal to the item count.
      if (group.start == forward.list().ItemCount()) break;
      groups.push_back(group);
      // The next search starts at the line that ended this group, which is never a text line, so
      // recorded groups never overlap.
      from = group.end;
    }
    for (int k = 1; k <= 3; ++k) {
      for (bool sorted : {false, true}) {
        SCOPED_TRACE("round " + std::to_string(round) + ", group -" +
                     std::to_string(k) + (sorted ? ", sorted" : ""));
        TestList test(lines);
        EntryRequest request{"/", "B.ZIP", "B.ZIP        new"};
        ASSERT_EQ(EditOutcome::kChanged,
                  AddEntry(test.list(), request, -k, sorted));
        // With fewer than k groups only the kChanged outcome is checked, since no recorded group
        // gives an expected place.
        if (k > static_cast<int>(groups.size())) continue;
        const GroupRange& group = groups[groups.size() - k];
        // The place is computed on `forward`, which is never edited, so the index refers to the
        // original lines and inserting into a copy of them yields the expected list.
        int index = sorted ? SortedPosition(forward.list(), group.start,
                                            group.end, "B.ZIP")
                           : group.end;
        std::vector<const char*> placed = lines;
        placed.insert(placed.begin() + index, "B.ZIP        new");
        EXPECT_EQ(Strings(placed), test.Lines());
      }
    }
  }
}

// 400 random edits run on both lists; after each one, every FindEntry result and every line must
// agree. The names share prefixes, differ in case, and differ only past the eighth byte.
TEST(FindEntry, TheNameIndexFindsWhatAScanFinds) {
  // The same edits on two lists, one indexing its lines by their first
  // eight bytes: every search must give the same line.
  std::vector<const char*> names = {"NODELIST.001", "nodelist.002", "NODE",
                                    "GAME.ZIP",     "game",         "G",
                                    "ABCDEFGHIJ",   "abcdefgh",     "ABCDEFGH2"};
  std::vector<const char*> lines;
  for (const char* name : names) lines.push_back(name);
  lines.push_back("");
  lines.push_back("   | more");
  TestList plain(lines);
  TestList kept(lines);
  // The index is switched on before any search, so it must stay right through every later replace
  // and add.
  kept.list().KeepNameIndex();
  std::uint32_t random = 12345;
  auto next = [&] { return random = random * 1103515245u + 12345u; };
  for (int round = 0; round < 400; ++round) {
    // The searched name doubles as the request's old name, so the edit acts on the entry just
    // looked up.
    const char* name = names[next() % names.size()];
    ASSERT_EQ(FindEntry(plain.list(), name), FindEntry(kept.list(), name))
        << "round " << round << ": " << name;
    std::string entry = std::string(names[next() % names.size()]) + " new";
    // About one request in three has an empty new name, which removes the entry when it is found.
    EntryRequest request{name, next() % 3 == 0 ? "" : entry.c_str(),
                         entry.c_str()};
    if (next() % 2 == 0) {
      ReplaceEntry(plain.list(), request);
      ReplaceEntry(kept.list(), request);
    } else {
      int group = static_cast<int>(next() % 3);
      bool sorted = next() % 2 == 0;
      // The add path swaps in another listed name, so a sorted add is compared against names
      // already in the list; the entry text stays as built above.
      request.new_name = names[next() % names.size()];
      AddEntry(plain.list(), request, group, sorted);
      AddEntry(kept.list(), request, group, sorted);
    }
    // ASSERT stops at the first round where the lists differ, since every later round would
    // compare lists that had already diverged.
    ASSERT_EQ(plain.Lines(), kept.Lines()) << "round " << round;
  }
}

}  // namespace
}  // namespace fbrenew
