// The patterns of --ignore, the same on every build.
#include "upkeep/name_pattern.h"

#include <gtest/gtest.h>

namespace fbrenew {
namespace {

TEST(MatchesNamePattern, Table) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // '*' matches any run, including none, and '?' exactly one character. A set is one character,
  // negated by '!' or '^'; a ']' first in it and a '-' last in it are literal. Ranges and letters
  // match without regard to ASCII case, as [A-C] matching b, but bytes beyond ASCII are never
  // folded. A '[' without a closing ']' is literal.
  const Case cases[] = {
      {"*", "ANY.ZIP", true},
      {"*.txt", "README.TXT", true},
      {"*.txt", "README.TXT.ZIP", false},
      {"*.txt", "a.txt.txt", true},
      {"*.*", "NOEXT", false},
      {"*READ*", "xxREADyy", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"**", "", true},
      {"", "", true},
      {"", "x", false},
      {"x", "", false},
      {"?", "a", true},
      {"?", "", false},
      {"?", "ab", false},
      {"FILE?.ZIP", "file1.zip", true},
      {"FILE?.ZIP", "FILE.ZIP", false},
      {"FILES.BBS", "files.bbs", true},
      {"files.bbs", "FILES.BB", false},
      // Only 'a'..'z' fold: '_' is no 'DEL' in upper case.
      {"a_b",
       "A\x7F"
       "B",
       false},
      {"caf\xC3\xA9", "CAF\xC3\x89", false},
      {"[0-9]*", "2026.LOG", true},
      {"[0-9]*", "X2026.LOG", false},
      {"[abc].zip", "B.ZIP", true},
      {"[abc].zip", "D.ZIP", false},
      {"[a-c].zip", "b.zip", true},
      {"[A-C].zip", "b.zip", true},
      {"[a-c].zip", "d.zip", false},
      {"[!._]*", "GAME.ZIP", true},
      {"[!._]*", ".hidden", false},
      {"[!._]*", "_temp", false},
      {"[^0-9]*", "A1", true},
      {"[^0-9]*", "1A", false},
      {"[]x]", "]", true},
      {"[]x]", "x", true},
      {"[!]]", "]", false},
      {"[!]]", "a", true},
      {"[a-]", "-", true},
      {"[a-]", "b", false},
      // A '[' without its ']' is an ordinary character.
      {"[abc", "[abc", true},
      {"[abc", "a", false},
      {"x[", "x[", true},
      {"*[", "ab[", true},
      {"[*", "[anything", true},
      // A set is one character, never none or two.
      {"a[bc]d", "ad", false},
      {"a[bc]d", "abcd", false},
      {"*[0-9]", "LOG2", true},
      {"*[0-9]", "LOG", false},
  };
  // There is no SCOPED_TRACE here, so the failure message names both the pattern and the name.
  for (const Case& c : cases) {
    EXPECT_EQ(c.matches, MatchesNamePattern(c.pattern, c.name))
        << "pattern '" << c.pattern << "', name '" << c.name << "'";
  }
}

}  // namespace
}  // namespace fbrenew
