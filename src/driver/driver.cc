#include "driver/driver.h"

#include <cstdint>
#include <string>
#include <vector>
#include <istream>
#include <new>
#include <ostream>

#include "collection/option_collection.h"
#include "driver/command_line.h"
#include "driver/help_screen.h"
#include "listedit/list_edit.h"
#include "strutil/cstring.h"
#include "strutil/heap.h"
#include "strutil/string_helpers.h"

namespace fbrenew {

const char kBanner[] = "FBRENEW V1.0 : Files.BBS update utility by Tarvick.";

namespace {

constexpr std::size_t kEntryLineLength = 201;
constexpr std::int16_t kNameFieldWidth = 12;

const char kCrLf[] = "\r\n";

// The group text as a number: optional leading blanks, an optional sign, then
// decimal digits or '$' and hexadecimal digits, and nothing else. Returns
// false when the text is not such a number. A magnitude stops growing once
// past 1,000,000, which is outside any group number anyway, so that a long
// run of digits cannot overflow.
bool ReadGroupNumber(const char* text, long& value) {
  const char* p = text;
  while (*p == ' ') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int base = 10;
  if (*p == '$') {
    base = 16;
    ++p;
  }
  if (*p == 0) return false;
  long magnitude = 0;
  for (; *p != 0; ++p) {
    int digit;
    if (*p >= '0' && *p <= '9') {
      digit = *p - '0';
    } else if (base == 16 && *p >= 'A' && *p <= 'F') {
      digit = *p - 'A' + 10;
    } else if (base == 16 && *p >= 'a' && *p <= 'f') {
      digit = *p - 'a' + 10;
    } else {
      return false;
    }
    if (magnitude < 1000000L) magnitude = magnitude * base + digit;
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

// The entry line: the new name padded with blanks to 12 characters (a
// longer name stands whole), then one blank and each description word, at
// most 201 characters. A name alone may be longer than that: it is never cut.
// Returns false when description text had to be dropped.
bool ComposeEntryLine(const std::string& new_name,
                      const std::vector<std::string>& description,
                      std::string& entry_line) {
  if (new_name.size() < static_cast<std::size_t>(kNameFieldWidth)) {
    char field[kNameFieldWidth + 1];
    CStringFromShort(field, PadText(CStringToShort(new_name.c_str()),
                                    CStringToShort(" "), static_cast<std::int16_t>(-kNameFieldWidth),
                                    FillRight));
    entry_line = field;
  } else {
    entry_line = new_name;
  }
  for (const std::string& word : description) {
    if (entry_line.size() >= kEntryLineLength) return false;
    entry_line += ' ';
    std::size_t room = kEntryLineLength - entry_line.size();
    entry_line.append(word, 0, room);
    if (word.size() > room) return false;
  }
  return true;
}

// A CR or LF in the entry line would make two lines of it when the list is
// read again, and a Ctrl-Z would end the list there: the lines after the
// entry would be lost at the next save.
bool HoldsLineBreak(const std::string& line) {
  return line.find_first_of("\r\n\x1A") != std::string::npos;
}

void Diagnose(std::ostream& err, const char* file, const std::string& reason) {
  err << "fbrenew: " << file << ": " << reason << '\n';
  err.flush();
}

// A command line the program cannot act on: the usage line on standard
// output, the reason on standard error, and nothing read or written.
int UsageError(std::ostream& out, std::ostream& err, const std::string& what) {
  out << kUsageLine << kCrLf;
  out.flush();
  err << "fbrenew: usage: " << what << '\n';
  err.flush();
  return kExitFailed;
}

int Run(const std::vector<std::string>& arguments, std::istream& in,
        std::ostream& out, std::ostream& err) {
  CommandLine words = LocateCommandLine(arguments);
  out << kBanner << kCrLf;
  int count = words.WordCount();
  if (count == 0) {
    ShowHelp(out, in);
    return kExitUnchanged;
  }
  // Options stand before the list file; "--" ends them, so that a list
  // whose name begins with '-' can be named.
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
    return UsageError(out, err, "unknown option '" + word + "'");
  }
  for (int n = 1; n <= count; ++n) {
    if (words.Word(n).empty()) {
      return UsageError(out, err, "argument " + std::to_string(n) + " is empty");
    }
  }
  if (first > count) return UsageError(out, err, "no list file is named");
  const std::string& list_file = words.Word(first);
  if (first == count) {
    return UsageError(out, err,
                      "nothing to do: name an old file or /[S][group] after "
                      "the list file");
  }
  std::string old_name = words.Word(first + 1);
  bool clean = CStringCompareNoCase(old_name.c_str(), "/CLEAN") == 0;
  bool add_mode = !clean && old_name[0] == '/';
  if (add_mode && first + 2 > count) {
    return UsageError(out, err, old_name + " needs a new file name to add");
  }

  OptionCollection list(16, 16, list_file.c_str(), &out);
  if (list.load_status() == LoadStatus::kFailed) {
    Diagnose(err, list_file.c_str(), list.load_error());
    return kExitFailed;
  }

  EditOutcome outcome = EditOutcome::kUnchanged;
  if (clean) {
    out << "Sorry, Not Implemented !" << kCrLf;
  } else {
    const std::string& new_name = words.Word(first + 2);
    std::vector<std::string> description;
    for (int k = first + 3; k <= count; ++k) description.push_back(words.Word(k));
    std::string entry_line;
    if (!ComposeEntryLine(new_name, description, entry_line)) {
      Diagnose(err, list_file.c_str(),
               "description cut: the entry line is full at 201 characters");
    }
    if (!new_name.empty() && HoldsLineBreak(entry_line)) {
      Diagnose(err, list_file.c_str(),
               "the new entry holds a CR, LF or Ctrl-Z byte");
      return kExitFailed;
    }
    EntryRequest request{old_name.c_str(), new_name.c_str(),
                         entry_line.c_str()};
    if (add_mode) {
      bool sorted = (old_name[1] == 'S' || old_name[1] == 's');
      std::string group_text = old_name.substr(sorted ? 2 : 1);
      long group = 0;
      if (!ReadGroupNumber(group_text.c_str(), group)) group = 0;
      out << "Adding to group " << group_text << "." << kCrLf;
      if (group < -32768 || group > 32767) {
        outcome = AppendEntry(list, request, false);
      } else {
        outcome = AddEntry(list, request, static_cast<int>(group), sorted);
      }
    } else {
      outcome = ReplaceEntry(list, request);
    }
  }
  if (outcome == EditOutcome::kFull) {
    Diagnose(err, list_file.c_str(),
             "the list is full (16380 lines); the entry was not added");
    return kExitFailed;
  }

  switch (list.WriteListFile()) {
    case SaveStatus::kWritten:
      return kExitWritten;
    case SaveStatus::kUnchanged:
      return kExitUnchanged;
    case SaveStatus::kFailed:
      break;
  }
  Diagnose(err, list_file.c_str(), list.save_error());
  return kExitFailed;
}

}  // namespace

int RunFbrenew(const std::vector<std::string>& arguments, std::istream& in,
               std::ostream& out, std::ostream& err) {
  HeapSite site;
  try {
    return Run(arguments, in, out, err);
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
