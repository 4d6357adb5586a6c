// Editing a files.bbs list: finding an entry by the name at the start of its
// line, replacing or removing it with its continuation lines, and placing a
// new entry at the end of the list, at the end of a group, or at its sorted
// place.
//
// Lines are classified by KindOf (line_kind.h). A group is a run of lines
// from a text line to the next blank or separator line; groups are numbered
// from 1 at the top.
#ifndef FBRENEW_LISTEDIT_LIST_EDIT_H_
#define FBRENEW_LISTEDIT_LIST_EDIT_H_

#include <string>
#include <vector>

#include "collection/option_collection.h"
#include "listedit/line_kind.h"

namespace fbrenew {

// What an edit did to the list.
enum class EditOutcome {
  kUnchanged,  // nothing to do: the list is as it was
  kChanged,    // a line was inserted, replaced or removed; not clean
  // The edit cannot be made, and nothing of it was: here, the list is full
  // (16,380 lines).
  kRefused,
};

// What an edit did, for a sysop who asks (-v).
struct EditDone {
  enum class What {
    kNothing,   // the old entry is not listed, and no new one was asked for
    kReplaced,  // the entry at `line` was replaced
    kRemoved,   // the entry at `line` was removed
    kAdded,     // the new entry went in at `line`
  };
  What what = What::kNothing;
  int line = -1;            // counted from 0
  int dropped = 0;          // continuation lines taken out with the old entry
  std::string old_name;     // the name of the entry replaced or removed
  // Without -i: the plain indented lines below the old entry that were left
  // where they stand (-i would have taken them along).
  int indented_kept = 0;
  bool not_listed = false;  // the old entry was not listed: added instead
  bool no_group = false;    // no such group: added at the end of the list
};

// The texts an edit works with, from the command line.
struct EntryRequest {
  const char* old_name;    // word 2: the old file's name (replace mode)
  const char* new_name;    // word 3: the new file's name; empty when absent
  const char* entry_line;  // the composed line to put in; never empty
  // The lines to put below the entry line, as they are to stand in the list
  // (continuation.h); null or empty: none.
  const std::vector<std::string>* continuation = nullptr;
  // Lines that begin with a blank continue the entry above them too.
  bool indented = false;
  // Replace keeps the old entry's continuation lines.
  bool keep_continuation = false;
  // The old name must be an entry's whole name, not the start of it.
  bool exact = false;
  // When not null, told what the edit did.
  EditDone* done = nullptr;
};

// True when the line begins with `old_name`, 'a'..'z' matching 'A'..'Z'.
// REQUIRES: old_name is not empty.
bool MatchesOldName(const char* line, const char* old_name);

// The index of the first line that begins with `old_name`; -1 when there is
// none (also for an empty name). A name with blanks is looked for in double
// quotes first, as lists write such names. With `exact`, the first entry
// line whose name (as ParseEntryName reads it) is the old name, whole.
int FindEntry(TextCollection& list, const char* old_name, bool exact = false);

// Replace mode: puts the entry line in place of the first entry whose line
// begins with the old name, or removes that entry when there is no new name,
// and removes the continuation lines below it (unless keep_continuation)
// and puts the request's continuation lines below the entry line. When the
// old entry is not listed and a new name is given, appends the entry
// (AppendEntry). An empty old name selects nothing. An entry that does not
// fit in the list changes nothing (kRefused).
EditOutcome ReplaceEntry(OptionCollection& list, const EntryRequest& request);

// Add mode: inserts the entry line into group `group` (counted from the top
// for 1, 2, ...; from the bottom for -1, -2, ...), at its end or, when
// `sorted`, at its place in name order. Group 0 means the whole list
// (AppendEntry). A group that is not there gets the line at the end of the
// list, unsorted.
EditOutcome AddEntry(OptionCollection& list, const EntryRequest& request,
                     int group, bool sorted);

// Inserts the entry line below the list's last entry and its indented lines
// or, when `sorted`, at its sorted place in the whole list.
EditOutcome AppendEntry(OptionCollection& list, const EntryRequest& request,
                        bool sorted);

// A group: lines start .. end - 1, where end is the blank or separator line
// that closes it (or ItemCount). Both are ItemCount when there is no group.
struct GroupRange {
  int start;
  int end;
};

// The next group at or after line `from`. With `indented` (-i), an entry's
// indented lines (EntryLines::kIndented) belong to it whatever they hold:
// an indented rule of dashes, or a line of blanks inside the description,
// does not end the group.
GroupRange FindGroup(TextCollection& list, int from, bool indented = false);

// Where, within lines first .. end - 1, an entry for `new_name` goes in name
// order: below the nearest line from the bottom that is not empty, does not
// begin with a blank and does not order after the name (compared over the
// name's length, case folded), and below the lines that belong to it
// (EntryLines::kPlacement).
int SortedPosition(TextCollection& list, int first, int end,
                   const char* new_name);

}  // namespace fbrenew

#endif  // FBRENEW_LISTEDIT_LIST_EDIT_H_
