// Continuation lines: the lines below an entry that carry its description
// on. Which lines count as an entry's continuation lines, and how the list
// writes them, so that the lines of a new entry look like the list's own and
// a later replace or remove finds them again.
#ifndef FBRENEW_LISTEDIT_CONTINUATION_H_
#define FBRENEW_LISTEDIT_CONTINUATION_H_

#include <string>

#include "collection/text_collection.h"

namespace fbrenew {

// How the list writes continuation lines.
struct ContinuationStyle {
  std::string before;  // what stands before the '|', or the indentation
  bool bar = true;     // '|' lines; false: plain indented lines
  std::string after;   // what stands between the '|' and the text
};

// The style of the list's own continuation lines: the commonest form of its
// '|' lines (the blanks before and after the '|'), else 13 blanks, '|' and
// one blank, which puts the text under the description column. With
// `indented`: plain lines at the list's commonest indentation of indented
// text lines, else 13 blanks.
ContinuationStyle ListContinuationStyle(TextCollection& list, bool indented);

// The continuation line for description text `text`. An empty text gives
// the bare '|' line; plain indented lines cannot hold an empty text (it
// would be a blank line, which ends the entry and its group): "" then.
std::string ContinuationLine(const ContinuationStyle& style,
                             const std::string& text);

}  // namespace fbrenew

#endif  // FBRENEW_LISTEDIT_CONTINUATION_H_
