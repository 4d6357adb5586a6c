// The program's main routine, from the banner to the exit status, run on an
// argument vector and three streams so that it can be driven from a test:
// the program's own (C stdio) or C++ streams.
#ifndef FBRENEW_DRIVER_DRIVER_H_
#define FBRENEW_DRIVER_DRIVER_H_

#include <iosfwd>
#include <string>
#include <vector>

#include "strutil/text_out.h"

namespace fbrenew {

class FileSystem;

// The process's exit statuses.
enum ExitStatus : int {
  kExitUnchanged = 0,    // nothing was changed (also help, --version, /CLEAN)
  kExitWritten = 1,      // the list file was rewritten or created
  kExitFailed = 2,       // the job was not done (also a usage error); the list
                         // file is as it was
  kExitHeapOverflow = 203,
};

// The banner, written first on every run.
extern const char kBanner[];

// Runs the program on `arguments` (the program name first). The banner,
// help, messages and collection reports go to `out`; diagnostics, one line
// each in the form "fbrenew: <file>: <reason>", go to `err`; the help
// screen's pause reads `in`.
int RunFbrenew(const std::vector<std::string>& arguments, std::istream& in,
               std::ostream& out, std::ostream& err);
// The same on `file_system` in place of the system's.
int RunFbrenew(const std::vector<std::string>& arguments,
               FileSystem& file_system, std::istream& in, std::ostream& out,
               std::ostream& err);
// The same on the program's own text in and out.
int RunFbrenew(const std::vector<std::string>& arguments, TextIn& in,
               TextOut& out, TextOut& err);
int RunFbrenew(const std::vector<std::string>& arguments,
               FileSystem& file_system, TextIn& in, TextOut& out, TextOut& err);

}  // namespace fbrenew

#endif  // FBRENEW_DRIVER_DRIVER_H_
