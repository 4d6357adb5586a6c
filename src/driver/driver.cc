#include "driver/driver.h"

#include <cstdint>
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

constexpr std::size_t kWordLength = 101;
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

// The entry line: the new name in a field of 12 characters, then one blank
// and each description word, at most 201 characters. Returns false when
// description text had to be dropped to stay within 201 characters.
bool ComposeEntryLine(const CommandLine& words, const char* new_name,
                      char (&entry_line)[kEntryLineLength + 1]) {
  ShortString name = CStringToShort(new_name);
  ShortString blank = CStringToShort(" ");
  CStringFromShort(entry_line, PadText(name, blank, kNameFieldWidth, FillRight));
  int count = words.WordCount();
  for (int k = 4; k <= count; ++k) {
    if (CStringLength(entry_line) >= kEntryLineLength) return false;
    AppendChar(entry_line, ' ');
    std::size_t room = kEntryLineLength - CStringLength(entry_line);
    std::string word = words.Word(k);
    words.WordAt(CStringEnd(entry_line), k, room);
    if (word.size() > room) return false;
  }
  return true;
}

// A CR or LF in the entry line would make two lines of it when the list is
// read again, and a Ctrl-Z would end the list there: the lines after the
// entry would be lost at the next save.
bool HoldsLineBreak(const char* line) {
  for (; *line != 0; ++line) {
    if (*line == '\r' || *line == '\n' || *line == 0x1A) return true;
  }
  return false;
}

void Diagnose(std::ostream& err, const char* file, const std::string& reason) {
  err << "fbrenew: " << file << ": " << reason << '\n';
  err.flush();
}

int Run(const std::vector<std::string>& arguments, std::istream& in,
        std::ostream& out, std::ostream& err) {
  CommandLine words = LocateCommandLine(arguments);
  out << kBanner << kCrLf;
  if (words.WordCount() == 0) {
    ShowHelp(out, in);
    return kExitUnchanged;
  }
  std::string list_file = words.Word(1);
  if (list_file == "--help" || list_file == "-h" || list_file == "/?") {
    ShowHelpWithoutPause(out);
    return kExitUnchanged;
  }
  if (list_file == "--version") return kExitUnchanged;
  if (words.WordCount() == 1) {
    out << kUsageLine << kCrLf;
    return kExitUnchanged;
  }

  OptionCollection list(16, 16, list_file.c_str(), &out);
  if (list.load_status() == LoadStatus::kFailed) {
    Diagnose(err, list_file.c_str(), list.load_error());
    return kExitFailed;
  }

  char old_name[kWordLength + 1];
  words.WordAt(old_name, 2, kWordLength);
  EditOutcome outcome = EditOutcome::kUnchanged;
  if (CStringCompareNoCase(old_name, "/CLEAN") == 0) {
    out << "Sorry, Not Implemented !" << kCrLf;
  } else {
    char new_name[kWordLength + 1];
    words.WordAt(new_name, 3, kWordLength);
    char entry_line[kEntryLineLength + 1];
    if (!ComposeEntryLine(words, new_name, entry_line)) {
      Diagnose(err, list_file.c_str(),
               "description cut: the entry line is full at 201 characters");
    }
    if ((old_name[0] == '/' || new_name[0] != 0) &&
        HoldsLineBreak(entry_line)) {
      Diagnose(err, list_file.c_str(),
               "the new entry holds a CR, LF or Ctrl-Z byte");
      return kExitFailed;
    }
    EntryRequest request{old_name, new_name, entry_line};
    if (old_name[0] == '/') {
      bool sorted = (old_name[1] == 'S' || old_name[1] == 's');
      DeleteLeading(old_name, sorted ? 2 : 1);
      long group = 0;
      if (!ReadGroupNumber(old_name, group)) group = 0;
      out << "Adding to group " << old_name << "." << kCrLf;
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
