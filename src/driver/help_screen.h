// The help and examples screen: the program's own documentation for the
// sysop at the console.
#ifndef FBRENEW_DRIVER_HELP_SCREEN_H_
#define FBRENEW_DRIVER_HELP_SCREEN_H_

#include <string>

#include "strutil/reporter.h"
#include "strutil/text_out.h"

namespace fbrenew {

// The usage line of the help text (without its line end).
extern const char kUsageLine[];

// A command line the program cannot act on: writes the usage line and
// `what` is wrong, and returns the status to end with (kExitFailed).
int UsageError(Reporter& reporter, const std::string& what);

// Writes the help text with CR LF line ends, leaving the cursor behind its
// last line "Press ENTER for examples.", waits for one line of `in` when it
// is a terminal (not at all when it is at its end, a pipe or a file), then
// writes the examples.
void ShowHelp(TextOut& out, TextIn& in);

// The help text and the examples with no pause and no prompt line, then
// the options and the exit statuses.
void ShowHelpWithoutPause(TextOut& out);

}  // namespace fbrenew

#endif  // FBRENEW_DRIVER_HELP_SCREEN_H_
