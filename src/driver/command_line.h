// The words of the command line: the process's arguments after the program
// name, each taken whole as the shell (or, on Windows, the system's
// command-line quoting) delivered it. Blanks inside an argument belong to
// its word; an empty argument is an empty word. Word 0 is the program name.
#ifndef FBRENEW_DRIVER_COMMAND_LINE_H_
#define FBRENEW_DRIVER_COMMAND_LINE_H_

#include <cstddef>
#include <string>
#include <vector>

namespace fbrenew {

class CommandLine {
 public:
  // A command line that could not be located: no words at all.
  CommandLine() = default;
  CommandLine(std::string program_name, std::vector<std::string> words);

  // Number of words after the program name.
  int WordCount() const;
  // Word `n` cut to at most `maximum` characters, in `destination` (maximum
  // + 1 bytes). Word 0 (or a negative n) is the program name; a word beyond
  // WordCount is empty. Returns `destination`.
  char* WordAt(char* destination, int n, std::size_t maximum) const;
  // Word `n` whole.
  const std::string& Word(int n) const;

 private:
  bool located_ = false;
  std::string program_name_;
  std::vector<std::string> words_;
};

// The command line of a process started with `arguments` (argv, the program
// name first).
CommandLine LocateCommandLine(const std::vector<std::string>& arguments);

}  // namespace fbrenew

#endif  // FBRENEW_DRIVER_COMMAND_LINE_H_
