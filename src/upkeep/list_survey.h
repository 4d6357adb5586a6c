// A list held against the directory it describes: which of its lines are
// files' entries, which files they name, and what does not agree: entries
// of files that are not there, files no entry names, names in other case,
// names listed twice, and text lines that are no file's entry (a title, a
// header) and so are never removed.
#ifndef FBRENEW_UPKEEP_LIST_SURVEY_H_
#define FBRENEW_UPKEEP_LIST_SURVEY_H_

#include <string>
#include <vector>

#include "collection/text_collection.h"
#include "filesystem/file_system.h"
#include "listedit/entry.h"

namespace fbrenew {

class CharsetConverter;

// One entry line of the list (a line of the entry kind: text from its first
// character).
struct SurveyedLine {
  int line = 0;          // its index in the list
  std::string name;      // its name as the directory's names are written
  bool file_entry = false;  // a file's entry, not a title or a comment
  int file = -1;         // the file it names, an index into Survey::files
  bool other_case = false;  // it names that file in other upper/lower case
  std::string text;      // for a line that is no file's entry: the line,
                         // as the directory's names are written
};

struct Survey {
  std::vector<DirectoryEntry> files;  // the directory's names
  std::vector<bool> counted;   // per file: counts (not a dot name, the list,
                               // its backup, nor --ignore'd)
  std::vector<SurveyedLine> lines;    // the entry lines, in order
  // Findings, as indices into `lines` (into `files` for unlisted).
  std::vector<int> missing;     // files' entries whose file is not there
  std::vector<int> other_case;  // files' entries naming a file in other case
  std::vector<int> not_entries; // entry lines that are no file's entry
  std::vector<std::vector<int>> duplicates;  // entries of one name, each
                                             // group in order
  std::vector<int> unlisted;    // counted files no entry names, by name

  int file_entries() const;
  int counted_files() const;
  // True when nothing disagrees with the directory. Lines that are no
  // file's entry (a title) are the list's layout, not a disagreement.
  bool Clean() const;
};

struct SurveyOptions {
  // The file names of the run's lists in this directory, the list's own
  // among them: they are in the directory, but neither they nor their
  // backups are unlisted.
  std::vector<std::string> list_names;
  // Names (patterns) never unlisted.
  std::vector<std::string> ignore;
  // Converts the list's names into the directory's character set (UTF-8);
  // null when they are written alike.
  CharsetConverter* to_directory = nullptr;
};

// Surveys `list` against `files`, the names of its directory. Names match
// without regard to case ('a'..'z' against 'A'..'Z'); a name with an exact
// match is not in other case.
//
// An entry line is a file's entry when its name is in the directory, or
// stands in quotes, or has an extension (a dot inside it) or the spread 8.3
// form, or is followed by two or more blanks or a tab; any other is not (a
// title such as "The Renegade BBS Batch Download File Listing", or a line
// that begins with a tab and so has no name).
Survey SurveyList(TextCollection& list, std::vector<DirectoryEntry> files,
                  const SurveyOptions& options);

// The name folded for matching: 'a'..'z' as 'A'..'Z'.
std::string FoldedName(const std::string& name);

}  // namespace fbrenew

#endif  // FBRENEW_UPKEEP_LIST_SURVEY_H_
