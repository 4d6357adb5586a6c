// Sections of the list: '[Name]' and '[Name|Key]' header lines, the names
// and keys read from them, and the selection of a section and a range that
// LineInRange and CountInRange then address.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "collection/option_collection.h"
#include "strutil/cstring.h"
#include "testutil/temp_dir.h"
#include "testutil/lines.h"

namespace fbrenew {
namespace {

// Lines held without a file, with the whole list selected.
class SectionLines : public OptionCollection {
 public:
  // Sets the report stream before any line is added so that anything reported lands in report_. It
  // then selects the empty section name once every line is in, because adding lines later does not
  // widen the selection. The result is a selection running from 0 to the line count.
  explicit SectionLines(const std::vector<const char*>& lines)
      : OptionCollection(16, 16, "") {
    SetReportStream(&report_);
    for (const char* line : lines) AddLine(line);
    SelectSection("");
  }
  // Everything written to the report stream so far; tests compare it with "" to show that no error
  // was reported.
  std::string report() const { return report_.str(); }

 private:
  std::ostringstream report_;
};

// SectionFirst, SectionEnd, RangeFirst, RangeEnd.
std::vector<int> Selection(const OptionCollection& list) {
  // Returns the four bounds in a fixed order, so one vector comparison checks the whole selection;
  // each end is the index of the first line past its part.
  return {list.SectionFirst(), list.SectionEnd(), list.RangeFirst(),
          list.RangeEnd()};
}

// A buffer of 102 bytes leaves room for the terminator after at most 101 copied characters.
std::string SectionName(OptionCollection& list) {
  char buffer[102];
  return list.CurrentSectionName(buffer, 101);
}

// Same as SectionName, but for the key of the current range, which reads as empty while no range
// is selected.
std::string RangeKey(OptionCollection& list) {
  char buffer[102];
  return list.CurrentRangeKey(buffer, 101);
}

const std::vector<const char*> kMainExtraOther = {
    "[Main]", "x=1", "[Main|Extra]", "y=2", "[Other]", "z=3"};

TEST(SectionsTest, SectionNameAndRangeKeyOfALine) {
  struct Case {
    const char* line;
    bool fold;
    std::size_t maximum;
    const char* name;
    const char* key;
  };
  // A header needs at least four characters, a leading '[' and a final ']', with no blank outside
  // them. The name is the text before the first '|'; the key is the text after it, or the whole
  // name when there is no '|'. Folding removes spaces but not tabs and raises the case of letters.
  // The maximum caps each result, so '[ab|cd]' with 4 gives name 'ab' and key 'c'.
  const Case cases[] = {
      {nullptr, true, 41, "", ""},
      {"", true, 41, "", ""},
      {"abc", true, 41, "", ""},
      {"[]", false, 41, "", ""},
      {"[a]", false, 41, "", ""},  // too short to be a header line
      {"[ab]", false, 41, "ab", "ab"},
      {"[Main]", true, 41, "MAIN", "MAIN"},
      {"[ab|]", false, 41, "ab", ""},
      {"[|cd]", false, 41, "", "cd"},
      {"[a b|c d]", true, 41, "AB", "CD"},
      {"[a b|c d]", false, 41, "a b", "c d"},
      {"[x|y|z]", false, 41, "x", "y|z"},
      {"[ab]]", false, 41, "ab]", "ab"},  // a ']' ending the key goes
      {"[ab|cd]]", false, 41, "ab", "cd"},
      {"[a\tb]", true, 41, "A\tB", "A\tB"},  // only blanks are removed
      {"[  ]", true, 41, "", ""},
      {"[  ]", false, 41, "  ", "  "},
      {"[\xE4x]", true, 41, "\xE4X", "\xE4X"},
      {" [ab]", false, 41, "", ""},
      {"[ab] ", false, 41, "", ""},
      {"[abcdef]", false, 3, "abc", "abc"},
      {"[ab|cd]", false, 4, "ab", "c"},
      {"[ab|cd]", false, 0, "", ""},
  };
  // One buffer serves both calls, since each result is checked before the next call overwrites it;
  // its 64 bytes exceed every maximum used.
  for (const Case& c : cases) {
    char buffer[64];
    EXPECT_STREQ(c.name, SectionNameOf(buffer, c.line, c.fold, c.maximum))
        << Text(c.line) << " fold " << c.fold << " max " << c.maximum;
    EXPECT_STREQ(c.key, RangeKeyOf(buffer, c.line, c.fold, c.maximum))
        << Text(c.line) << " fold " << c.fold << " max " << c.maximum;
  }
}

TEST(SectionsTest, NameMatchesWhateverItsBlanksAndCase) {
  // Each spelling folds to MAIN, the folded name of '[Main]'.
  for (const char* name : {"main", "MAIN", " M a i n ", "Main", "mAiN  "}) {
    SectionLines list(kMainExtraOther);
    list.SelectSection(name);
    // Line 2 has the section name Main as well; line 4 ends the section.
    EXPECT_EQ((std::vector<int>{1, 4, 1, 4}), Selection(list)) << name;
    // The name comes back as written in the header, not folded. Selecting a section leaves no
    // range key, although '[Main]' on its own would give the key Main.
    EXPECT_EQ("Main", SectionName(list)) << name;
    EXPECT_EQ("", RangeKey(list)) << name;
  }
}

TEST(SectionsTest, SectionEndIsTheIndexOfTheHeaderThatStopsIt) {
  // The stopping header is not part of the section: it is not counted and
  // index CountInRange() reaches it (there is no test against the end).
  SectionLines list(kMainExtraOther);
  list.SelectSection("main");
  EXPECT_EQ(4, list.SectionEnd());
  EXPECT_EQ(3, list.CountInRange());
  EXPECT_STREQ("y=2", list.LineInRange(nullptr, 2, 101));
  EXPECT_STREQ("[Other]", list.LineInRange(nullptr, 3, 101));
  // A section that runs to the end of the list ends at ItemCount.
  list.SelectSection("other");
  // Other starts at 5, after its header at 4, and ends at the list's six lines.
  EXPECT_EQ((std::vector<int>{5, 6, 5, 6}), Selection(list));
  EXPECT_EQ(1, list.CountInRange());
  EXPECT_EQ("", list.report());
}

TEST(SectionsTest, RangeEndIsTheIndexOfTheBracketedLineThatStopsIt) {
  SectionLines list({"[Main]", "x", "[Main|Extra]", "y1", "y2", "[Main|More]",
                     "w", "[Other]", "z"});
  list.SelectSection("main");
  EXPECT_EQ((std::vector<int>{1, 7, 1, 7}), Selection(list));
  list.SelectRange("extra");
  EXPECT_EQ((std::vector<int>{1, 7, 3, 5}), Selection(list));
  EXPECT_EQ(2, list.CountInRange());
  EXPECT_STREQ("y2", list.LineInRange(nullptr, 1, 101));
  EXPECT_STREQ("[Main|More]", list.LineInRange(nullptr, 2, 101));
  // The last range runs to the section's end, not to the list's.
  list.SelectRange("more");
  // More runs from 6 to the section end at 7, and its key comes back as written.
  EXPECT_EQ((std::vector<int>{1, 7, 6, 7}), Selection(list));
  EXPECT_EQ("More", RangeKey(list));
}

TEST(SectionsTest, RangeInsideASection) {
  SectionLines list(kMainExtraOther);
  list.SelectSection("main");
  list.SelectRange("extra");
  EXPECT_EQ((std::vector<int>{1, 4, 3, 4}), Selection(list));
  EXPECT_STREQ("y=2", list.LineInRange(nullptr, 0, 101));
  EXPECT_STREQ("[Main|Extra]", list.LineInRange(nullptr, -1, 101));
  EXPECT_EQ(1, list.CountInRange());
  EXPECT_EQ("Main", SectionName(list));
  EXPECT_EQ("Extra", RangeKey(list));
  char buffer[4];
  // A maximum of 2 puts 'y=' and the terminator into the four-byte buffer.
  EXPECT_STREQ("y=", list.LineInRange(buffer, 0, 2));
}

TEST(SectionsTest, WhatEndsASection) {
  struct Case {
    const char* line;  // line 2 of '[SS]', 'a', line, 'b'
    int end;
  };
  // Index 0 is '[SS]', so the section starts at 1 and either stops at the case line, index 2, or
  // runs to the list's end at 4. Only a header whose name folds to something other than SS stops
  // it. '[T|SS]' stops it because its name is T, while '[|cd]' does not because its name is empty.
  const Case cases[] = {
      // Headers with another, non-empty name.
      {"[TT]", 2},
      {"[T|SS]", 2},
      {"[ab]", 2},
      {"[T T|]", 2},
      // Headers of the same name, or of a name that folds to nothing.
      {"[SS|x]", 4},
      {"[ s S ]", 4},
      {"[SS]", 4},
      {"[|cd]", 4},
      {"[  ]", 4},
      // No header lines.
      {"[a]", 4},
      {"[]", 4},
      {nullptr, 4},
      {"text", 4},
      {"[TT", 4},
      {" [TT]", 4},
  };
  for (const Case& c : cases) {
    // Each case builds a fresh list; a null case line is stored as a null item.
    SectionLines list({"[SS]", "a", c.line, "b"});
    list.SelectSection("ss");
    EXPECT_EQ((std::vector<int>{1, c.end, 1, c.end}), Selection(list))
        << Text(c.line);
  }
}

TEST(SectionsTest, WhatEndsARange) {
  struct Case {
    const char* name;
    std::string line;  // line 3 of '[SS]', '[SS|K]', 'a', line, 'b'
    int end;
  };
  // The section always runs from 1 to 5, and K starts at 2 after its header at 1. Every case that
  // stops K at the case line, index 3, starts with '[' and has a ']' no later than its 40th
  // character, whatever follows. The other cases run K to the section end at 5. Unlike a section,
  // K is stopped by its own section's header '[SS|L]' and by empty or blank names.
  const Case cases[] = {
      {"header of the section", "[SS|L]", 3},
      {"empty section name", "[|cd]", 3},
      {"blank name", "[  ]", 3},
      {"too short for a header", "[x]", 3},
      {"two brackets", "[]", 3},
      {"blank in brackets", "[ ]", 3},
      {"']' as 40th character", "[" + std::string(38, 'a') + "]bbb", 3},
      {"text", "text", 5},
      {"no opening bracket", "x]", 5},
      {"no closing bracket", "[x", 5},
      {"leading blank", " [x]", 5},
      {"long, not a header", "[" + std::string(50, 'a') + "]x", 5},
      // A header line of the same section, but its 40th character is no ']'.
      {"long header", "[SS|" + std::string(50, 'k') + "]", 5},
  };
  for (const Case& c : cases) {
    // The std::string of each case outlives AddLine, which stores a copy.
    SectionLines list({"[SS]", "[SS|K]", "a", c.line.c_str(), "b"});
    list.SelectSection("ss");
    // An ASSERT, because the range check below means nothing if a case line had ended the section.
    ASSERT_EQ((std::vector<int>{1, 5, 1, 5}), Selection(list)) << c.name;
    list.SelectRange("k");
    EXPECT_EQ((std::vector<int>{1, 5, 2, c.end}), Selection(list)) << c.name;
  }
}

TEST(SectionsTest, NullLineInsideARangeDoesNotEndIt) {
  // The null line at 3 is not a bracketed line, so K runs to 5.
  SectionLines list({"[SS]", "[SS|K]", "a", nullptr, "b"});
  list.SelectSection("ss");
  list.SelectRange("k");
  EXPECT_EQ((std::vector<int>{1, 5, 2, 5}), Selection(list));
  // Index 1 counted from RangeFirst 2 is the null line, read as null when no buffer is given.
  EXPECT_EQ(nullptr, list.LineInRange(nullptr, 1, 101));
}

TEST(SectionsTest, OnlyTheFirstSectionOfANameIsSelected) {
  // '[Other]' at 2 ends the first Main; the second '[Main]' at 4 never becomes part of the
  // selection.
  SectionLines list({"[Main]", "a", "[Other]", "b", "[Main]", "c"});
  list.SelectSection("main");
  EXPECT_EQ((std::vector<int>{1, 2, 1, 2}), Selection(list));
}

// Range keys are looked for only from SectionFirst up to SectionEnd. Main's header at 0 lies
// before 1 and '[Other]' at 4 is the end, so neither key is found and the selection stays as it
// was.
TEST(SectionsTest, RangeKeyOfTheSectionsOwnHeaderIsNeverFound) {
  SectionLines list(kMainExtraOther);
  list.SelectSection("main");
  list.SelectRange("main");
  EXPECT_EQ((std::vector<int>{1, 4, 1, 4}), Selection(list));
  list.SelectRange("extra");
  list.SelectRange("main");
  EXPECT_EQ((std::vector<int>{1, 4, 3, 4}), Selection(list));
  // A key that lies outside the section is not found either.
  list.SelectRange("other");
  EXPECT_EQ((std::vector<int>{1, 4, 3, 4}), Selection(list));
}

TEST(SectionsTest, SelectingTheCurrentSectionAgainKeepsTheRange) {
  // Reselecting the section already selected, under any spelling that folds to the same name,
  // keeps the range. Asking again for that range with a stray blank and other case also keeps it
  // at 3 to 4.
  for (const char* again : {"main", "MAIN", "M ain"}) {
    SectionLines list(kMainExtraOther);
    list.SelectSection("main");
    list.SelectRange("extra");
    list.SelectSection(again);
    EXPECT_EQ((std::vector<int>{1, 4, 3, 4}), Selection(list)) << again;
    list.SelectRange(" EXTRA");
    EXPECT_EQ((std::vector<int>{1, 4, 3, 4}), Selection(list)) << again;
  }
}

TEST(SectionsTest, NameNotFoundLeavesTheSelection) {
  // A name or key that is not found changes neither the bounds nor the reported name and key.
  SectionLines list(kMainExtraOther);
  list.SelectSection("main");
  list.SelectRange("extra");
  list.SelectSection("nothere");
  EXPECT_EQ((std::vector<int>{1, 4, 3, 4}), Selection(list));
  list.SelectRange("nothere");
  EXPECT_EQ((std::vector<int>{1, 4, 3, 4}), Selection(list));
  EXPECT_EQ("Main", SectionName(list));
  EXPECT_EQ("Extra", RangeKey(list));
}

TEST(SectionsTest, EmptyNameSelectsTheWholeListAndEmptyKeyTheSection) {
  SectionLines list(kMainExtraOther);
  // The constructor's SelectSection("") gives 0 to 6. An empty key sets the range back to the
  // whole section, 1 to 4, and an empty or null section name selects the whole list again with an
  // empty name.
  EXPECT_EQ((std::vector<int>{0, 6, 0, 6}), Selection(list));
  EXPECT_EQ("", SectionName(list));
  EXPECT_EQ("", RangeKey(list));
  list.SelectSection("main");
  list.SelectRange("extra");
  list.SelectRange("");
  EXPECT_EQ((std::vector<int>{1, 4, 1, 4}), Selection(list));
  EXPECT_EQ("", RangeKey(list));
  list.SelectRange("extra");
  list.SelectSection("");
  EXPECT_EQ((std::vector<int>{0, 6, 0, 6}), Selection(list));
  list.SelectSection("other");
  list.SelectSection(nullptr);
  EXPECT_EQ((std::vector<int>{0, 6, 0, 6}), Selection(list));
  EXPECT_EQ("", SectionName(list));
}

TEST(SectionsTest, ThreeCharacterHeaderIsNoHeader) {
  // '[a]' is too short to be a header, so 'a' is not found and the whole list, 0 to 5, stays
  // selected; '[ab]' at 3 gives 4 to 5.
  SectionLines list({"x", "[a]", "y", "[ab]", "z"});
  list.SelectSection("a");
  EXPECT_EQ((std::vector<int>{0, 5, 0, 5}), Selection(list));
  list.SelectSection("ab");
  EXPECT_EQ((std::vector<int>{4, 5, 4, 5}), Selection(list));
  EXPECT_EQ("ab", SectionName(list));
}

TEST(SectionsTest, BlanksInNamesAndKeysAreIgnored) {
  // The folded names and keys match the spaced ones in the headers, which are still reported
  // unfolded.
  SectionLines list({"[a b]", "x", "[a b|c d]", "y"});
  list.SelectSection("AB");
  EXPECT_EQ((std::vector<int>{1, 4, 1, 4}), Selection(list));
  list.SelectRange("CD");
  EXPECT_EQ((std::vector<int>{1, 4, 3, 4}), Selection(list));
  // Reported as written.
  EXPECT_EQ("a b", SectionName(list));
  EXPECT_EQ("c d", RangeKey(list));
}

TEST(SectionsTest, FindChangesNoSelection) {
  // FindSection and FindRange return bounds through their two references and leave the selection
  // alone. FindRange looks only inside the current section, 1 to 4. A miss returns false and sets
  // first to -1; an empty name gives the whole list, and a null key gives the whole section.
  SectionLines list(kMainExtraOther);
  list.SelectSection("main");
  int first = -7;
  int end = -7;
  EXPECT_TRUE(list.FindSection("other", first, end));
  EXPECT_EQ(5, first);
  EXPECT_EQ(6, end);
  EXPECT_TRUE(list.FindRange("extra", first, end));
  EXPECT_EQ(3, first);
  EXPECT_EQ(4, end);
  EXPECT_EQ((std::vector<int>{1, 4, 1, 4}), Selection(list));

  EXPECT_FALSE(list.FindSection("nothere", first, end));
  EXPECT_EQ(-1, first);
  EXPECT_FALSE(list.FindRange("nothere", first, end));
  EXPECT_EQ(-1, first);

  EXPECT_TRUE(list.FindSection("", first, end));
  EXPECT_EQ(0, first);
  EXPECT_EQ(6, end);
  EXPECT_TRUE(list.FindRange(nullptr, first, end));
  EXPECT_EQ(1, first);
  EXPECT_EQ(4, end);
  EXPECT_EQ((std::vector<int>{1, 4, 1, 4}), Selection(list));
}

TEST(SectionsTest, NegativeIndicesReachLinesBeforeTheRangeThenHeaders) {
  SectionLines list(kMainExtraOther);
  list.AddHeader("H1");
  list.AddHeader("H2");
  list.SelectSection("main");
  list.SelectRange("extra");
  char buffer[16];
  EXPECT_STREQ("[Main]", list.LineInRange(buffer, -3, 15));
  EXPECT_STREQ("H2", list.LineInRange(buffer, -4, 15));
  EXPECT_STREQ("H1", list.LineInRange(buffer, -5, 15));
  EXPECT_EQ("", list.report());
}

TEST(SectionsTest, WholeListAddressesEveryLine) {
  SectionLines list(kMainExtraOther);
  char buffer[16];
  // With the whole list selected, index i is line i, and each line fits the 15-character maximum.
  for (int i = 0; i < 6; ++i) {
    EXPECT_STREQ(kMainExtraOther[static_cast<std::size_t>(i)],
                 list.LineInRange(buffer, i, 15))
        << i;
  }
  EXPECT_EQ(6, list.CountInRange());
}

TEST(SectionsTest, SelectionIsNotAdjustedWhenLinesComeAndGo) {
  // AddLine, RemoveAt and InsertAt move no bounds. CountInRange takes the smaller of RangeEnd and
  // ItemCount, less RangeFirst. That gives 6 after the add, 4 - 0 = 4 once four lines are left,
  // and 3 - 5 = -2 for Other.
  SectionLines list(kMainExtraOther);
  list.AddLine("added");
  // Not raised by an added line.
  EXPECT_EQ(6, list.CountInRange());
  for (int i = 0; i < 3; ++i) {
    // RemoveAt only takes the pointer out of the list, so each line is disposed first.
    CStringDispose(static_cast<char*>(list.ItemAt(0)));
    list.RemoveAt(0);
  }
  // Lowered to the four lines left.
  EXPECT_EQ((std::vector<int>{0, 6, 0, 6}), Selection(list));
  EXPECT_EQ(4, list.CountInRange());

  SectionLines other(kMainExtraOther);
  other.SelectSection("other");
  for (int i = 0; i < 3; ++i) {
    CStringDispose(static_cast<char*>(other.ItemAt(0)));
    other.RemoveAt(0);
  }
  EXPECT_EQ((std::vector<int>{5, 6, 5, 6}), Selection(other));
  EXPECT_EQ(-2, other.CountInRange());

  SectionLines moved(kMainExtraOther);
  moved.SelectSection("other");
  // Inserting at 0 moves '[Other]' from 4 to 5, which Other's unchanged RangeFirst now addresses
  // as index 0.
  moved.InsertAt(0, CStringDuplicate("new"));
  EXPECT_EQ((std::vector<int>{5, 6, 5, 6}), Selection(moved));
  EXPECT_STREQ("[Other]", moved.LineInRange(nullptr, 0, 101));
}

TEST(SectionsTest, EveryLoadSelectsTheWholeList) {
  ScopedTempDir dir;
  std::string path = dir.File("files.bbs");
  // Four lines separated by CR LF, the last without a line end.
  WriteFileBytes(path, "[Main]\r\nx\r\n[Other]\r\ny");
  // Built with a path, the collection holds the file's four lines with all of them selected.
  OptionCollection list(16, 16, path.c_str(), &SystemFileSystem());
  EXPECT_EQ((std::vector<int>{0, 4, 0, 4}), Selection(list));
  list.SelectSection("other");
  EXPECT_EQ((std::vector<int>{3, 4, 3, 4}), Selection(list));
  // Reading again replaces the selection of Other with the whole list.
  EXPECT_EQ(LoadStatus::kLoaded, list.ReadListFile(SystemFileSystem()));
  EXPECT_EQ((std::vector<int>{0, 4, 0, 4}), Selection(list));
  list.SelectSection("other");
  // A failed load empties the list and selects all of it.
  std::remove(path.c_str());
  // With the file gone, the read returns kMissing and the list is left empty with every bound 0.
  EXPECT_EQ(LoadStatus::kMissing, list.ReadListFile(SystemFileSystem()));
  EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), Selection(list));
}

}  // namespace
}  // namespace fbrenew
