// The multi-line description of a new list entry, cleaned the way BBS upload
// tools clean a FILE_ID.DIZ: the text as it shows in a file list, without
// terminal codes, SAUCE records or ragged blank lines, and within the list's
// line limits.
#ifndef FBRENEW_DESCRIPTION_DESCRIPTION_TEXT_H_
#define FBRENEW_DESCRIPTION_DESCRIPTION_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fbrenew {

constexpr int kMaxDescriptionLines = 25;
constexpr std::size_t kMaxDescriptionWidth = 201;
// What of a description file is read: far more than 25 lines of 201
// characters can need after cleaning, with colours and UTF-8.
constexpr std::size_t kMaxDescriptionFileBytes = 64 * 1024;

struct DescriptionText {
  // The cleaned lines, at most kMaxDescriptionLines.
  std::vector<std::string> lines;
  // More than kMaxDescriptionLines lines were there.
  bool lines_dropped = false;
  // Some line was longer than kMaxDescriptionWidth and was cut.
  bool line_cut = false;
};

// How the bytes of a description are to be taken.
enum class TextEncoding {
  kSingleByte,  // a DOS code page (CP437 ...): every byte is a character
  kUtf8,        // UTF-8: a character is one to four bytes
};

// Cleans `raw`, the bytes of a description file:
// - the text ends at the first Ctrl-Z (a SAUCE record or padding follows);
// - ANSI escape sequences are removed whole (ESC '[', parameter and
//   intermediate bytes, a final byte 0x40..0x7E; or ESC and one printable
//   character); other control bytes (0x00..0x1F, 0x7F) except TAB are
//   removed; CR LF, LF and a lone CR end a line;
// - a TAB becomes blanks up to the next multiple of 8 columns;
// - bytes 0x80..0xFF pass unchanged (the text is in a DOS code page);
//   with kUtf8, a UTF-8 character counts as one column, lines are cut only
//   between characters, and the C1 control characters (U+0080..U+009F) go
//   as the 7-bit ones do: a CSI (U+009B) with its parameter, intermediate
//   and final bytes, as ESC '['; a string (OSC U+009D, DCS U+0090, SOS
//   U+0098, PM U+009E, APC U+009F) up to and with its ST (U+009C, or ESC
//   '\') or BEL, and never past a line end; any other alone. A byte that
//   starts no UTF-8 character becomes '?'.
// - trailing blanks are cut, leading and trailing empty lines dropped, and a
//   run of empty lines inside the text kept as one empty line;
// - a line is cut to kMaxDescriptionWidth bytes (then its trailing blanks
//   again), and at most kMaxDescriptionLines lines are kept; a kept text
//   never ends with an empty line.
// Blank lines only, or no text at all, give no lines.
DescriptionText CleanDescriptionText(
    std::string_view raw, TextEncoding encoding = TextEncoding::kSingleByte);

// True when `text` is UTF-8 throughout. With `cut_short`, a character cut
// off at the end (the text was read only so far) does not count against it.
bool IsUtf8(std::string_view text, bool cut_short = false);

}  // namespace fbrenew

#endif  // FBRENEW_DESCRIPTION_DESCRIPTION_TEXT_H_
