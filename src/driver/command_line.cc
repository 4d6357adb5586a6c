#include "driver/command_line.h"

#include <utility>

#include "strutil/cstring.h"

namespace fbrenew {
namespace {

const char* SkipSpaces(const char* p) {
  while (*p == ' ') ++p;
  return p;
}

const char* SkipWord(const char* p) {
  while (*p != ' ' && *p != 0) ++p;
  return p;
}

}  // namespace

CommandLine::CommandLine(std::string program_name, std::string argument_text)
    : located_(true),
      program_name_(std::move(program_name)),
      argument_text_(std::move(argument_text)) {}

int CommandLine::WordCount() const {
  if (!located_) return 0;
  int count = 0;
  for (const char* p = SkipSpaces(argument_text_.c_str()); *p != 0;
       p = SkipSpaces(SkipWord(p))) {
    ++count;
  }
  return count;
}

const char* CommandLine::WordStart(int n) const {
  const char* p = SkipSpaces(argument_text_.c_str());
  while (*p != 0 && n > 1) {
    p = SkipSpaces(SkipWord(p));
    --n;
  }
  return p;
}

char* CommandLine::WordAt(char* destination, int n, std::size_t maximum) const {
  if (!located_) return CStringCopy(destination, nullptr);
  if (n <= 0) return CStringCopyMax(destination, program_name_.c_str(), maximum);
  const char* start = WordStart(n);
  std::size_t length = static_cast<std::size_t>(SkipWord(start) - start);
  return CStringCopyMax(destination, start, length < maximum ? length : maximum);
}

std::string CommandLine::Word(int n) const {
  if (!located_) return std::string();
  if (n <= 0) return program_name_;
  const char* start = WordStart(n);
  return std::string(start, SkipWord(start));
}

CommandLine LocateCommandLine(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return CommandLine(std::string(), std::string());
  std::string text;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (i > 1) text += ' ';
    text += arguments[i];
  }
  return CommandLine(arguments[0], std::move(text));
}

}  // namespace fbrenew
