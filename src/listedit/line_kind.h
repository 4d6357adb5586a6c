// The kinds of line in a files.bbs list, decided in one place for every
// part of the program that looks at lines.
//
// By the first character after blanks and tabs: a blank line has none, a
// separator line has '-', a continuation line has '|'. Any other line is
// text: an indented line when its very first character is a blank (an
// entry's description carried on), else an entry line (a file name from the
// first character, or a title). A line that begins with a tab is an entry
// line, not an indented one.
#ifndef FBRENEW_LISTEDIT_LINE_KIND_H_
#define FBRENEW_LISTEDIT_LINE_KIND_H_

namespace fbrenew {

enum class LineKind {
  kBlank,         // empty, or blanks and tabs only
  kSeparator,     // '-' first after blanks and tabs: ends a group
  kContinuation,  // '|' first after blanks and tabs: belongs to the entry above
  kIndented,      // other text that begins with a blank
  kEntry,         // other text
};

// The kind of `line` (null reads as the empty line).
LineKind KindOfSlowly(const char* line);
inline LineKind KindOf(const char* line) {
  // Most lines begin with a file name: their first byte decides.
  if (line != nullptr) {
    unsigned char first = static_cast<unsigned char>(line[0]);
    if (first > ' ' && first != '-' && first != '|') return LineKind::kEntry;
  }
  return KindOfSlowly(line);
}

// The line's first character that is neither a blank nor a tab; a shared
// empty string for null.
const char* SkipBlanks(const char* line);

// True for a null or zero-length line (a line of blanks is not empty).
bool IsEmptyLine(const char* line);

// True when the very first character is a blank.
bool BeginsWithBlank(const char* line);

// Text lines (entries and indented lines) start and fill groups.
inline bool IsTextLine(LineKind kind) {
  return kind == LineKind::kEntry || kind == LineKind::kIndented;
}

// Blank and separator lines close a group.
inline bool EndsGroup(LineKind kind) {
  return kind == LineKind::kBlank || kind == LineKind::kSeparator;
}

}  // namespace fbrenew

#endif  // FBRENEW_LISTEDIT_LINE_KIND_H_
