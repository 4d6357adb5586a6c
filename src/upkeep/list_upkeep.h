// The changes that make a list agree with its directory, made in place:
// every line they do not have to change stays as it was, byte for byte.
#ifndef FBRENEW_UPKEEP_LIST_UPKEEP_H_
#define FBRENEW_UPKEEP_LIST_UPKEEP_H_

#include <string>
#include <vector>

#include "collection/text_collection.h"
#include "listedit/entry.h"
#include "upkeep/list_survey.h"

namespace fbrenew {

class CharsetConverter;

// An entry --prune removed.
struct PrunedEntry {
  std::string name;
  // Indented lines below it that the rule left in the list (without -i).
  int indented_kept = 0;
};

// Removes the entries of files that are not there, each with the lines that
// belong to it under `rule`. Only files' entries go: a line that is no
// file's entry (a title, a header, a comment) is never removed. Returns the
// entries removed, from the top.
std::vector<PrunedEntry> PruneMissing(TextCollection& list,
                                      const Survey& survey, EntryLines rule);

// Writes each entry that names a file in other case with the file's case.
// Only the letters' case changes, so nothing else on the line moves; a name
// whose file's name, in the list's character set (`to_list`, null: as it
// is), is not the same but for case is left alone. Returns how many names
// were written anew.
int FixCase(TextCollection& list, const Survey& survey,
            CharsetConverter* to_list);

enum class SortKey { kName, kExtension, kDate, kSize };

// Sorts the entries of each group: by name (case-insensitive), by extension
// then name, by date or by size (of the files on disk; entries of files not
// there last), ascending or, with `reverse`, descending; stable. An entry's
// lines (its '|' lines and its indented lines, with or without -i) travel
// with it; blank lines, separators, titles and every line that is no entry
// stay where they are. Groups are found as an edit finds them, with
// `indented` as -i. Returns how many groups changed.
int SortGroups(TextCollection& list, const Survey& survey, SortKey key,
               bool reverse, bool indented);

}  // namespace fbrenew

#endif  // FBRENEW_UPKEEP_LIST_UPKEEP_H_
