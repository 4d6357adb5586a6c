/*
 * Builds an entry line from a file name and description words so that it stays within
 * kEntryLineLength characters. Lengths are counted in characters; with `utf8` a character is
 * counted at its lead byte, so multi-byte characters count once. CharacterCount and
 * BytesOfCharacters let ComposeEntryLine cut a word at a character boundary.
 */
#include "listedit/entry_line.h"

#include <cstdint>

#include "strutil/cstring.h"
#include "strutil/string_helpers.h"

namespace fbrenew {

bool NeedsQuotes(const std::string& name) {
  return name.find_first_of(" \t") != std::string::npos;
}

namespace {

bool BeginsCharacter(char byte, bool utf8) {
  // UTF-8 continuation bytes have the form 10xxxxxx and never begin a character.
  return !utf8 || (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

}  // namespace

std::size_t CharacterCount(const std::string& text, bool utf8) {
  if (!utf8) return text.size();
  std::size_t count = 0;
  for (char byte : text) count += BeginsCharacter(byte, utf8) ? 1 : 0;
  return count;
}

std::size_t BytesOfCharacters(const std::string& text, std::size_t characters,
                              bool utf8) {
  if (!utf8) return characters < text.size() ? characters : text.size();
  // The byte that begins character `characters` + 1, if there is one.
  std::size_t begun = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // For "aéb" (é being two bytes) and `characters` 2, this returns byte 3, where the 'b' begins.
    if (BeginsCharacter(text[i], utf8) && begun++ == characters) return i;
  }
  return text.size();
}

bool ComposeEntryLine(const std::string& given_name,
                      const std::vector<std::string>& description,
                      bool utf8, std::string* entry_line) {
  // A name with blanks stands in quotes, so that it reads back whole.
  const std::string new_name = NeedsQuotes(given_name)
                                   ? "\"" + given_name + "\""
                                   : given_name;
  // A shorter name is padded with blanks to the field's width; a name that fills the field or more
  // is written whole, and the blank before the first word then keeps it apart.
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
  std::size_t length = CharacterCount(*entry_line, utf8);
  for (const std::string& word : description) {
    // A line already full before a word fails.
    if (length >= kEntryLineLength) return false;
    *entry_line += ' ';
    ++length;
    const std::size_t room = kEntryLineLength - length;
    const std::size_t taken = BytesOfCharacters(word, room, utf8);
    entry_line->append(word, 0, taken);
    // A word longer than the room left is cut at a character boundary and appended anyway; the
    // false result comes with that shortened line in `entry_line`.
    if (taken < word.size()) return false;
    length += CharacterCount(word, utf8);
  }
  return true;
}

bool HoldsLineBreak(const std::string& text) {
  return text.find_first_of("\r\n\x1A") != std::string::npos;
}

}  // namespace fbrenew
