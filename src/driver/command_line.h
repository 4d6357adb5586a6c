// The words of the command line. The argument text is the process's
// arguments after the program name, joined by single blanks; words are the
// runs of characters between blanks. There is no quoting: tabs and double
// quotes are ordinary word characters. Word 0 is the program name.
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
  CommandLine(std::string program_name, std::string argument_text);

  // Number of words in the argument text.
  int WordCount() const;
  // Word `n` cut to at most `maximum` characters, in `destination` (maximum
  // + 1 bytes). Word 0 (or a negative n) is the program name; a word beyond
  // WordCount is empty. Returns `destination`.
  char* WordAt(char* destination, int n, std::size_t maximum) const;
  // Word `n` whole.
  std::string Word(int n) const;

 private:
  // The first character of word n (n >= 1), or the end of the text.
  const char* WordStart(int n) const;

  bool located_ = false;
  std::string program_name_;
  std::string argument_text_;
};

// The command line of a process started with `arguments` (argv, the program
// name first): the rest joined by single blanks.
CommandLine LocateCommandLine(const std::vector<std::string>& arguments);

}  // namespace fbrenew

#endif  // FBRENEW_DRIVER_COMMAND_LINE_H_
