/*
 * Decides which lines below an entry line are the entry's own, and reads the file name an entry
 * line starts with. BelongsToEntry judges one line by its kind; EntryLinesEnd walks forward with
 * it and, under kIndented only, also steps over runs of blank lines that lead to more indented
 * text. ParseEntryName tries a quoted name, then the spread 8.3 form, then a plain word.
 */
#include "listedit/entry.h"

#include <cstring>

#include "listedit/line_kind.h"

namespace fbrenew {

bool BelongsToEntry(const char* line, EntryLines rule) {
  LineKind kind = KindOf(line);
  // A '|' line belongs under every rule.
  if (kind == LineKind::kContinuation) return true;
  switch (rule) {
    case EntryLines::kBars:
      return false;
    case EntryLines::kIndented:
      // Lines of nothing but blanks are left out here; EntryLinesEnd takes them back when indented
      // text follows.
      return kind != LineKind::kBlank && BeginsWithBlank(line);
    case EntryLines::kPlacement:
      return BeginsWithBlank(line);
  }
  return false;
}

namespace {

// A line of blanks and tabs that is not empty.
bool IsLineOfBlanks(const char* line) {
  return !IsEmptyLine(line) && KindOf(line) == LineKind::kBlank;
}

}  // namespace

int EntryLinesEnd(TextCollection& list, int from, int end, EntryLines rule) {
  int i = from;
  for (;;) {
    while (i < end && BelongsToEntry(LineAt(list, i), rule)) ++i;
    if (rule != EntryLines::kIndented) return i;
    // Lines of blanks inside an indented description (Renegade's lists
    // space theirs so) belong to it when indented text follows them.
    int after = i;
    while (after < end && IsLineOfBlanks(LineAt(list, after))) ++after;
    // The walk stops when no blank lines were skipped, when they run to `end`, or when the line
    // after them is not indented text; a '|' line after them is not taken either. An entry line, "
    // more", "  " and "   still" all belong.
    if (after == i || after == end ||
        !BelongsToEntry(LineAt(list, after), rule) ||
        KindOf(LineAt(list, after)) == LineKind::kContinuation) {
      return i;
    }
    i = after;
  }
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Where the text after a name that ends at `at` begins.
std::size_t TextAfter(const char* line, std::size_t at) {
  while (IsBlank(line[at])) ++at;
  return at;
}

// The spread 8.3 form at the start of `line`, or false.
bool ReadSpreadName(const char* line, EntryName* entry) {
  std::size_t base = 0;
  while (base < 8 && line[base] != 0 && !IsBlank(line[base]) &&
         line[base] != '.') {
    ++base;
  }
  // The base must stop at a blank before column 8; a base of a full eight characters, or one
  // ending in a dot, is not the spread form.
  if (base == 0 || base == 8 || line[base] != ' ') return false;
  std::size_t dot = base;
  while (dot < 8 && line[dot] == ' ') ++dot;
  // The dot must stand in the ninth column: "RG0930F .ZIP" gives base 7, dot 8, end 12 and the
  // name RG0930F.ZIP.
  if (dot != 8 || line[dot] != '.') return false;
  std::size_t end = dot + 1;
  while (end < dot + 4 && line[end] != 0 && !IsBlank(line[end]) &&
         line[end] != '.') {
    ++end;
  }
  // The extension holds one to three characters and must end the line or be followed by a blank.
  if (end == dot + 1 || (line[end] != 0 && !IsBlank(line[end]))) return false;
  entry->name.assign(line, base);
  entry->name.append(line + dot, end - dot);
  entry->text = TextAfter(line, end);
  entry->spread = true;
  return true;
}

}  // namespace

EntryName ParseEntryName(const char* line) {
  EntryName entry;
  if (line == nullptr) return entry;
  if (line[0] == 0 || IsBlank(line[0])) {
    entry.text = TextAfter(line, 0);
    return entry;
  }
  if (line[0] == '"') {
    const char* close = std::strchr(line + 1, '"');
    // Empty quotes, or an opening quote with no closing one, fall through to the other forms.
    if (close != nullptr && close > line + 1) {
      entry.name.assign(line + 1, static_cast<std::size_t>(close - line - 1));
      entry.text = TextAfter(line, static_cast<std::size_t>(close - line) + 1);
      entry.quoted = true;
      return entry;
    }
  }
  if (ReadSpreadName(line, &entry)) return entry;
  std::size_t end = 0;
  while (line[end] != 0 && !IsBlank(line[end])) ++end;
  entry.name.assign(line, end);
  entry.text = TextAfter(line, end);
  return entry;
}

}  // namespace fbrenew
