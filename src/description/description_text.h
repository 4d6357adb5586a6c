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

struct DescriptionText {
  // The cleaned lines, at most kMaxDescriptionLines.
  std::vector<std::string> lines;
  // More than kMaxDescriptionLines lines were there.
  bool lines_dropped = false;
  // Some line was longer than kMaxDescriptionWidth and was cut.
  bool line_cut = false;
};

// Cleans `raw`, the bytes of a description file:
// - the text ends at the first Ctrl-Z (a SAUCE record or padding follows);
// - ANSI escape sequences are removed whole (ESC '[', parameter and
//   intermediate bytes, a final byte 0x40..0x7E; or ESC and one printable
//   character); other control bytes (0x00..0x1F, 0x7F) except TAB are
//   removed; CR LF, LF and a lone CR end a line;
// - a TAB becomes blanks up to the next multiple of 8 columns;
// - bytes 0x80..0xFF pass unchanged (the text is in a DOS code page);
// - trailing blanks are cut, leading and trailing empty lines dropped, and a
//   run of empty lines inside the text kept as one empty line;
// - a line is cut to kMaxDescriptionWidth bytes (then its trailing blanks
//   again), and at most kMaxDescriptionLines lines are kept; a kept text
//   never ends with an empty line.
// Blank lines only, or no text at all, give no lines.
DescriptionText CleanDescriptionText(std::string_view raw);

}  // namespace fbrenew

#endif  // FBRENEW_DESCRIPTION_DESCRIPTION_TEXT_H_
