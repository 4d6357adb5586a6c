// One idea of an entry, for every part of the program that looks at one:
// which lines below an entry line are the entry's own, and what the name is
// that an entry line gives its file.
#ifndef FBRENEW_LISTEDIT_ENTRY_H_
#define FBRENEW_LISTEDIT_ENTRY_H_

#include <cstddef>
#include <string>

#include "collection/text_collection.h"

namespace fbrenew {

// Which lines below an entry line belong to the entry.
enum class EntryLines {
  // Its '|' continuation lines: what a replace or remove takes with the
  // entry in a list of '|' lines.
  kBars,
  // Also the lines that begin with a blank and are not blank, whatever
  // they start with (an indented rule of dashes too), and lines of blanks
  // between such lines or right after the entry line when such lines
  // follow: lists whose descriptions run on in plain indented lines (-i).
  kIndented,
  // Every '|' line and every line that begins with a blank: what a new
  // entry is never put in front of, so that it does not land between an
  // entry and its description.
  kPlacement,
};

// True when `line` belongs to the entry above it under `rule`, by itself:
// the lines of blanks that kIndented takes when indented lines follow them
// are known from the lines after them (EntryLinesEnd).
bool BelongsToEntry(const char* line, EntryLines rule);

// The first line at or after `from` (and before `end`) that does not belong
// to the entry above it under `rule`: the end of that entry's lines.
int EntryLinesEnd(TextCollection& list, int from, int end, EntryLines rule);

// The name an entry line gives its file, as a lookup must see it, and where
// its description begins.
struct EntryName {
  std::string name;
  // Where the description text begins (after the name and the blanks and
  // tabs that follow it); the line's length when there is none.
  std::size_t text = 0;
  bool quoted = false;  // "My File.zip": the quotes are not part of the name
  bool spread = false;  // the 8.3 form of old lists, "RG0930F .ZIP"
};

// Reads the name at the start of `line` (null reads as empty):
// - a name in double quotes, which may hold blanks ("My File.zip" text),
//   as lists that describe names with blanks write it;
// - the spread 8.3 form of old lists: up to eight characters, blanks up to
//   the ninth column, a dot and up to three characters ("RG0930F .ZIP" is
//   RG0930F.ZIP);
// - otherwise the characters up to the first blank or tab.
// A line that begins with a blank or a tab has no name.
EntryName ParseEntryName(const char* line);

}  // namespace fbrenew

#endif  // FBRENEW_LISTEDIT_ENTRY_H_
