// The options that stand before the list file, read into a plain value.
#ifndef FBRENEW_DRIVER_OPTIONS_H_
#define FBRENEW_DRIVER_OPTIONS_H_

#include <string>
#include <vector>

#include "driver/command_line.h"
#include "upkeep/upkeep_run.h"

namespace fbrenew {

struct Options {
  double wait_seconds;                // --wait: how long to wait for the lock
  bool has_commands_file = false;     // -f, --commands
  std::string commands_file;          //   its name; "-" is standard input
  bool dry_run = false;               // -n, --dry-run
  bool backup = false;                // -b, --backup
  bool quiet = false;                 // -q, --quiet
  bool has_description_file = false;  // -d, --description-file
  std::string description_file;       //   its name; "-" is standard input
  bool has_diz = false;               // --diz
  std::string diz_archive;            //   the archive
  bool indented = false;              // -i, --indented
  bool keep_description = false;      // -k, --keep-description
  bool has_charset = false;           // -C, --charset
  std::string charset;                //   the list's character set
  bool exact = false;                 // -x, --exact
  bool verbose = false;               // -v, --verbose
  bool ended = false;                 // "--" ended the options
  // Whole-list upkeep: --check, --prune, --fix-case, --add-new, --sort,
  // --dupes and what goes with them. The lists follow the options.
  UpkeepOptions upkeep;
  bool has_areas = false;             // --areas FILE
  std::string areas_file;
  bool has_dir = false;               // --dir DIR
  std::string dir;
  bool sort_by_given = false;         // --sort-by or --reverse
  bool has_diz_charset = false;       // --diz-charset
  std::string diz_charset;            //   a FILE_ID.DIZ's character set
  // The first option given that shapes whole-list upkeep without asking for
  // any ("--dir", "--json"), and the first that shapes --add-new ("--place",
  // "--default-description", "--add-dirs"): a usage error where there is
  // nothing for it to shape. "" when none was given.
  std::string upkeep_option;
  std::string add_new_option;
  // True when the run is whole-list upkeep rather than an edit.
  bool Upkeep() const {
    return upkeep.check || upkeep.prune || upkeep.fix_case ||
           upkeep.add_new || upkeep.sort || upkeep.dupes;
  }
};

// What the options ask the run to do.
enum class OptionsOutcome {
  kRun,         // go on with the list file at `*next`
  kHelp,        // --help, -h, /?: the help without a pause
  kVersion,     // --version: the banner alone
  kUsageError,  // `*error` says what is wrong
};

// Reads the options from word 1 on. Short options may be joined ("-nq");
// one that takes a value takes the rest of its word or the next word
// ("-fcmds.txt", "-f cmds.txt"), a long one "--wait=5" or "--wait 5". "--"
// ends the options. `*next` is set to the first word after them.
OptionsOutcome ParseOptions(const CommandLine& words, Options* options,
                            int* next, std::string* error);

// True when `word` is one of the program's options as it would be written
// before the list file ("-b", "-nq", "--diz", "--wait=5", "--help").
bool IsOptionWord(const std::string& word);

// The usage error for an option word found where a name belongs; "" when
// `words` (what follows the list file) hold none in the old-name or
// new-name place.
std::string OptionAfterListFile(const std::vector<std::string>& words);

}  // namespace fbrenew

#endif  // FBRENEW_DRIVER_OPTIONS_H_
