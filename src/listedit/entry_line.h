// The entry line: the one line the program writes for a new file, its name
// and then its description.
#ifndef FBRENEW_LISTEDIT_ENTRY_LINE_H_
#define FBRENEW_LISTEDIT_ENTRY_LINE_H_

#include <cstddef>
#include <string>
#include <vector>

namespace fbrenew {

// The longest entry line the description words may make.
constexpr std::size_t kEntryLineLength = 201;
// The width of the name field: a shorter name is padded with blanks to it.
constexpr int kNameFieldWidth = 12;

// True when a file name holds a blank or a tab: it is written in double
// quotes ("MY FILE.ZIP"), the form lists that describe such names use.
bool NeedsQuotes(const std::string& name);

// The characters of `text`: its bytes, or with `utf8` the bytes that begin
// a character (a UTF-8 character is one, whatever its length).
std::size_t CharacterCount(const std::string& text, bool utf8);
// How many bytes of `text` hold its first `characters` characters, counted
// as CharacterCount does: a UTF-8 text is never cut inside a character.
std::size_t BytesOfCharacters(const std::string& text, std::size_t characters,
                              bool utf8);

// The new name padded with blanks to 12 characters (a longer name stands
// whole; one with blanks stands in double quotes), then one blank and each
// description word, at most 201 characters (counted as CharacterCount does).
// A name alone may be longer than that: it is never cut. Returns false when
// description text had to be dropped.
bool ComposeEntryLine(const std::string& new_name,
                      const std::vector<std::string>& description,
                      bool utf8, std::string* entry_line);

// True when `text` holds a CR or LF (which would make two lines of it when
// the list is read again) or a Ctrl-Z (which would end the lines there).
bool HoldsLineBreak(const std::string& text);

}  // namespace fbrenew

#endif  // FBRENEW_LISTEDIT_ENTRY_LINE_H_
