// Converting typed text (UTF-8) and FILE_ID.DIZ text (CP437) into a list's
// character set, with '?' and a count for what the list cannot hold; the
// names the character sets go by.
#include "charset/charset.h"

#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace fbrenew {
namespace {

// One conversion to check: the two character-set names given to Open, the bytes going in, the
// bytes expected out, and how many characters Convert must report as replaced by '?'.
struct ConversionCase {
  const char* from;
  const char* to;
  std::string input;
  std::string expected;
  int replaced;
};

// Opens a fresh converter for each case in [begin, end), so nothing left over from one text can
// reach the next. A failed Open is fatal: the ASSERT returns from this helper with Open's reason
// and skips the remaining cases.
void ExpectConversions(const ConversionCase* begin, const ConversionCase* end) {
  for (const ConversionCase* c = begin; c != end; ++c) {
    // Labels any failure with the direction and the input, since all the cases of one test share
    // the same EXPECT lines.
    SCOPED_TRACE(std::string(c->from) + " -> " + c->to + " of '" + c->input +
                 "'");
    std::string reason;
    std::unique_ptr<CharsetConverter> converter =
        CharsetConverter::Open(c->from, c->to, &reason);
    ASSERT_NE(nullptr, converter) << reason;
    // Starts at -1, so a Convert that never writes the count fails the comparison instead of
    // matching a 0 that happened to be there.
    int replaced = -1;
    EXPECT_EQ(c->expected, converter->Convert(c->input, &replaced));
    EXPECT_EQ(c->replaced, replaced);
  }
}

// Every character here exists in the target, so the count must stay 0. The last three cases carry
// control characters, an embedded NUL and the empty text through unchanged. The NUL case needs
// std::string's length argument, because a plain literal would end at the NUL.
TEST(CharsetConverterTest, ConvertsEachCharacterToItsByteInTheTarget) {
  const ConversionCase cases[] = {
      {"utf-8", "cp437", "caf\xC3\xA9", "caf\x82", 0},
      {"utf-8", "latin1", "caf\xC3\xA9", "caf\xE9", 0},
      {"utf-8", "cp850", "caf\xC3\xA9", "caf\x82", 0},
      {"utf-8", "cp866", "Привет", "\x8F\xE0\xA8\xA2\xA5\xE2", 0},
      {"utf-8", "koi8-r", "Привет", "\xF0\xD2\xC9\xD7\xC5\xD4", 0},
      {"utf-8", "cp1251", "Привет", "\xCF\xF0\xE8\xE2\xE5\xF2", 0},
      {"utf-8", "cp852", "ł", "\x88", 0},
      {"utf-8", "cp858", "€", "\xD5", 0},
      {"utf-8", "latin9", "€", "\xA4", 0},
      {"utf-8", "utf-8", "caf\xC3\xA9", "caf\xC3\xA9", 0},
      // A FILE_ID.DIZ's block art and accents.
      {"cp437", "utf-8", "\xB0\xB1\xB2\xDB", "░▒▓█", 0},
      {"cp437", "cp866", "\xB0\xB1\xB2\xDB", "\xB0\xB1\xB2\xDB", 0},
      {"cp437", "koi8-r", "\xB0\xB1\xB2\xDB", "\x90\x91\x92\x8D", 0},
      {"cp437", "utf-8", "caf\x82", "caf\xC3\xA9", 0},
      {"koi8-r", "cp866", "\xF0\xD2\xC9\xD7\xC5\xD4",
       "\x8F\xE0\xA8\xA2\xA5\xE2", 0},
      // A list line's own characters pass unchanged, NUL included.
      {"utf-8", "cp437", "Nodelist for day 8\t\r\n", "Nodelist for day 8\t\r\n",
       0},
      {"utf-8", "cp437", std::string("a\0b", 3), std::string("a\0b", 3), 0},
      {"utf-8", "cp437", "", "", 0},
  };
  // The whole array is the range; adding a case needs no count kept elsewhere.
  ExpectConversions(std::begin(cases), std::end(cases));
}

// Each character the target lacks gives exactly one '?' and adds one to the count, however many
// bytes it takes in UTF-8. The four-byte sequence between 'x' and 'y' still gives a single '?'.
TEST(CharsetConverterTest, CharacterTheTargetLacksBecomesOneQuestionMark) {
  const ConversionCase cases[] = {
      {"utf-8", "cp437", "€", "?", 1},
      {"utf-8", "cp437", "ł", "?", 1},
      {"utf-8", "cp437", "a€b€c", "a?b?c", 2},
      {"utf-8", "cp437", "x\xF0\x9F\x98\x80y", "x?y", 1},  // four bytes
      {"utf-8", "cp866", "caf\xC3\xA9", "caf?", 1},
      // No look-alikes: 'é' is not 'e', '€' is not 'E'.
      {"utf-8", "ascii", "caf\xC3\xA9", "caf?", 1},
      {"utf-8", "latin1", "€", "?", 1},
      {"cp437", "latin1", "\xB0\xDB", "??", 2},
      {"cp437", "koi8-r", "caf\x82", "caf?", 1},
  };
  ExpectConversions(std::begin(cases), std::end(cases));
}

// Malformed input gives one '?' and one count per bad sequence: a stray byte, a sequence cut
// short, an overlong form or a surrogate. After a bad lead byte, decoding resumes at the next
// byte. The "a\x80" "b" literal is split so that 'b' is not read as part of the hex escape.
TEST(CharsetConverterTest, InvalidSourceSequenceBecomesOneQuestionMark) {
  const ConversionCase cases[] = {
      {"utf-8", "cp437", "\xFF", "?", 1},
      {"utf-8", "cp437", "caf\xE9", "caf?", 1},  // Latin-1 typed as UTF-8
      {"utf-8", "cp437",
       "a\x80"
       "b",
       "a?b", 1},
      {"utf-8", "cp437", "\xE2\x82", "?", 1},  // cut short at the end
      {"utf-8", "cp437", "\xE2\x82x", "?x", 1},
      {"utf-8", "cp437", "\xC3\xC3\xA9", "?\x82", 1},
      {"utf-8", "cp437", "\xC0\xAF", "?", 1},      // overlong '/'
      {"utf-8", "cp437", "\xED\xA0\x80", "?", 1},  // a surrogate
      {"utf-8", "utf-8",
       "\xFF"
       "a",
       "?a", 1},
      {"utf-8", "cp437", "\xFF\xE2\x82\xAC", "??", 2},  // then a missing '€'
      // Bytes ISO-8859-7 leaves undefined, one '?' each.
      {"iso-8859-7", "utf-8", "\xAE\xD2", "??", 2},
  };
  ExpectConversions(std::begin(cases), std::end(cases));
}

// One converter serves several calls. A sequence cut short at the end of one text is not carried
// into the next call, and the count restarts at each call: it is 1, then 0. A null count pointer
// is accepted.
TEST(CharsetConverterTest, EachTextIsConvertedOnItsOwn) {
  std::string reason;
  std::unique_ptr<CharsetConverter> converter =
      CharsetConverter::Open("utf-8", "cp437", &reason);
  ASSERT_NE(nullptr, converter) << reason;
  int replaced = -1;
  EXPECT_EQ("?", converter->Convert("\xE2\x82", &replaced));
  EXPECT_EQ(1, replaced);
  EXPECT_EQ("caf\x82", converter->Convert("caf\xC3\xA9", &replaced));
  EXPECT_EQ(0, replaced);
  EXPECT_EQ("?", converter->Convert("€", nullptr));
}

// Each alias, in any case, must open in both directions. The way back to UTF-8 is checked only
// when the expected output is not '?', since a replaced character cannot be recovered.
TEST(CharsetConverterTest, AcceptsEachNameForACharsetInAnyCase) {
  struct Case {
    const char* name;
    const char* input;
    const char* expected;
  };
  const Case cases[] = {
      {"CP437", "é", "\x82"},
      {"ibm437", "é", "\x82"},
      {"437", "é", "\x82"},
      {"IBM-437", "é", "\x82"},
      {"ibm850", "ø", "\x9B"},
      {"850", "ø", "\x9B"},
      {"IBM866", "П", "\x8F"},
      {"866", "П", "\x8F"},
      {"latin1", "é", "\xE9"},
      {"ISO-8859-1", "é", "\xE9"},
      {"iso8859-1", "é", "\xE9"},
      {"ISO_8859-1", "é", "\xE9"},
      {"cp28591", "é", "\xE9"},
      {"LATIN9", "€", "\xA4"},
      {"iso-8859-15", "€", "\xA4"},
      {"iso-8859-5", "П", "\xBF"},
      {"windows-1251", "П", "\xCF"},
      {"Windows-1251", "П", "\xCF"},
      {"1251", "П", "\xCF"},
      {"KOI8-R", "П", "\xF0"},
      {"koi8r", "П", "\xF0"},
      {"cp20866", "П", "\xF0"},
      {"UTF8", "é", "é"},
      {"cp65001", "é", "é"},
      {"ASCII", "é", "?"},
      {"us-ascii", "é", "?"},
      {"cp20127", "é", "?"},
  };
  // The same name serves once as the target and once as the source.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string reason;
    std::unique_ptr<CharsetConverter> to =
        CharsetConverter::Open("utf-8", c.name, &reason);
    ASSERT_NE(nullptr, to) << reason;
    EXPECT_EQ(c.expected, to->Convert(c.input, nullptr));
    std::unique_ptr<CharsetConverter> from =
        CharsetConverter::Open(c.name, "UTF-8", &reason);
    ASSERT_NE(nullptr, from) << reason;
    // A '?' here means the character was lost, so no round trip is possible.
    if (std::string(c.expected) != "?") {
      EXPECT_EQ(c.input, from->Convert(c.expected, nullptr));
    }
  }
}

// On refusal Open returns null and fills `reason`, which names the set exactly as it was spelt.
// Either side of the conversion can be the cause. Unknown names, the empty name, unknown code-page
// numbers and character sets that are not ASCII-compatible are all refused.
TEST(CharsetConverterTest, RefusesUnknownAndNonAsciiCharsetsWithTheReason) {
  struct Case {
    const char* from;
    const char* to;
    const char* reason;
  };
  const Case cases[] = {
      {"utf-8", "cp999", "unknown character set 'cp999'"},
      {"klingon", "cp437", "unknown character set 'klingon'"},
      {"cp437", "klingon", "unknown character set 'klingon'"},
      {"utf-8", "", "unknown character set ''"},
      {"utf-8", "cp1", "unknown character set 'cp1'"},
      {"utf-8", "cp99999", "unknown character set 'cp99999'"},
      {"utf-8", "utf-16", "unknown character set 'utf-16'"},
      // EBCDIC: its 'A' is not 0x41, so a list's lines would break.
      {"utf-8", "cp500", "character set 'cp500' is not ASCII-compatible"},
      {"IBM500", "utf-8", "character set 'IBM500' is not ASCII-compatible"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    std::string reason;
    // `reason` is new for each case, so the check shows that Open itself wrote the message.
    EXPECT_EQ(nullptr, CharsetConverter::Open(c.from, c.to, &reason));
    EXPECT_EQ(c.reason, reason);
  }
}

// SameCharset compares meanings, not spellings. Two unknown names count as the same only when they
// differ just in case, and "" equals only "". Each pair is tried in both orders to show the
// comparison is symmetric.
TEST(SameCharsetTest, ComparesWhatTheNamesMean) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"cp437", "IBM437", true},      {"437", "cp437", true},
      {"ibm-437", "CP437", true},     {"cp037", "cp37", true},
      {"latin1", "iso-8859-1", true}, {"cp28591", "Latin1", true},
      {"koi8-r", "cp20866", true},    {"utf8", "UTF-8", true},
      {"cp65001", "utf-8", true},     {"windows-1251", "cp1251", true},
      {"ascii", "US-ASCII", true},    {"", "", true},
      {"klingon", "KLINGON", true},   {"cp437", "cp850", false},
      {"latin1", "latin9", false},    {"utf-8", "cp437", false},
      {"", "cp437", false},           {"cp437", "klingon", false},
      {"klingon", "vulcan", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.same, SameCharset(c.a, c.b)) << c.a << " vs " << c.b;
    EXPECT_EQ(c.same, SameCharset(c.b, c.a)) << c.b << " vs " << c.a;
  }
}

// Only well-formed UTF-8 passes. A truncated sequence, an overlong form, a surrogate, a value past
// the Unicode range or a lone continuation byte all fail.
TEST(IsValidUtf8, WellFormedOnly) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ASCII", true},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
      {"caf\xE9", false},           // CP1252's e-acute
      {"\xC3", false},              // cut short
      {"\xC0\xAF", false},          // overlong '/'
      {"\xED\xA0\x80", false},      // a UTF-16 surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\x80", false},              // a lone continuation byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.valid, IsValidUtf8(c.text)) << testing::PrintToString(c.text);
  }
}

// The DOS (OEM) code pages are recognised under cp, ibm and bare-number spellings. UTF-8, KOI8-R,
// Latin-1, the Windows pages, unknown pages and the empty name are not.
TEST(IsDosCodePageTest, KnowsTheOemCodePages) {
  for (const char* name : {"cp437", "CP850", "ibm866", "866", "cp852"}) {
    EXPECT_TRUE(IsDosCodePage(name)) << name;
  }
  for (const char* name : {"utf-8", "koi8-r", "latin1", "windows-1251",
                           "cp1252", "cp999", ""}) {
    EXPECT_FALSE(IsDosCodePage(name)) << name;
  }
}

}  // namespace
}  // namespace fbrenew
