// A commands file: many edits for one run, one per line, each holding what
// would follow the list file on a command line.
#ifndef FBRENEW_DRIVER_COMMANDS_FILE_H_
#define FBRENEW_DRIVER_COMMANDS_FILE_H_

#include <string>
#include <string_view>
#include <vector>

namespace fbrenew {

struct CommandsFileLine {
  int line_number;                 // counted from 1
  std::vector<std::string> words;  // the line's words
  std::string error;               // why the line has no words, if it has none
};

// The edit lines of a commands file's `bytes`. Lines end at LF, an LF after
// a CR taking the CR with it; lines of blanks and tabs only, and lines
// whose first character after them is one of `comment_marks`, are skipped
// whatever they hold; a byte-order mark at the start is skipped. Words are
// split as a shell splits a line: blanks and tabs separate them, and double
// quotes keep blanks and tabs inside one word ("MY FILE.ZIP"); the quotes
// are not part of the word. A quote left open is an error.
std::vector<CommandsFileLine> SplitCommandsFile(
    const std::string& bytes, std::string_view comment_marks = ";");

}  // namespace fbrenew

#endif  // FBRENEW_DRIVER_COMMANDS_FILE_H_
