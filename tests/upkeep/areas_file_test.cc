// The areas file of --areas: a list and, perhaps, its directory per line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/upkeep_command.h"

namespace fbrenew {
namespace {

// Renders each area as [list|directory], so an area without a directory shows an empty field after
// the bar, as in [files.bbs|].
std::string Shown(const std::vector<Area>& areas) {
  std::string text;
  for (const Area& area : areas)
    text += "[" + area.list + "|" + area.directory + "]";
  return text;
}

TEST(ParseAreasFile, Table) {
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
    // The expected Shown() text when ok is true, else the whole error, which starts with the name
    // passed to ParseAreasFile and the line counted from 1.
    const char* areas_or_error;
  };
  // In "three words" the first line parses, so the error names areas.txt:2; a byte-order mark is
  // dropped before a '#' is looked for, so a commented first line still counts as a comment.
  const Case cases[] = {
      {"lists, with and without their directories",
       "files.bbs\nutil/files.bbs /srv/ftp/util\n", true,
       "[files.bbs|][util/files.bbs|/srv/ftp/util]"},
      {"CR LF lines, blanks and tabs around the words",
       "  a.bbs \t dir \r\n\tb.bbs\r\n", true, "[a.bbs|dir][b.bbs|]"},
      {"comments and blank lines are skipped",
       "# the areas\n; a comment\n   # indented\n\n \t \na.bbs\n", true,
       "[a.bbs|]"},
      {"a comment may hold what a line may not",
       "# the \"Utilities area\nb.bbs\n; x \"y\n   # too many words here\n",
       true, "[b.bbs|]"},
      {"quotes keep blanks in a word",
       "\"My Files/files.bbs\" \"D:/My Files\"\n", true,
       "[My Files/files.bbs|D:/My Files]"},
      {"a byte-order mark",
       "\xEF\xBB\xBF"
       "a.bbs\n",
       true, "[a.bbs|]"},
      {"a byte-order mark before a comment",
       "\xEF\xBB\xBF# the \"areas\na.bbs\n", true, "[a.bbs|]"},
      {"no line end at the end", "a.bbs", true, "[a.bbs|]"},
      {"an empty file", "", true, ""},
      {"a '#' inside a word is part of it", "a#1.bbs\n", true, "[a#1.bbs|]"},
      {"three words", "a.bbs\nb.bbs dir extra\n", false,
       "areas.txt:2: a line holds a list and, at most, its directory"},
      {"an unclosed quote", "\"a.bbs\n", false,
       "areas.txt:1: a double quote is not closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Area> areas;
    std::string error;
    EXPECT_EQ(c.ok, ParseAreasFile("areas.txt", c.bytes, &areas, &error));
    // On success only the areas are compared and on failure only the error, so a case never checks
    // both.
    EXPECT_EQ(c.areas_or_error, c.ok ? Shown(areas) : error);
  }
}

}  // namespace
}  // namespace fbrenew
