// The small text edits: SmallerOf, fitting text into a column with PadText,
// replacing an owned C string, appending a character, cutting the front off,
// and stripping characters.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "strutil/cstring.h"
#include "strutil/heap.h"
#include "strutil/string_helpers.h"

namespace fbrenew {
namespace {

// Quotes the text so that a failure message tells a null pointer apart from an empty string.
std::string Show(const char* text) {
  return text != nullptr ? "'" + std::string(text) + "'" : "<null>";
}

// The length goes into one unsigned char, so every source and fill in these cases is kept at 255
// characters or fewer. No terminator is copied, because ShortText reads only `length` bytes.
ShortString MakeShort(const std::string& text) {
  ShortString s;
  s.length = static_cast<unsigned char>(text.size());
  std::memcpy(s.text, text.data(), text.size());
  return s;
}

// Builds the string from exactly `length` bytes, so whatever lies past the length in `text` never
// reaches a comparison.
std::string ShortText(const ShortString& s) {
  return std::string(s.text, s.length);
}

// Each pair is tried in both orders. 65536 against 5 must give 5, so the full value counts and not
// just its low 16 bits, which are 0. The int32 extremes show that the comparison is signed.
TEST(SmallerOfTest, ComparesAsSigned32BitValues) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  struct Case {
    std::int32_t first;
    std::int32_t second;
    std::int32_t expected;
  };
  const Case cases[] = {
      {65536, 5, 5}, {5, 65536, 5},   {-1, 1, -1},         {1, -1, -1},
      {7, 7, 7},     {0, -65536, -65536}, {kMin, kMax, kMin}, {kMax, kMin, kMin},
  };
  // Streams both inputs, so a failing line names its case.
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, SmallerOf(c.first, c.second))
        << c.first << ", " << c.second;
  }
}

// One PadText call and its expected text. Per the tests below, a positive width fills and cuts, a
// negative one only fills, and the flags pick the side to fill.
struct PadCase {
  std::string source;
  std::string fill;
  std::int16_t width;
  std::uint8_t flags;
  std::string expected;
};

// Each case goes through MakeShort and back through ShortText, so results are compared as
// std::string and a mismatch prints as text.
void ExpectPadCases(const PadCase* begin, const PadCase* end) {
  for (const PadCase* c = begin; c != end; ++c) {
    ShortString result =
        PadText(MakeShort(c->source), MakeShort(c->fill), c->width, c->flags);
    EXPECT_EQ(c->expected, ShortText(result))
        << "'" << c->source << "' fill '" << c->fill << "' width "
        << c->width << " flags " << static_cast<int>(c->flags);
  }
}

// A positive width fills a short text to the width and cuts a longer one to
// it. (The entry line fits its name with a negative width, which never cuts:
// the tests of ComposeEntryLine.)
TEST(PadTextTest, PositiveWidthFillsOrCutsToTheWidth) {
  // Sources around width 12. Exactly 12 characters come back unchanged; 13 or 16 are cut to their
  // first 12; an empty source becomes 12 fill characters.
  const PadCase cases[] = {
      {"FOO.ZIP", " ", 12, FillRight, "FOO.ZIP     "},
      {"NODELIST.008", " ", 12, FillRight, "NODELIST.008"},
      {"NODELIST.A08", " ", 12, FillRight, "NODELIST.A08"},
      {"VERYLONGNAME.ZIP", " ", 12, FillRight, "VERYLONGNAME"},
      {"NODELIST.0081", " ", 12, FillRight, "NODELIST.008"},
      {"X", " ", 12, FillRight, "X           "},
      {"", " ", 12, FillRight, "            "},
  };
  ExpectPadCases(std::begin(cases), std::end(cases));
}

TEST(PadTextTest, LeftAndRightFillMakeExactlyTheWidth) {
  const PadCase cases[] = {
      {"abc", "*", 6, FillLeft, "***abc"},
      {"abc", "*", 6, FillRight, "abc***"},
      {"abc", "*", 4, FillLeft, "*abc"},
      {"abcdef", "*", 4, FillLeft, "abcd"},  // a longer source is cut
      {"abc", "*", 3, FillLeft, "abc"},
      {"", "-", 3, FillLeft, "---"},
  };
  ExpectPadCases(std::begin(cases), std::end(cases));
}

// With one character missing, the single fill character goes before the text, so a text one short
// of the width ends flush right.
TEST(PadTextTest, CentrePutsTheExtraFillBeforeTheText) {
  // d missing characters: d / 2 + 1 before the text, the rest after.
  const PadCase cases[] = {
      {"abc", "*", 4, FillCentre, "*abc"},          // d = 1
      {"abc", "*", 5, FillCentre, "**abc"},         // d = 2
      {"abc", "*", 6, FillCentre, "**abc*"},        // d = 3
      {"abc", "*", 7, FillCentre, "***abc*"},       // d = 4
      {"abc", "*", 8, FillCentre, "***abc**"},      // d = 5
      {"abc", "*", 9, FillCentre, "****abc**"},     // d = 6
      {"abc", "*", 3, FillCentre, "abc"},
      {"abcdef", "*", 4, FillCentre, "abcd"},
      {"", "*", 4, FillCentre, "****"},             // d = 4: 3 before, 1 after
  };
  ExpectPadCases(std::begin(cases), std::end(cases));
}

// The fill is used from its first character on each side separately. Centre with d = 5 takes 5 / 2
// + 1 = 3 characters, 'xyx', before the text and 2, 'xy', after it.
TEST(PadTextTest, LongerFillIsRepeatedAndCutMidWay) {
  const PadCase cases[] = {
      {"abc", "xy", 8, FillRight, "abcxyxyx"},
      {"abc", "xy", 8, FillLeft, "xyxyxabc"},
      {"abc", "xy", 8, FillCentre, "xyxabcxy"},  // d = 5: 'xyx' and 'xy'
      {"abc", "xyz", 5, FillRight, "abcxy"},
      {"abc", "xyz", 4, FillLeft, "xabc"},
  };
  ExpectPadCases(std::begin(cases), std::end(cases));
}

// The absolute width acts as a minimum. For "ab" at -5 centred, d = 3, so 2 go before and 1 after,
// giving "**ab*".
TEST(PadTextTest, NegativeWidthPadsButNeverCuts) {
  const PadCase cases[] = {
      {"abcdef", "*", -4, FillRight, "abcdef"},
      {"abcdef", "*", -4, FillLeft, "abcdef"},
      {"abcdef", "*", -4, FillCentre, "abcdef"},
      {"abcd", "*", -4, FillRight, "abcd"},
      {"ab", "*", -4, FillRight, "ab**"},
      {"ab", "*", -4, FillLeft, "**ab"},
      {"ab", "*", -5, FillCentre, "**ab*"},
      {"", " ", -12, FillRight, "            "},
  };
  ExpectPadCases(std::begin(cases), std::end(cases));
}

// Width 0 returns the source whatever the flags. Flags 0 never fill, yet a positive width still
// cuts: "abcdef" at 4 gives "abcd".
TEST(PadTextTest, WidthZeroAndFlagsZeroLeaveTheSource) {
  const PadCase cases[] = {
      {"abc", "*", 0, FillRight, "abc"},
      {"abc", "*", 0, FillCentre, "abc"},
      {"", "*", 0, FillLeft, ""},
      {"abc", "*", 8, 0, "abc"},  // shorter than the width, no fill asked
      {"abc", "*", -8, 0, "abc"},
      {"abcdef", "*", 4, 0, "abcd"},
  };
  ExpectPadCases(std::begin(cases), std::end(cases));
}

// 4 has neither bit 0 nor bit 1 set and adds nothing. 5 sets bit 0 and fills after the text. 6
// sets bit 1 and fills before it. 255 acts like 7.
TEST(PadTextTest, OtherFlagValuesActByBitsZeroAndOneWithoutHalving) {
  const PadCase cases[] = {
      {"abc", "*", 7, 4, "abc"},
      {"abc", "*", 7, 5, "abc****"},
      {"abc", "*", 7, 6, "****abc"},
      {"abc", "*", 7, 7, "****abc"},  // d before, d after, then cut to 7
      {"abc", "*", 7, 255, "****abc"},
  };
  ExpectPadCases(std::begin(cases), std::end(cases));
}

// For "ab" centred at 255, d = 253, so 253 / 2 + 1 = 127 go before and 126 after.
TEST(PadTextTest, FullWidthOf255) {
  const PadCase cases[] = {
      {"", "-", 255, FillRight, std::string(255, '-')},
      {"", "-", -255, FillLeft, std::string(255, '-')},
      {"ab", "-", 255, FillCentre, std::string(127, '-') + "ab" +
                                        std::string(126, '-')},
      {std::string(255, 'n'), "-", 255, FillRight, std::string(255, 'n')},
      {std::string(255, 'n'), "-", 12, FillRight, std::string(12, 'n')},
  };
  ExpectPadCases(std::begin(cases), std::end(cases));
}

// The result must equal the variable's new value, and it must not be the `text` pointer itself.
TEST(ReplaceCStringTest, StoresACopyOfTheNewText) {
  char* variable = CStringDuplicate("old name");
  char text[] = "new name";
  char* result = ReplaceCString(variable, text);
  EXPECT_EQ(variable, result);
  ASSERT_NE(nullptr, variable);
  EXPECT_NE(text, variable);
  EXPECT_STREQ("new name", variable);
  // Changing the source after the call must not reach the stored text, which shows a copy was
  // made.
  text[0] = '#';
  EXPECT_STREQ("new name", variable);
  CStringDispose(variable);
}

// With nothing to release first, the variable simply receives the copy.
TEST(ReplaceCStringTest, NullVariableGetsACopy) {
  char* variable = nullptr;
  EXPECT_STREQ("x", ReplaceCString(variable, "x"));
  EXPECT_STREQ("x", variable);
  CStringDispose(variable);
}

// Empty and null text both end as null, so an empty string is never stored. The loop disposes of
// nothing, because the variable ends null.
TEST(ReplaceCStringTest, EmptyOrNullTextLeavesTheVariableNull) {
  const char* texts[] = {"", nullptr};
  for (const char* text : texts) {
    char* variable = CStringDuplicate("old name");
    EXPECT_EQ(nullptr, ReplaceCString(variable, text)) << Show(text);
    EXPECT_EQ(nullptr, variable) << Show(text);
  }
}

// The old string is released before the copy is made; when the heap then
// fails, the variable must not be left pointing at the released block.
TEST(ReplaceCStringTest, HeapOverflowLeavesNoDanglingVariable) {
  // A countdown of 0 makes the copy's allocation fail, so the call throws HeapOverflow after the
  // old block has gone.
  char* variable = CStringDuplicate("old name");
  SetHeapFailureCountdown(0);
  EXPECT_THROW(ReplaceCString(variable, "new name"), HeapOverflow);
  // Set back to -1 right after the throw, before anything else in the test allocates.
  SetHeapFailureCountdown(-1);
  EXPECT_EQ(nullptr, variable);
}

// The buffer is prefilled with '#', so any byte written past the new terminator shows up.
// Appending '\0' leaves the string as it was.
TEST(AppendCharTest, AppendsOneCharacterAndANul) {
  struct Case {
    const char* text;
    char character;
    const char* expected;
  };
  const Case cases[] = {
      {"", 'x', "x"},
      {"nodelist.008", ' ', "nodelist.008 "},
      {"ab", '\xE9', "ab\xE9"},
      {"abc", '\0', "abc"},
      {"", '\0', ""},
  };
  for (const Case& c : cases) {
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    std::strcpy(buffer, c.text);
    AppendChar(buffer, c.character);
    EXPECT_STREQ(c.expected, buffer)
        << Show(c.text) << " + " << static_cast<int>(c.character);
    // The buffer needs length + 2 bytes and nothing after them is written.
    for (std::size_t i = std::strlen(c.text) + 2; i < sizeof buffer; ++i) {
      EXPECT_EQ('#', buffer[i])
          << Show(c.text) << " + " << static_cast<int>(c.character)
          << " byte " << i;
    }
  }
}

// Counts run from 0, which leaves the text unchanged, up to the full length, which leaves it
// empty. No case asks for more than the length.
TEST(DeleteLeadingTest, RemovesTheFirstCountCharacters) {
  struct Case {
    const char* text;
    std::size_t count;
    const char* expected;
  };
  const Case cases[] = {
      {"/S3", 2, "3"},        {"/", 1, ""},        {"/S12", 2, "12"},
      {"abcdef", 3, "def"},   {"abcdef", 1, "bcdef"},
      {"abcdef", 6, ""},      {"abc", 0, "abc"},   {"", 0, ""},
  };
  for (const Case& c : cases) {
    char buffer[32];
    std::strcpy(buffer, c.text);
    DeleteLeading(buffer, c.count);
    EXPECT_STREQ(c.expected, buffer) << Show(c.text) << " less " << c.count;
  }
}

// Bytes match exactly, so case matters and a high byte such as '\xE9' is found. Removing '\0'
// changes nothing, since the scan stops there.
TEST(RemoveCharTest, RemovesEveryOccurrenceAndKeepsTheOrder) {
  struct Case {
    const char* text;
    char character;
    const char* expected;
  };
  const Case cases[] = {
      {"a-b-c", '-', "abc"},
      {"--a--", '-', "a"},
      {"---", '-', ""},
      {"abc", 'x', "abc"},
      {"aAa", 'a', "A"},  // case matters
      {"\xE9t\xE9", '\xE9', "t"},
      {"abc", '\0', "abc"},
      {"", 'a', ""},
  };
  for (const Case& c : cases) {
    char buffer[32];
    std::strcpy(buffer, c.text);
    RemoveChar(buffer, c.character);
    EXPECT_STREQ(c.expected, buffer)
        << Show(c.text) << " less " << static_cast<int>(c.character);
  }
}

// The buffer itself is returned. An empty or null set removes nothing.
TEST(RemoveCharsTest, RemovesEveryCharacterOfTheSet) {
  struct Case {
    const char* text;
    const char* set;
    const char* expected;
  };
  const Case cases[] = {
      {" [ a b ] ", " ", "[ab]"},
      {"a-b_c", "-_", "abc"},
      {"abcabc", "ca", "bb"},
      {"abc", "abc", ""},
      {"abc", "", "abc"},
      {"abc", nullptr, "abc"},
      {"", " ", ""},
  };
  for (const Case& c : cases) {
    char buffer[32];
    std::strcpy(buffer, c.text);
    EXPECT_EQ(buffer, RemoveChars(buffer, c.set))
        << Show(c.text) << " less " << Show(c.set);
    EXPECT_STREQ(c.expected, buffer)
        << Show(c.text) << " less " << Show(c.set);
  }
}

// A null string comes back null whatever the set, including a null set.
TEST(RemoveCharsTest, NullStringIsReturned) {
  EXPECT_EQ(nullptr, RemoveChars(nullptr, " "));
  EXPECT_EQ(nullptr, RemoveChars(nullptr, nullptr));
}

// Only a full three-byte mark at the very start is dropped. The same bytes later in the text, or a
// two-byte start, are kept.
TEST(ByteOrderMark, OnlyAtTheStartIsItPassedOver) {
  EXPECT_EQ("text", WithoutByteOrderMark("\xef\xbb\xbftext"));
  EXPECT_EQ("text\xef\xbb\xbf", WithoutByteOrderMark("text\xef\xbb\xbf"));
  EXPECT_EQ("\xef\xbb", WithoutByteOrderMark("\xef\xbb"));
}

// Because RemoveChars returns its buffer, the call nests; CStringUpper passes a null through as
// well.
TEST(RemoveCharsTest, NestsInsideCStringUpper) {
  char name[] = " [ main Files ] ";
  EXPECT_STREQ("[MAINFILES]", CStringUpper(RemoveChars(name, " ")));
  EXPECT_EQ(nullptr, CStringUpper(RemoveChars(nullptr, " ")));
}

}  // namespace
}  // namespace fbrenew
