// The one classification of list lines that every edit uses.
#include "listedit/line_kind.h"

#include <gtest/gtest.h>

namespace fbrenew {
namespace {

// Only blanks and tabs are skipped before the deciding character, so null and all-blank lines are
// kBlank. A tab counts before '|' and '-' but not as indentation: "\ttabbed" is an entry, while
// three blanks make an indented line. '+' and bytes above 127 start entries.
TEST(LineKind, ByTheFirstCharacterAfterBlanksAndTabs) {
  struct Case {
    const char* line;
    LineKind kind;
  };
  const Case cases[] = {
      {nullptr, LineKind::kBlank},
      {"", LineKind::kBlank},
      {" \t ", LineKind::kBlank},
      {"\t", LineKind::kBlank},
      {"-----", LineKind::kSeparator},
      {"   ----- Archive -----", LineKind::kSeparator},
      {"|more", LineKind::kContinuation},
      {"\t| more", LineKind::kContinuation},
      {"                               | more", LineKind::kContinuation},
      {"   carried on", LineKind::kIndented},
      {"\ttabbed", LineKind::kEntry},
      {"GAME.ZIP a game", LineKind::kEntry},
      {"+GAME.ZIP", LineKind::kEntry},
      {"\xE9.ZIP", LineKind::kEntry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line == nullptr ? "<null>" : c.line);
    EXPECT_EQ(c.kind, KindOf(c.line));
  }
}

// Entry and indented lines may start a group, and blank and separator lines end one. Continuation
// lines do neither, so a '|' line inside a group never splits it.
TEST(LineKind, TextLinesStartGroupsBlankAndSeparatorLinesEndThem) {
  EXPECT_TRUE(IsTextLine(LineKind::kEntry));
  EXPECT_TRUE(IsTextLine(LineKind::kIndented));
  EXPECT_FALSE(IsTextLine(LineKind::kContinuation));
  EXPECT_FALSE(IsTextLine(LineKind::kBlank));
  EXPECT_FALSE(IsTextLine(LineKind::kSeparator));
  EXPECT_TRUE(EndsGroup(LineKind::kBlank));
  EXPECT_TRUE(EndsGroup(LineKind::kSeparator));
  EXPECT_FALSE(EndsGroup(LineKind::kContinuation));
  EXPECT_FALSE(EndsGroup(LineKind::kIndented));
}

}  // namespace
}  // namespace fbrenew
