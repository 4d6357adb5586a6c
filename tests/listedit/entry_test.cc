// Which lines are an entry's own, and the name an entry line gives.
#include "listedit/entry.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fbrenew {
namespace {

TEST(EntryTest, WhichLinesBelongToTheEntryAbove) {
  struct Case {
    const char* line;
    bool bars;       // a replace or remove
    bool indented;   // the same with -i
    bool placement;  // never separated from the entry by a new one
  };
  const Case cases[] = {
      {"|more", true, true, true},
      {"   | more", true, true, true},
      {"\t| more", true, true, true},
      {"   more", false, true, true},
      {"   -----", false, true, true},
      {"   ", false, false, true},  // blanks, but beginning with one
      {"", false, false, false},
      {nullptr, false, false, false},
      {"NEXT.ZIP n", false, false, false},
      {"\tmore", false, false, false},
      {"-----", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line == nullptr ? "<null>" : c.line);
    EXPECT_EQ(c.bars, BelongsToEntry(c.line, EntryLines::kBars));
    EXPECT_EQ(c.indented, BelongsToEntry(c.line, EntryLines::kIndented));
    EXPECT_EQ(c.placement, BelongsToEntry(c.line, EntryLines::kPlacement));
  }
}

TEST(EntryTest, TheEntrysLinesEndAtTheFirstThatIsNotItsOwn) {
  std::ostringstream reports;
  TextCollection list(16, 16);
  list.SetReportStream(&reports);
  for (const char* line : {"A.ZIP a", "| bar", "  indented", "   ", "B.ZIP b",
                           "| b's"}) {
    list.AddLine(line);
  }
  EXPECT_EQ(2, EntryLinesEnd(list, 1, 6, EntryLines::kBars));
  EXPECT_EQ(3, EntryLinesEnd(list, 1, 6, EntryLines::kIndented));
  EXPECT_EQ(4, EntryLinesEnd(list, 1, 6, EntryLines::kPlacement));
  EXPECT_EQ(3, EntryLinesEnd(list, 1, 3, EntryLines::kPlacement));  // the end
  EXPECT_EQ(6, EntryLinesEnd(list, 5, 6, EntryLines::kBars));
}

// With -i, an indented description takes its own rules of dashes and the
// lines of blanks inside it (Renegade's lists space theirs so); a line of
// blanks that no indented text follows is not the entry's.
TEST(EntryTest, AnIndentedDescriptionTakesItsRulesAndBlankLines) {
  std::ostringstream reports;
  TextCollection list(16, 16);
  list.SetReportStream(&reports);
  for (const char* line :
       {"RG0930F .ZIP  -=-=-=-", "               ", "      The Renegade BBS",
        "    ------------", "   ", "      v09-30.6", "   ", "", "B.ZIP b",
        "   ", "C.ZIP c"}) {
    list.AddLine(line);
  }
  EXPECT_EQ(6, EntryLinesEnd(list, 1, 11, EntryLines::kIndented));
  EXPECT_EQ(1, EntryLinesEnd(list, 1, 11, EntryLines::kBars));
  EXPECT_EQ(9, EntryLinesEnd(list, 9, 11, EntryLines::kIndented));
}

TEST(EntryTest, TheNameAnEntryLineGives) {
  struct Case {
    const char* line;
    const char* name;
    const char* text;  // what follows the name and its blanks
    bool quoted;
    bool spread;
  };
  const Case cases[] = {
      {"GAME.ZIP    A game", "GAME.ZIP", "A game", false, false},
      {"GAME.ZIP\tA game", "GAME.ZIP", "A game", false, false},
      {"TEMPERATURE_SYSTEM.INO Sketch", "TEMPERATURE_SYSTEM.INO", "Sketch",
       false, false},
      {"NODELIST", "NODELIST", "", false, false},
      {"WDX_NL~1     URL: x", "WDX_NL~1", "URL: x", false, false},
      {"\"My File.zip\" A file", "My File.zip", "A file", true, false},
      {"\"unclosed name", "\"unclosed", "name", false, false},
      {"\"\" empty quotes", "\"\"", "empty quotes", false, false},
      {"RG0930F .ZIP  Renegade", "RG0930F.ZIP", "Renegade", false, true},
      {"A       .Z    one letter", "A.Z", "one letter", false, true},
      {"README  .TXT", "README.TXT", "", false, true},
      // Not the spread form: the dot not in the ninth column, a long
      // extension, or no extension.
      {"FOO .ZIP text", "FOO", ".ZIP text", false, false},
      {"FOO      .ZIP", "FOO", ".ZIP", false, false},
      {"NOTES   .really", "NOTES", ".really", false, false},
      {"TITLE   . text", "TITLE", ". text", false, false},
      {"   indented text", "", "indented text", false, false},
      {"", "", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EntryName entry = ParseEntryName(c.line);
    EXPECT_EQ(c.name, entry.name);
    EXPECT_EQ(c.text, std::string(c.line + entry.text));
    EXPECT_EQ(c.quoted, entry.quoted);
    EXPECT_EQ(c.spread, entry.spread);
  }
  EXPECT_EQ("", ParseEntryName(nullptr).name);
}

}  // namespace
}  // namespace fbrenew
