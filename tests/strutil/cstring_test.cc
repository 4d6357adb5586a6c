// The null-safe C-string routines: measuring, moving and copying, the
// short-string conversions, the four comparisons with their exact results,
// searching, upper-casing, and heap copies.
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "strutil/cstring.h"

namespace fbrenew {
namespace {

using std::string_literals::operator""s;

// Shows a possibly-null argument in a failure message.
std::string Show(const char* text) {
  // Quotes a real string and writes <null> for a null pointer, so a failure message tells null
  // apart from empty.
  return text != nullptr ? "'" + std::string(text) + "'" : "<null>";
}

// Builds the text from the length rather than from a NUL, so embedded NULs and an unterminated
// text array come through whole.
std::string ShortText(const ShortString& s) {
  return std::string(s.text, s.length);
}

ShortString MakeShort(const std::string& text) {
  ShortString s;
  // The length is one unsigned char, so the texts given here stay at 255 bytes or fewer; memcpy
  // copies no NUL after them.
  s.length = static_cast<unsigned char>(text.size());
  std::memcpy(s.text, text.data(), text.size());
  return s;
}

// ---- Measuring -------------------------------------------------------------

TEST(CStringLengthTest, NullAndEmptyAreZero) {
  EXPECT_EQ(0u, CStringLength(nullptr));
  EXPECT_EQ(0u, CStringLength(""));
  // EmptyCString counts as empty, just like a null pointer and a literal "".
  EXPECT_EQ(0u, CStringLength(EmptyCString));
  EXPECT_EQ(3u, CStringLength("abc"));
}

TEST(CStringLengthTest, CountsUpToTheFirstNul) {
  // The literal holds five characters, but counting stops at the embedded NUL after "ab".
  EXPECT_EQ(2u, CStringLength("ab\0cd"));
  // A byte of 0xFF counts as a character whatever the signedness of char.
  EXPECT_EQ(1u, CStringLength("\xFF"));
}

TEST(CStringLengthTest, LongestStringTheProgramKeeps) {
  std::string longest(kMaxCStringLength, 'x');
  EXPECT_EQ(kMaxCStringLength, CStringLength(longest.c_str()));
}

TEST(CStringEndTest, NullGivesNull) {
  // Both the char* and the const char* overloads are checked.
  EXPECT_EQ(nullptr, CStringEnd(static_cast<char*>(nullptr)));
  EXPECT_EQ(nullptr, CStringEnd(static_cast<const char*>(nullptr)));
}

TEST(CStringEndTest, PointsAtTheTerminator) {
  char empty[] = "";
  EXPECT_EQ(empty, CStringEnd(empty));
  char text[] = "abc";
  EXPECT_EQ(text + 3, CStringEnd(text));
  const char* constant = "files.bbs";
  // "files.bbs" has nine characters, so its terminator sits at offset 9.
  EXPECT_EQ(constant + 9, CStringEnd(constant));
}

// ---- Moving and copying ----------------------------------------------------

TEST(MoveBytesTest, OverlappingMovesKeepWhatTheSourceHeld) {
  struct Case {
    std::size_t to;
    std::size_t from;
    std::size_t count;
    const char* expected;
  };
  // Traced on "abcdef": moving the four bytes "abcd" to offset 2 gives "ab" + "abcd" = "ababcd",
  // whereas a first-to-last copy would reread the 'a' and 'b' it had just written and give
  // "ababab".
  const Case cases[] = {
      {2, 0, 4, "ababcd"},  // upwards: must copy from the last byte down
      {0, 2, 4, "cdefef"},  // downwards: must copy from the first byte up
      {1, 0, 5, "aabcde"},
      {0, 1, 5, "bcdeff"},
      {3, 3, 3, "abcdef"},  // onto itself
      {0, 4, 2, "efcdef"},  // apart
      {2, 0, 0, "abcdef"},
  };
  for (const Case& c : cases) {
    char buffer[] = "abcdef";
    // The result is the destination pointer, whatever the direction and count.
    void* result = MoveBytes(buffer + c.to, buffer + c.from, c.count);
    EXPECT_EQ(static_cast<void*>(buffer + c.to), result)
        << c.to << " " << c.from << " " << c.count;
    EXPECT_STREQ(c.expected, buffer)
        << c.to << " " << c.from << " " << c.count;
  }
}

TEST(MoveBytesTest, CountZeroTouchesNeitherPointer) {
  // With a count of zero, null pointers are accepted and the destination comes back unchanged.
  EXPECT_EQ(nullptr, MoveBytes(nullptr, nullptr, 0));
  char buffer[] = "abc";
  EXPECT_EQ(static_cast<void*>(buffer), MoveBytes(buffer, nullptr, 0));
  EXPECT_STREQ("abc", buffer);
}

TEST(CStringCopyTest, NullDestinationWritesNothingAndGivesNull) {
  EXPECT_EQ(nullptr, CStringCopy(nullptr, "abc"));
  EXPECT_EQ(nullptr, CStringCopy(nullptr, nullptr));
}

TEST(CStringCopyTest, NullSourceEmptiesTheDestination) {
  char buffer[] = "xyz";
  // A null source is copied as the empty string: only buffer[0] becomes NUL, and "yz" after it
  // stays.
  EXPECT_EQ(buffer, CStringCopy(buffer, nullptr));
  EXPECT_EQ("\0yz"s, std::string(buffer, 3));
}

TEST(CStringCopyTest, CopiesTheCharactersAndTheNulOnly) {
  const char* sources[] = {"", "a", "abc", "NODELIST.008 Nodelist"};
  for (const char* source : sources) {
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(buffer, CStringCopy(buffer, source)) << Show(source);
    EXPECT_STREQ(source, buffer) << Show(source);
    std::size_t length = std::strlen(source);
    // Guard bytes past the NUL stay '#', so the copy writes exactly length + 1 bytes and pads
    // nothing.
    for (std::size_t i = length + 1; i < sizeof buffer; ++i) {
      EXPECT_EQ('#', buffer[i]) << Show(source) << " byte " << i;
    }
  }
}

TEST(CStringCopyMaxTest, CopiesAtMostMaximumCharactersAndANul) {
  struct Case {
    const char* source;
    std::size_t maximum;
    const char* expected;
  };
  // With maximum 3 on "abcdef" the result is "abc", and maximum 0 writes only the NUL; a null
  // source gives "" too.
  const Case cases[] = {
      {"abcdef", 3, "abc"},    {"abcdef", 0, ""},
      {"abcdef", 5, "abcde"},  {"abcdef", 6, "abcdef"},
      {"abcdef", 7, "abcdef"}, {"abcdef", 20, "abcdef"},
      {"", 4, ""},             {nullptr, 4, ""},
      {nullptr, 0, ""},
  };
  for (const Case& c : cases) {
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(buffer, CStringCopyMax(buffer, c.source, c.maximum))
        << Show(c.source) << " max " << c.maximum;
    EXPECT_STREQ(c.expected, buffer)
        << Show(c.source) << " max " << c.maximum;
    // The destination is maximum + 1 bytes; the guard bytes after it stay.
    for (std::size_t i = c.maximum + 1; i < sizeof buffer; ++i) {
      EXPECT_EQ('#', buffer[i])
          << Show(c.source) << " max " << c.maximum << " byte " << i;
    }
  }
}

TEST(CStringCopyMaxTest, NullDestinationWritesNothingAndGivesNull) {
  // A null destination gives null whatever the source and maximum.
  EXPECT_EQ(nullptr, CStringCopyMax(nullptr, "abc", 3));
  EXPECT_EQ(nullptr, CStringCopyMax(nullptr, nullptr, 0));
}

// ---- Short strings ---------------------------------------------------------

TEST(CStringFromShortTest, CopiesTheCharactersAndAppendsANul) {
  // The texts run up to 255 characters, the longest a ShortString holds here, and the 260-byte
  // buffer leaves room for the NUL and the guard bytes.
  const std::string texts[] = {"", "a", "nodelist.008", std::string(255, 'z')};
  for (const std::string& text : texts) {
    char buffer[260];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(buffer, CStringFromShort(buffer, MakeShort(text)))
        << text.size();
    EXPECT_EQ(text, std::string(buffer)) << text.size();
    // Nothing is written past the appended NUL.
    for (std::size_t i = text.size() + 1; i < sizeof buffer; ++i) {
      EXPECT_EQ('#', buffer[i]) << text.size() << " byte " << i;
    }
  }
}

TEST(CStringFromShortTest, ANulInsideTheShortStringEndsTheCString) {
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  // The short string holds five bytes, but the C string stops at the NUL after "ab".
  CStringFromShort(buffer, MakeShort("ab\0cd"s));
  EXPECT_EQ(2u, CStringLength(buffer));
  EXPECT_STREQ("ab", buffer);
}

TEST(CStringFromShortTest, NullDestinationGivesNull) {
  EXPECT_EQ(nullptr, CStringFromShort(nullptr, MakeShort("abc")));
}

TEST(CStringToShortTest, HoldsTheString) {
  // Bytes above 127 are kept as they are.
  const char* texts[] = {"", "a", "FOO.ZIP", "\xE9t\xE9"};
  for (const char* text : texts) {
    ShortString s = CStringToShort(text);
    EXPECT_EQ(std::strlen(text), s.length) << Show(text);
    EXPECT_EQ(std::string(text), ShortText(s)) << Show(text);
  }
  // Exactly 255 characters fit, with nothing lost.
  EXPECT_EQ(std::string(255, 'q'),
            ShortText(CStringToShort(std::string(255, 'q').c_str())));
}

TEST(CStringToShortTest, NullGivesTheEmptyShortString) {
  EXPECT_EQ(0, CStringToShort(nullptr).length);
}

TEST(CStringToShortTest, LongerStringKeepsItsFirst255Characters) {
  std::string text;
  // Three hundred letters cycle through a to z; only the first 255 are kept, and the length is
  // capped at 255.
  for (int i = 0; i < 300; ++i) text += static_cast<char>('a' + i % 26);
  ShortString s = CStringToShort(text.c_str());
  EXPECT_EQ(255, s.length);
  EXPECT_EQ(text.substr(0, 255), ShortText(s));
}

TEST(ShortStringTest, RoundTripThroughACString) {
  char buffer[256];
  // The 256-byte buffer fits the longest short string plus its NUL.
  CStringFromShort(buffer, CStringToShort("nodelist.008"));
  EXPECT_STREQ("nodelist.008", buffer);
}

// ---- Comparing -------------------------------------------------------------

struct CompareCase {
  const char* first;
  const char* second;
  // The exact value is compared, not just its sign.
  int expected;
};

TEST(CStringCompareTest, ResultIsTheDifferenceOfTheFirstDifferingBytes) {
  // A null string counts as empty. Traced: "ab" against "abc" reaches the NUL (0) against 'c' (99)
  // and gives -99, and "\xE9" against "e" gives 233 - 101 = 132, which holds only if bytes are
  // compared as unsigned.
  const CompareCase cases[] = {
      {nullptr, nullptr, 0},
      {nullptr, "", 0},
      {"", nullptr, 0},
      {"abc", "abc", 0},
      {"abc", "abd", -1},
      {"abd", "abc", 1},
      {"ab", "abc", -99},  // the NUL against 'c'
      {"abc", "ab", 99},
      {nullptr, "a", -97},
      {" ", nullptr, 32},
      {"\xE9", "e", 132},  // bytes are unsigned
      {"e", "\xE9", -132},
      {"\xFF", "", 255},
      {"", "\xFF", -255},
      {"a", "_", 2},
      {"abc", "ABC", 32},
      {"a", "B", 31},
      {"nodelist.001", "NODELIST.001", 32},
  };
  for (const CompareCase& c : cases) {
    EXPECT_EQ(c.expected, CStringCompare(c.first, c.second))
        << Show(c.first) << " vs " << Show(c.second);
  }
}

TEST(CStringCompareNoCaseTest, FoldsOnlyLowerCaseLettersWhereBytesDiffer) {
  // Before subtracting, only 'a' to 'z' are raised by 32, on both sides: null against "x" gives 0
  // - 'X' = -88, and '`' against "A" gives 96 - 65 = 31 because '`' is not folded.
  const CompareCase cases[] = {
      {nullptr, nullptr, 0},
      {nullptr, "", 0},
      {"abc", "ABC", 0},
      {"NoDeList", "nOdElIsT", 0},
      {"a", "_", -30},  // 'A' (65) against '_' (95): letters before 91..96
      {"_", "a", 30},
      {"z", "[", -1},   // 'Z' against '['
      {"`", "A", 31},
      {"{", "a", 58},   // '{' is no letter: 123 against 'A'
      {"a", "B", -1},
      {"B", "a", 1},
      {"abcd", "ABCE", -1},  // the scan goes on past folded pairs
      {"ab", "ABC", -67},    // the NUL against 'C'
      {"ABC", "ab", 67},
      {"\xE9", "\xC9", 32},  // bytes above 127 do not fold
      {"\xE9", "e", 164},    // 233 against 'E'
      {nullptr, "x", -88},
  };
  for (const CompareCase& c : cases) {
    EXPECT_EQ(c.expected, CStringCompareNoCase(c.first, c.second))
        << Show(c.first) << " vs " << Show(c.second);
  }
}

struct CompareMaxCase {
  const char* first;
  const char* second;
  // At most this many bytes are compared; with zero the strings count as equal whatever they hold.
  std::size_t maximum;
  int expected;
};

TEST(CStringCompareMaxTest, ComparesAtMostMaximumBytes) {
  // "abcX" and "abcY" agree in their first three bytes, so maximum 3 gives 0 and maximum 4 reaches
  // 'X' - 'Y' = -1; a maximum past both ends, such as 50 or 100, behaves like the plain
  // comparison.
  const CompareMaxCase cases[] = {
      {"abcX", "abcY", 3, 0},
      {"abcX", "abcY", 4, -1},
      {"abcX", "abcY", 100, -1},
      {"ab", "abc", 2, 0},
      {"ab", "abc", 3, -99},
      {"abc", "ab", 2, 0},
      {"abc", "ab", 3, 99},
      {"abc", "ab", 50, 99},
      {"abc", "abc", 50, 0},
      {"abc", "ABC", 1, 32},
      {"\xE9", "e", 1, 132},
      {nullptr, "", 5, 0},
      {nullptr, "a", 5, -97},
      {"a", nullptr, 5, 97},
      {"abc", "xyz", 0, 0},
      {nullptr, "xyz", 0, 0},
      {nullptr, nullptr, 0, 0},
  };
  for (const CompareMaxCase& c : cases) {
    EXPECT_EQ(c.expected, CStringCompareMax(c.first, c.second, c.maximum))
        << Show(c.first) << " vs " << Show(c.second) << " max " << c.maximum;
  }
}

TEST(CStringCompareMaxTest, StopsAtMaximumInAnUnterminatedSecondString) {
  // The array has no terminator, so with maximum 3 the routine must not read past its third byte.
  const char second[3] = {'a', 'b', 'c'};
  EXPECT_EQ(0, CStringCompareMax("abc", second, 3));
  // 'a' against 'c' at the third byte gives -2.
  EXPECT_EQ(-2, CStringCompareMax("aba", second, 3));
}

TEST(CStringCompareMaxNoCaseTest, FoldsAndComparesAtMostMaximumBytes) {
  // "nodelist.008" and "NODELIST.001" first differ at byte 12, where '8' - '1' = 7, so maximum 11
  // still gives 0.
  const CompareMaxCase cases[] = {
      {"NODELIST.A12", "nodelist", 8, 0},
      {"NODELIST.A12", "nodelist", 9, 46},  // '.' against the NUL
      {"nodelist.008", "NODELIST.001", 12, 7},
      {"nodelist.008", "NODELIST.001", 11, 0},
      {"a", "_", 1, -30},
      {"abc", "ABD", 3, -1},
      {"abc", "ABD", 2, 0},
      {"ab", "ABC", 3, -67},
      {"\xE9", "\xC9", 1, 32},
      {nullptr, "", 1, 0},
      {"abc", "xyz", 0, 0},
      {nullptr, nullptr, 0, 0},
  };
  for (const CompareMaxCase& c : cases) {
    EXPECT_EQ(c.expected,
              CStringCompareMaxNoCase(c.first, c.second, c.maximum))
        << Show(c.first) << " vs " << Show(c.second) << " max " << c.maximum;
  }
}

// ---- Searching and case ----------------------------------------------------

TEST(CStringFindTest, FindsTheFirstMatchAmongLengthPlusOneBytes) {
  struct Case {
    const char* text;
    char character;
    int expected;  // offset of the match, -1 for none
  };
  const Case cases[] = {
      {"abc", 'a', 0},       {"abc", 'c', 2},   {"abab", 'b', 1},
      {"abc", '\0', 3},      {"", '\0', 0},     {"abc", 'd', -1},
      {"abc", 'A', -1},      {"", 'a', -1},     {"caf\xE9", '\xE9', 3},
      {"ab\0c", 'c', -1},  // beyond the terminator is not searched
  };
  for (const Case& c : cases) {
    // The storage holds the text, its NUL and then a 'c'; for "ab\0c" (strlen 2) that 'c' sits
    // right past the terminator and must not be found.
    std::string storage(c.text, std::strlen(c.text) + 1);
    storage += "c";  // a byte after the terminator that must not be found
    char* text = &storage[0];
    // An offset becomes an address in this storage, and -1 means a null result.
    char* expected = c.expected < 0 ? nullptr : text + c.expected;
    EXPECT_EQ(expected, CStringFind(text, c.character))
        << Show(c.text) << " for " << static_cast<int>(c.character);
    // The const overload must give the same addresses.
    EXPECT_EQ(expected,
              CStringFind(static_cast<const char*>(text), c.character))
        << Show(c.text) << " for " << static_cast<int>(c.character);
  }
}

TEST(CStringFindTest, NullStringGivesNullAlsoForNul) {
  // A null string gives null even when searching for NUL, where a real string would give its
  // terminator.
  EXPECT_EQ(nullptr, CStringFind(static_cast<char*>(nullptr), 'a'));
  EXPECT_EQ(nullptr, CStringFind(static_cast<char*>(nullptr), '\0'));
  EXPECT_EQ(nullptr, CStringFind(static_cast<const char*>(nullptr), '\0'));
}

TEST(CStringFindTest, FindingNulGivesTheSameAddressAsCStringEnd) {
  char text[] = "files.bbs";
  EXPECT_EQ(CStringEnd(text), CStringFind(text, '\0'));
}

TEST(CStringUpperTest, UpperCasesOnlyAToZInPlace) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // '`' (96) and '{' (123) sit beside 'a'..'z', and '@' (64) and '[' (91) beside 'A'..'Z'; all
  // four stay as they are.
  const Case cases[] = {
      {"a1b_z{", "A1B_Z{"},
      {"`az{@AZ[", "`AZ{@AZ["},  // the neighbours of both letter ranges
      {"nodelist.008", "NODELIST.008"},
      {"\xE9t\xE9", "\xE9T\xE9"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string storage(c.text);
    char* text = &storage[0];
    // The same pointer comes back, and the change is made in the storage itself.
    EXPECT_EQ(text, CStringUpper(text)) << Show(c.text);
    EXPECT_STREQ(c.expected, text) << Show(c.text);
  }
}

TEST(CStringUpperTest, NullGivesNull) {
  EXPECT_EQ(nullptr, CStringUpper(nullptr));
}

// ---- Heap copies -----------------------------------------------------------

// Every byte at every place of the eight: only 'a'..'z' are folded, and
// the key stops at the string's end or after `count` bytes.
TEST(FoldedPrefixTest, FoldsOnlyAsciiLowerCaseLettersInEachPlace) {
  // Each place from 0 to 7 gets each non-zero byte, after 'k' filler and before "zz"; byte 0 is
  // left out because it would end the string there.
  for (int place = 0; place < 8; ++place) {
    for (int byte = 1; byte < 256; ++byte) {
      std::string text(static_cast<std::size_t>(place), 'k');
      text += static_cast<char>(byte);
      text += "zz";
      std::uint64_t expected = 0;
      // The expected key puts byte k in bits 8k to 8k + 7, so "ab" gives 'A' | 'B' << 8 = 0x4241;
      // bytes past the string's end stay zero, so place 0 leaves bytes 3 to 7 empty.
      for (std::size_t k = 0; k < 8 && k < text.size(); ++k) {
        unsigned char c = static_cast<unsigned char>(text[k]);
        if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
        expected |= static_cast<std::uint64_t>(c) << (8 * k);
      }
      ASSERT_EQ(expected, FoldedPrefix(text.c_str(), 8))
          << "byte " << byte << " at " << place;
      // Read eight at once, whatever follows the string's end.
      std::string padded = text.substr(0, 8) + std::string(1, '\0') +
                           static_cast<char>(byte) + "tail";
      // padded has a NUL after at most eight bytes, then the tested byte and "tail"; the
      // eight-byte read must ignore those even where they fall inside the eight.
      ASSERT_EQ(expected, FoldedPrefixOfEight(padded.c_str()));
    }
  }
  // Null gives the key 0.
  EXPECT_EQ(0u, FoldedPrefix(nullptr, 8));
  // Folding stops at the first NUL, so "ab\0cd" gives the key of "AB".
  EXPECT_EQ(FoldedPrefix("AB", 8), FoldedPrefix("ab\0cd", 8));
  // A count of 3 keeps only the first three bytes.
  EXPECT_EQ(FoldedPrefix("ABC", 3), FoldedPrefix("abcdefgh", 3));
  // A string that ends inside the eight: nothing after its NUL counts.
  for (std::size_t length = 0; length < 8; ++length) {
    // For lengths 0 to 7, the bytes after the NUL (0x01 and then 'z's) fill the rest of the eight
    // and must not reach the key.
    std::string bytes = std::string("abcdefgh").substr(0, length) + '\0' +
                        "\x01zzzzzzz";
    EXPECT_EQ(FoldedPrefix(bytes.c_str(), 8), FoldedPrefixOfEight(bytes.c_str()))
        << length;
  }
}

TEST(CStringDuplicateTest, NullAndEmptyGiveNull) {
  // No heap copy is made for null or empty text; both give null.
  EXPECT_EQ(nullptr, CStringDuplicate(nullptr));
  EXPECT_EQ(nullptr, CStringDuplicate(""));
  EXPECT_EQ(nullptr, CStringDuplicate(EmptyCString));
}

TEST(CStringDuplicateTest, GivesAnIndependentCopyWithItsNul) {
  // The texts run from one character up to kMaxCStringLength.
  const std::string texts[] = {"x", "nodelist.008 Nodelist for day 8",
                               std::string(kMaxCStringLength, 'L')};
  for (const std::string& text : texts) {
    std::string source = text;
    char* copy = CStringDuplicate(source.c_str());
    ASSERT_NE(nullptr, copy) << text.size();
    // The copy lives at an address of its own.
    EXPECT_NE(source.c_str(), copy) << text.size();
    // Compares length + 1 bytes, so the copied NUL is checked too.
    EXPECT_EQ(0, std::memcmp(text.c_str(), copy, text.size() + 1))
        << text.size();
    // Changing the source afterwards leaves the copy as it was.
    source[0] = '#';
    EXPECT_EQ(text[0], copy[0]) << text.size();
    CStringDispose(copy);
  }
}

// Disposing of null is accepted.
TEST(CStringDisposeTest, NullIsIgnored) { CStringDispose(nullptr); }

}  // namespace
}  // namespace fbrenew
