/*
 * Turns the words after the list file into one EditCommand: /CLEAN, a replace keyed by an old
 * name, or an add into a group written as '/', an optional 'S', then a group number. Word 2 is the
 * new name and any further words are the description, for both replace and add. ReadGroupNumber
 * reads the group number, and an unreadable one leaves the group at 0, the whole list.
 */
#include "session/edit_command.h"

#include "strutil/cstring.h"

namespace fbrenew {

bool ParseEditWords(const std::vector<std::string>& words,
                    EditCommand* command, std::string* error) {
  if (words.empty()) {
    *error = "nothing to do: name an old file or /[S][group] after the list "
             "file";
    return false;
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i].empty()) {
      *error = "word " + std::to_string(i + 1) + " is empty";
      return false;
    }
  }
  *command = EditCommand();
  const std::string& first = words[0];
  if (CStringCompareNoCase(first.c_str(), "/CLEAN") == 0) {
    command->kind = EditCommand::Kind::kClean;
    return true;
  }
  if (words.size() > 1) command->new_name = words[1];
  if (words.size() > 2) {
    command->description.assign(words.begin() + 2, words.end());
  }
  if (first[0] != '/') {
    command->kind = EditCommand::Kind::kReplace;
    command->old_name = first;
    return true;
  }
  command->kind = EditCommand::Kind::kAdd;
  if (command->new_name.empty()) {
    // Without a name the entry would be a line of blanks, which then reads
    // as the end of a group.
    *error = first + " needs a new file name to add";
    return false;
  }
  // For example, "/S3" gives sorted, group text "3" and group 3, while "/x" gives group text "x"
  // and group 0.
  command->sorted = first.size() > 1 && (first[1] == 'S' || first[1] == 's');
  command->group_text = first.substr(command->sorted ? 2 : 1);
  if (!ReadGroupNumber(command->group_text.c_str(), &command->group)) {
    command->group = 0;
  }
  return true;
}

bool ReadGroupNumber(const char* text, long* value) {
  const char* p = text;
  while (*p == ' ') ++p;
  bool negative = false;
  // The sign comes before '$', so "-$10" reads as -16.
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
    // Digits after the magnitude passes 1,000,000 are still checked but no longer added, so the
    // value stays bounded.
    if (magnitude < 1000000L) magnitude = magnitude * base + digit;
  }
  *value = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace fbrenew
