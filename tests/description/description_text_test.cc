// Cleaning a description file's bytes into the lines of a new list entry.
#include "description/description_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fbrenew {
namespace {

using Lines = std::vector<std::string>;

// lines_dropped and line_cut default to false, so cases that expect neither can leave them out.
struct CleanCase {
  const char* name;
  std::string raw;
  Lines lines;
  bool lines_dropped = false;
  bool line_cut = false;
};

// All the cases in one call run in one encoding, single-byte unless another is given.
void ExpectCases(const std::vector<CleanCase>& cases,
                 TextEncoding encoding = TextEncoding::kSingleByte) {
  for (const CleanCase& c : cases) {
    DescriptionText text = CleanDescriptionText(c.raw, encoding);
    EXPECT_EQ(c.lines, text.lines) << c.name;
    EXPECT_EQ(c.lines_dropped, text.lines_dropped) << c.name;
    EXPECT_EQ(c.line_cut, text.line_cut) << c.name;
  }
}

std::string Numbered(int count, const char* end) {
  std::string raw;
  for (int i = 1; i <= count; ++i) raw += "line " + std::to_string(i) + end;
  return raw;
}

Lines NumberedLines(int count) {
  Lines lines;
  for (int i = 1; i <= count; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}

// CR LF counts as a single line end, but LF CR counts as two, leaving an empty line between them.
TEST(CleanDescriptionTextTest, LineEnds) {
  ExpectCases({
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"LF", "one\ntwo\n", {"one", "two"}},
      {"lone CR", "one\rtwo\r", {"one", "two"}},
      {"mixed", "one\r\ntwo\nthree\rfour", {"one", "two", "three", "four"}},
      {"LF CR is two ends", "one\n\rtwo", {"one", "", "two"}},
      {"no end after the last line", "one", {"one"}},
      {"nothing", "", {}},
  });
}

// Everything from the first 0x1A byte on is dropped, SAUCE record included, even when it falls
// inside a line.
TEST(CleanDescriptionTextTest, CtrlZEndsTheText) {
  ExpectCases({
      {"SAUCE after it", "text\r\n\x1aSAUCE00Title\r\nmore", {"text"}},
      {"inside a line", "te\x1axt", {"te"}},
      {"first byte", "\x1atext", {}},
  });
}

// Whole CSI sequences and ESC with one following character vanish; a sequence broken by a line end
// or a high byte stops there and keeps that byte; the other control bytes in these cases are
// dropped, and high bytes pass unchanged.
TEST(CleanDescriptionTextTest, EscapeSequencesAndControlBytes) {
  ExpectCases({
      {"colours", "\x1b[1;33;44mGOLD\x1b[0m text", {"GOLD text"}},
      {"cursor moves", "\x1b[2J\x1b[H\x1b[10;20Hhere\x1b[K", {"here"}},
      {"intermediate byte", "a\x1b[1 qb", {"ab"}},
      {"ESC and one character",
       "a\x1b"
       "cb\x1b"
       "7c\x1b=",
       {"abc"}},
      {"ESC at the end", "a\x1b", {"a"}},
      {"CSI at the end", "a\x1b[1;3", {"a"}},
      {"broken CSI keeps the line end", "a\x1b[12\r\nb", {"a", "b"}},
      {"ESC before a line end", "a\x1b\r\nb", {"a", "b"}},
      {"ESC keeps a high byte", "\x1b\xdb\xdb", {"\xdb\xdb"}},
      {"broken CSI keeps a high byte", "\x1b[1\xb0x", {"\xb0x"}},
      {"other control bytes",
       std::string("a\0b\x07"
                   "c\x08\x0c\x7f"
                   "d",
                   10),
       {"abcd"}},
      {"high bytes pass",
       "\x80\xb0\xb1\xb2\xdb\xfe\xff",
       {"\x80\xb0\xb1\xb2\xdb\xfe\xff"}},
  });
}

// Columns count from 0: "abcdefgh" ends at column 8, already a multiple, so the tab goes on to 16
// and adds 8 blanks; in "a\t\tx" the two tabs add 7 and then 8.
TEST(CleanDescriptionTextTest, TabsGoToTheNextMultipleOfEight) {
  ExpectCases({
      {"at the start", "\tx", {"        x"}},
      {"after text", "abc\tx", {"abc     x"}},
      {"at column 7", "abcdefg\tx", {"abcdefg x"}},
      {"at column 8", "abcdefgh\tx", {"abcdefgh        x"}},
      {"two", "a\t\tx", {"a               x"}},
      {"escapes take no column", "\x1b[31mab\x1b[0m\tx", {"ab      x"}},
      {"trailing", "abc\t", {"abc"}},
  });
}

// A line holding only blanks or escape codes counts as empty; empty lines at either end go, and a
// run of them inside shrinks to one.
TEST(CleanDescriptionTextTest, BlanksAndEmptyLines) {
  ExpectCases({
      {"trailing blanks", "one   \r\ntwo \r\n", {"one", "two"}},
      {"leading blanks stay", "  one", {"  one"}},
      {"leading and trailing empty lines",
       "\r\n\r\n  \r\none\r\n\r\n\t\r\n",
       {"one"}},
      {"a run inside becomes one",
       "one\r\n\r\n   \r\n\x1b[0m\r\n\r\ntwo",
       {"one", "", "two"}},
      {"one empty line inside stays", "one\n\ntwo", {"one", "", "two"}},
      {"blank text", " \r\n\t\r\n\x1b[0m\r\n", {}},
  });
}

// The cap counts lines after leading empty ones are removed; when the 25th kept line would be
// empty it is trimmed as a trailing line, leaving 24, and lines_dropped shows whether anything
// followed.
TEST(CleanDescriptionTextTest, AtMost25Lines) {
  Lines first24 = NumberedLines(24);
  ExpectCases({
      {"25", Numbered(25, "\r\n"), NumberedLines(25)},
      {"25 and empty lines after", Numbered(25, "\r\n") + "\r\n \r\n",
       NumberedLines(25)},
      {"26", Numbered(26, "\r\n"), NumberedLines(25), true},
      {"25 after leading empty lines", "\r\n\r\n" + Numbered(25, "\n"),
       NumberedLines(25)},
      {"the 25th line empty: not kept at the end",
       Numbered(24, "\n") + "\nlast\n", first24, true},
      {"the 25th line empty and the end", Numbered(24, "\n") + "\n\n", first24},
  });
}

TEST(CleanDescriptionTextTest, LinesCutTo201Bytes) {
  // kMaxDescriptionWidth is the 201 of the test's name. 198 bytes and a tab reach column 200, so
  // two blanks and then "y" as the 201st byte fit; 200 bytes and a tab would reach 208, so the
  // line is cut and the blanks trimmed. A line cut to blanks only becomes empty and, when leading,
  // disappears.
  std::string width(kMaxDescriptionWidth, 'x');
  std::string before_blank(kMaxDescriptionWidth - 1, 'x');
  ExpectCases({
      {"201", width, {width}},
      {"202", width + "y", {width}, false, true},
      {"201 and trailing blanks", width + "     ", {width}},
      {"cut after a blank", before_blank + "  y", {before_blank}, false, true},
      {"a tab up to the width",
       width.substr(0, 198) + "\ty",
       {width.substr(0, 198) + "  y"}},
      {"a tab past the width",
       before_blank + "\ty",
       {before_blank},
       false,
       true},
      {"blanks, then text past the width",
       std::string(kMaxDescriptionWidth + 5, ' ') + "y\r\nnext",
       {"next"},
       false,
       true},
      {"high bytes count one each",
       std::string(kMaxDescriptionWidth + 1, '\xdb'),
       {std::string(kMaxDescriptionWidth, '\xdb')},
       false,
       true},
  });
}

// In UTF-8 text the C1 controls are terminal codes as ESC sequences are:
// CSI (U+009B) takes its parameters, OSC (U+009D) and the other strings
// run to their ST or BEL.
TEST(CleanDescriptionTextTest, C1ControlsInUtf8) {
  // The UTF-8 encodings of U+009B, U+009D and U+009C.
  const std::string csi = "\xc2\x9b";
  const std::string osc = "\xc2\x9d";
  const std::string st = "\xc2\x9c";
  // Each byte that is no valid UTF-8 becomes one '?', so the cut-off "\xe2\x82" gives two;
  // removing ESC [0m does not join 0xC2 and 0x9B into a CSI, so both stay '?'.
  const std::vector<CleanCase> cases = {
      {"CSI clears the screen", csi + "2JHello", {"Hello"}},
      {"CSI colours", csi + "1;31mred" + csi + "0m text", {"red text"}},
      {"CSI with an intermediate byte", "a" + csi + "1 qb", {"ab"}},
      {"CSI at the end", "a" + csi + "1;3", {"a"}},
      {"broken CSI keeps the line end", "a" + csi + "12\r\nb", {"a", "b"}},
      {"OSC up to ST", "a" + osc + "0;title" + st + "b", {"ab"}},
      {"OSC up to BEL", "a" + osc + "8;;http://x\x07" "b", {"ab"}},
      {"OSC up to ESC \\", "a" + osc + "2;t\x1b\\b", {"ab"}},
      {"OSC not ended stops at the line end", "a" + osc + "0;t\r\nb",
       {"a", "b"}},
      {"DCS, SOS, PM and APC are strings too",
       "a\xc2\x90" "1$r\x07" "b\xc2\x98s" + st + "c\xc2\x9ep" + st +
           "d\xc2\x9fq" + st + "e",
       {"abcde"}},
      {"other C1 controls alone", "a\xc2\x85" "b\xc2\x80" "c\xc2\x9c" "d",
       {"abcd"}},
      {"other characters stay", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
       {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"}},
      {"a byte that is no UTF-8 is '?'", "a\x9b" "2Jb\xe2\x82", {"a?2Jb??"}},
      {"no C1 code out of what is left",
       "\xc2\x1b[0m\x9b" "2J", {"??2J"}},
  };
  ExpectCases(cases, TextEncoding::kUtf8);
  // In a DOS code page those are characters: 0xC2 0x9B is CP437's "┬¢".
  ExpectCases({{"CP437", csi + "2J", {csi + "2J"}}});
}

// The width and the tab stops count characters, and a line is cut between
// them.
TEST(CleanDescriptionTextTest, Utf8LinesCountCharacters) {
  // 201 copies of é: 402 bytes, but 201 characters, exactly the width.
  std::string e_acute = "\xc3\xa9";
  std::string width;
  for (std::size_t i = 0; i < kMaxDescriptionWidth; ++i) width += e_acute;
  // In the four-byte case the emoji is the 201st character and fits whole, so the cut falls after
  // it, before "y"; é takes one column, so a tab after it adds 7 blanks.
  ExpectCases(
      {
          {"201 characters", width, {width}},
          {"202", width + "\xe2\x82\xac", {width}, false, true},
          {"200 and a four-byte one",
           width.substr(2) + "\xf0\x9f\x98\x80" + "y",
           {width.substr(2) + "\xf0\x9f\x98\x80"},
           false,
           true},
          {"tab after a character", e_acute + "\tx", {e_acute + "       x"}},
      },
      TextEncoding::kUtf8);
}

// With cut_short set, a character cut off at the very end is accepted because the reading stopped
// there, but a byte that cannot start a character still fails; overlong forms, surrogates and
// values past U+10FFFF fail either way.
TEST(IsUtf8Test, TellsUtf8FromDosText) {
  struct Case {
    const char* name;
    std::string text;
    bool cut_short;
    bool utf8;
  };
  const Case cases[] = {
      {"ASCII", "plain text", false, true},
      {"accents", "caf\xc3\xa9 \xe2\x82\xac", false, true},
      {"CP437 art", "\xda\xc4\xc4\xbf", false, false},
      {"CP437 cent sign", "5\x9b", false, false},
      {"a character cut off", "caf\xe2\x82", false, false},
      {"a character cut off by the reading", "caf\xe2\x82", true, true},
      {"a bad byte at the end, cut short", "caf\x82", true, false},
      {"the highest character", "\xf4\x8f\xbf\xbf", false, true},
      {"an overlong form", "\xe0\x82\x9b", false, false},
      {"an overlong form of four bytes", "\xf0\x80\x81\x81", false, false},
      {"a UTF-16 surrogate", "\xed\xa0\x80", false, false},
      {"past Unicode's end", "\xf4\x90\x80\x80", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.utf8, IsUtf8(c.text, c.cut_short)) << c.name;
  }
}

// A FILE_ID.DIZ as art groups ship them: colour codes, a TAB, trailing
// blanks, 30 lines and a SAUCE record behind a Ctrl-Z.
TEST(CleanDescriptionTextTest, RealisticDiz) {
  // The SAUCE record after the Ctrl-Z is padded to 128 bytes and must leave no trace in the lines.
  std::string raw =
      "\x1b[0;1;36m\xda\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xbf\x1b[0m   "
      "\r\n"
      "\x1b[1;33m\xb3 SUPERTERM \xb3\x1b[0m v2.10\r\n"
      "\x1b[0;1;36m\xc0\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xd9\x1b[0m\r\n"
      "\r\n"
      "Features:\tZmodem, ANSI, RIP    \r\n"
      "\r\n"
      "\r\n";
  for (int i = 1; i <= 23; ++i) {
    raw += " - feature " + std::to_string(i) + "  \r\n";
  }
  raw += "\x1b[5m(c) 1995 Example Software\x1b[0m\r\n\x1a";
  std::string sauce = "SAUCE00SuperTerm DIZ";
  sauce.resize(128, ' ');
  raw += sauce;

  DescriptionText text = CleanDescriptionText(raw);

  // ANSI codes are gone, trailing blanks trimmed, the tab after "Features:" (9 columns) becomes 7
  // blanks reaching column 16, and the two empty lines after it become one; with six lines before
  // them, features 1 to 19 bring the total to 25.
  Lines expected = {
      "\xda\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xbf",
      "\xb3 SUPERTERM \xb3 v2.10",
      "\xc0\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xd9",
      "",
      "Features:       Zmodem, ANSI, RIP",
      "",
  };
  for (int i = 1; i <= 19; ++i) {
    expected.push_back(" - feature " + std::to_string(i));
  }
  EXPECT_EQ(expected, text.lines);
  // The source has more than 25 lines even after merging empty ones, so lines are dropped, while
  // no line passes the width.
  EXPECT_TRUE(text.lines_dropped);
  EXPECT_FALSE(text.line_cut);
}

}  // namespace
}  // namespace fbrenew
