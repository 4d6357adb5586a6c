/*
 * Keeps the program name and the words after it, handing them out by number: Word gives a word
 * whole, WordAt copies one cut short into a caller's buffer. A default-constructed line answers as
 * if it had no words at all.
 */
#include "driver/command_line.h"

#include <utility>

#include "strutil/cstring.h"

namespace fbrenew {
namespace {

// Returned by reference for words that do not exist, so it must outlive every caller.
const std::string kNoWord;

}  // namespace

CommandLine::CommandLine(std::string program_name,
                         std::vector<std::string> words)
    : located_(true),
      program_name_(std::move(program_name)),
      words_(std::move(words)) {}

int CommandLine::WordCount() const {
  return located_ ? static_cast<int>(words_.size()) : 0;
}

char* CommandLine::WordAt(char* destination, int n, std::size_t maximum) const {
  if (!located_) return CStringCopy(destination, nullptr);
  const std::string& word = Word(n);
  // For example, word "files.bbs" with maximum 4 copies "file".
  std::size_t length = word.size() < maximum ? word.size() : maximum;
  // A word may hold a NUL only through a test; the copy stops there.
  return CStringCopyMax(destination, word.c_str(), length);
}

const std::string& CommandLine::Word(int n) const {
  if (!located_) return kNoWord;
  if (n <= 0) return program_name_;
  if (n > WordCount()) return kNoWord;
  return words_[static_cast<std::size_t>(n - 1)];
}

CommandLine LocateCommandLine(const std::vector<std::string>& arguments) {
  // No arguments still gives a located line, with an empty program name and no words.
  if (arguments.empty()) return CommandLine(std::string(), {});
  return CommandLine(arguments[0], std::vector<std::string>(
                                       arguments.begin() + 1, arguments.end()));
}

}  // namespace fbrenew
