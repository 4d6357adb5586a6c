#include "driver/driver.h"

#include <cmath>
#include <cstdlib>
#include <istream>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/help_screen.h"
#include "session/edit_command.h"
#include "session/edit_session.h"
#include "strutil/heap.h"

namespace fbrenew {

const char kBanner[] = "FBRENEW V1.0 : Files.BBS update utility by Tarvick.";

namespace {

const char kCrLf[] = "\r\n";

// A command line the program cannot act on: the usage line on standard
// output, the reason on standard error, and nothing read or written.
int UsageError(std::ostream& out, std::ostream& err, const std::string& what) {
  out << kUsageLine << kCrLf;
  out.flush();
  err << "fbrenew: usage: " << what << '\n';
  err.flush();
  return kExitFailed;
}

// A number of seconds to wait: a decimal number from 0 up.
bool ReadSeconds(const std::string& text, double* seconds) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value) ||
      value < 0 || value > 1e7) {
    return false;
  }
  *seconds = value;
  return true;
}

int Run(const std::vector<std::string>& arguments, FileSystem& file_system,
        std::istream& in, std::ostream& out, std::ostream& err) {
  CommandLine words = LocateCommandLine(arguments);
  out << kBanner << kCrLf;
  int count = words.WordCount();
  if (count == 0) {
    ShowHelp(out, in);
    return kExitUnchanged;
  }
  // Options stand before the list file; "--" ends them, so that a list
  // whose name begins with '-' can be named.
  double wait_seconds = kDefaultWaitSeconds;
  int first = 1;
  for (; first <= count; ++first) {
    const std::string& word = words.Word(first);
    if (word == "--") {
      ++first;
      break;
    }
    if (word == "--help" || word == "-h" || (first == 1 && word == "/?")) {
      ShowHelpWithoutPause(out);
      return kExitUnchanged;
    }
    if (word == "--version") return kExitUnchanged;
    if (word.size() < 2 || word[0] != '-') break;
    if (word == "--wait" || word.compare(0, 7, "--wait=") == 0) {
      std::string value;
      if (word.size() > 6) {
        value = word.substr(7);
      } else if (first < count) {
        value = words.Word(++first);
      }
      if (!ReadSeconds(value, &wait_seconds)) {
        return UsageError(out, err,
                          "--wait needs a number of seconds, not '" + value +
                              "'");
      }
      continue;
    }
    return UsageError(out, err, "unknown option '" + word + "'");
  }
  for (int n = 1; n <= count; ++n) {
    if (words.Word(n).empty()) {
      return UsageError(out, err, "argument " + std::to_string(n) + " is empty");
    }
  }
  if (first > count) return UsageError(out, err, "no list file is named");
  const std::string& list_file = words.Word(first);
  std::vector<std::string> edit_words;
  for (int n = first + 1; n <= count; ++n) edit_words.push_back(words.Word(n));
  EditCommand command;
  std::string usage;
  if (!ParseEditWords(edit_words, &command, &usage)) {
    return UsageError(out, err, usage);
  }

  EditSession session(file_system, out, err);
  if (!session.Open(list_file, wait_seconds)) return kExitFailed;
  if (session.Apply(command, list_file) == ApplyStatus::kRefused) {
    return kExitFailed;
  }
  switch (session.Save()) {
    case SaveStatus::kWritten:
      return kExitWritten;
    case SaveStatus::kUnchanged:
      return kExitUnchanged;
    case SaveStatus::kFailed:
      break;
  }
  return kExitFailed;
}

}  // namespace

int RunFbrenew(const std::vector<std::string>& arguments, std::istream& in,
               std::ostream& out, std::ostream& err) {
  return RunFbrenew(arguments, SystemFileSystem(), in, out, err);
}

int RunFbrenew(const std::vector<std::string>& arguments,
               FileSystem& file_system, std::istream& in, std::ostream& out,
               std::ostream& err) {
  HeapSite site;
  try {
    return Run(arguments, file_system, in, out, err);
  } catch (const HeapOverflow& overflow) {
    site = overflow.site();
  } catch (const std::bad_alloc&) {
    site = HeapSite::kOther;
  }
  // Everything the run wrote goes out first; the message has no line end.
  char message[40];
  FormatRuntimeError(kHeapOverflowError, site, message);
  out << message;
  out.flush();
  return kExitHeapOverflow;
}

}  // namespace fbrenew
