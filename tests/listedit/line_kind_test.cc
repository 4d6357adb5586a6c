// The one classification of list lines that every edit uses.
#include "listedit/line_kind.h"

#include <gtest/gtest.h>

namespace fbrenew {
namespace {

TEST(LineKind, ByTheFirstCharacterAfterBlanksAndTabs) {
  struct Case {
    const char* line;
    LineKind kind;
    bool belongs_to_entry_above;
  };
  const Case cases[] = {
      {nullptr, LineKind::kBlank, false},
      {"", LineKind::kBlank, false},
      {" \t ", LineKind::kBlank, true},  // begins with a blank
      {"\t", LineKind::kBlank, false},
      {"-----", LineKind::kSeparator, false},
      {"   ----- Archive -----", LineKind::kSeparator, true},
      {"|more", LineKind::kContinuation, true},
      {"\t| more", LineKind::kContinuation, true},
      {"                               | more", LineKind::kContinuation, true},
      {"   carried on", LineKind::kIndented, true},
      {"\ttabbed", LineKind::kEntry, false},
      {"GAME.ZIP a game", LineKind::kEntry, false},
      {"+GAME.ZIP", LineKind::kEntry, false},
      {"\xE9.ZIP", LineKind::kEntry, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line == nullptr ? "<null>" : c.line);
    EXPECT_EQ(c.kind, KindOf(c.line));
    EXPECT_EQ(c.belongs_to_entry_above, BelongsToEntryAbove(c.line));
  }
}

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
