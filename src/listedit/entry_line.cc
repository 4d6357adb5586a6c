#include "listedit/entry_line.h"

#include <cstdint>

#include "strutil/cstring.h"
#include "strutil/string_helpers.h"

namespace fbrenew {

bool NeedsQuotes(const std::string& name) {
  return name.find_first_of(" \t") != std::string::npos;
}

bool ComposeEntryLine(const std::string& given_name,
                      const std::vector<std::string>& description,
                      std::string* entry_line) {
  // A name with blanks stands in quotes, so that it reads back whole.
  const std::string new_name = NeedsQuotes(given_name)
                                   ? "\"" + given_name + "\""
                                   : given_name;
  if (new_name.size() < static_cast<std::size_t>(kNameFieldWidth)) {
    // A negative width pads without ever cutting.
    char field[kNameFieldWidth + 1];
    CStringFromShort(field,
                     PadText(CStringToShort(new_name.c_str()),
                             CStringToShort(" "),
                             static_cast<std::int16_t>(-kNameFieldWidth),
                             FillRight));
    *entry_line = field;
  } else {
    *entry_line = new_name;
  }
  for (const std::string& word : description) {
    if (entry_line->size() >= kEntryLineLength) return false;
    *entry_line += ' ';
    std::size_t room = kEntryLineLength - entry_line->size();
    entry_line->append(word, 0, room);
    if (word.size() > room) return false;
  }
  return true;
}

bool HoldsLineBreak(const std::string& text) {
  return text.find_first_of("\r\n\x1A") != std::string::npos;
}

}  // namespace fbrenew
