// Whole-list upkeep from the command line: the lists (those after the
// options, and those an --areas file names), what goes with what, and the
// run.
#ifndef FBRENEW_DRIVER_UPKEEP_COMMAND_H_
#define FBRENEW_DRIVER_UPKEEP_COMMAND_H_

#include "driver/command_line.h"
#include "driver/options.h"
#include "filesystem/file_system.h"
#include "strutil/reporter.h"
#include "strutil/text_out.h"

namespace fbrenew {

// Runs the upkeep `options` ask for on the lists from word `first` on.
// Returns the exit status (2 for a usage error, said as for an edit).
int RunUpkeepCommand(const CommandLine& words, int first, const Options& options,
                     FileSystem& file_system, TextIn& in, Reporter& reporter);

// An areas file's lines: "LIST [DIRECTORY]", split as a commands file's
// lines are (double quotes keep blanks in one word); blank lines and lines
// whose first character after blanks is '#' or ';' skipped. False with
// `error` set ("areas.txt:3: ...") for a line of more words.
bool ParseAreasFile(const std::string& name, const std::string& bytes,
                    std::vector<Area>* areas, std::string* error);

}  // namespace fbrenew

#endif  // FBRENEW_DRIVER_UPKEEP_COMMAND_H_
