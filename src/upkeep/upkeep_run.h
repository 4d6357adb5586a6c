// Whole-list upkeep: each list held against the directory it describes, its
// findings reported and, when asked, the list made to agree: entries of
// files that are gone removed, names written in their files' case, entries
// added for new files, groups sorted. One lock and one save per list, with
// the dry run's diff and the backup of an edit; nothing on disk but the
// lists is ever changed.
#ifndef FBRENEW_UPKEEP_UPKEEP_RUN_H_
#define FBRENEW_UPKEEP_UPKEEP_RUN_H_

#include <string>
#include <vector>

#include "description/description_text.h"
#include "filesystem/file_system.h"
#include "strutil/reporter.h"
#include "upkeep/list_upkeep.h"

namespace fbrenew {

// A list and the directory it describes ("": the list's own).
struct Area {
  std::string list;
  std::string directory;
};

struct UpkeepOptions {
  bool check = false;      // --check: report what disagrees
  bool prune = false;      // --prune
  bool fix_case = false;   // --fix-case
  bool add_new = false;    // --add-new
  bool add_dirs = false;   // --add-dirs
  bool sort = false;       // --sort
  bool dupes = false;      // --dupes
  bool by_content = false; // --by-content
  bool json = false;       // --json
  SortKey sort_by = SortKey::kName;
  bool reverse = false;
  std::string place = "/";          // --place: where --add-new puts entries
  std::string default_description;  // --default-description
  std::vector<std::string> ignore;  // --ignore
  // As for an edit.
  bool dry_run = false;
  bool backup = false;
  bool indented = false;
  double wait_seconds = 30;
  std::string charset;  // the lists' character set ("": bytes as they are)
  // A line on standard error says how far a long run has come (standard
  // error is a terminal).
  bool progress = false;
};

// Where --add-new finds a file's description: the FILE_ID.DIZ (else
// DESC.SDI) in the archive at `path`, cleaned and in the list's character
// set. False when there is none (not an archive, no description, a damaged
// archive, the budget spent): `warning` may say why.
class DescriptionSource {
 public:
  virtual ~DescriptionSource() = default;
  virtual bool Describe(const std::string& path, DescriptionText* text,
                        std::string* warning) = 0;
};

// Runs the upkeep on `areas`, each once (an area named again, the same
// list with the same directory, is passed over). Findings, the dry run's diffs and the JSON
// document go to standard output; what was done (-v), warnings and errors
// through the reporter. Returns the exit status: 2 when a list or a
// directory could not be read (or a list not written), else 1 when
// something was found or a list written, else 0.
int RunUpkeep(const std::vector<Area>& areas, const UpkeepOptions& options,
              FileSystem& file_system, Reporter& reporter,
              DescriptionSource* descriptions);

// Whether `word` is a place --add-new can put entries: "/", "/3", "/S",
// "/S3", "/-1" (what an add's second word may be).
bool IsPlaceWord(const std::string& word);

}  // namespace fbrenew

#endif  // FBRENEW_UPKEEP_UPKEEP_RUN_H_
