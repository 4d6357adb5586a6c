// One edit of a list as a plain value: what the words after the list file
// ask for, read once and then applied by the edit session.
#ifndef FBRENEW_SESSION_EDIT_COMMAND_H_
#define FBRENEW_SESSION_EDIT_COMMAND_H_

#include <string>
#include <vector>

namespace fbrenew {

struct EditCommand {
  enum class Kind {
    kClean,    // /CLEAN: announced, not implemented
    kReplace,  // replace the old entry, or remove it when there is no new name
    kAdd,      // add the new entry at the end, at the end of a group, sorted
  };
  Kind kind = Kind::kReplace;
  std::string old_name;  // replace: the old file's name
  std::string new_name;  // empty: replace removes the old entry
  std::vector<std::string> description;  // the description words
  // The description's further lines, for continuation lines below the entry
  // line, as clean text in the list's character set.
  std::vector<std::string> more_description;
  // Replace without a new description keeps the old entry's description and
  // continuation lines under the new name.
  bool keep_description = false;
  // The old name is an entry's whole name, not the start of one (-x).
  bool exact = false;
  // An add says "Adding to group N." as it starts; whole-list upkeep's adds
  // do not.
  bool announce = true;
  // Add mode: the group text as typed (after '/' and 'S'), its value (0
  // when it is no number), and whether the entry goes to its sorted place.
  std::string group_text;
  long group = 0;
  bool sorted = false;
};

// Reads `words`, what follows the list file, as one edit. Returns false with
// `error` set to what is wrong (a usage error) when they ask for none.
// An empty word is a usage error too.
bool ParseEditWords(const std::vector<std::string>& words,
                    EditCommand* command, std::string* error);

// The group text as a number: optional leading blanks, an optional sign,
// then decimal digits or '$' and hexadecimal digits, and nothing else.
// Returns false when the text is not such a number. A magnitude stops
// growing once past 1,000,000, outside any group number anyway, so that a
// long run of digits cannot overflow.
bool ReadGroupNumber(const char* text, long* value);

}  // namespace fbrenew

#endif  // FBRENEW_SESSION_EDIT_COMMAND_H_
