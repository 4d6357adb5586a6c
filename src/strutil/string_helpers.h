// Small text edits on top of the C-string routines: fitting a name into a
// fixed-width column, appending to and cutting the front off a C string in
// its buffer, stripping characters, and replacing an owned C string.
#ifndef FBRENEW_STRUTIL_STRING_HELPERS_H_
#define FBRENEW_STRUTIL_STRING_HELPERS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "strutil/cstring.h"

namespace fbrenew {

// PadText flags: bit 0 asks for fill after the text, bit 1 for fill before
// it. Only FillCentre (exactly 3) halves the fill, lopsidedly: the extra
// character goes before the text.
constexpr std::uint8_t FillRight = 1;
constexpr std::uint8_t FillLeft = 2;
constexpr std::uint8_t FillCentre = 3;

// The UTF-8 byte-order mark some editors put at the start of a file.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
inline bool StartsWithByteOrderMark(const char* bytes, std::size_t size) {
  return size >= 3 && std::memcmp(bytes, kByteOrderMark, 3) == 0;
}
// `text` without the byte-order mark at its start, if it has one.
inline std::string_view WithoutByteOrderMark(std::string_view text) {
  return StartsWithByteOrderMark(text.data(), text.size()) ? text.substr(3)
                                                           : text;
}

// The smaller of two signed 32-bit values (the first when they are equal).
std::int32_t SmallerOf(std::int32_t first, std::int32_t second);

// Fits `source` into a field of |width| characters (|width| <= 255), filling
// with repeats of `fill` as `flags` says. A positive width cuts a longer
// source to `width` characters; zero or a negative width never cuts. Flags 0
// adds no fill. For FillCentre the fill before the text is d/2 + 1 of the d
// characters missing, the rest after it (so 'abc' in 8 is '***abc**').
// An empty fill where fill is needed yields no fill.
ShortString PadText(const ShortString& source, const ShortString& fill,
                    std::int16_t width, std::uint8_t flags);

// Releases the owned C string in `variable` and stores a duplicate of `text`
// (null for an empty text). REQUIRES: `text` does not lie inside `variable`.
char* ReplaceCString(char*& variable, const char* text);

// Appends `character` to `string` in place; 0 appends nothing.
// REQUIRES: string is not null and its buffer holds length + 2 bytes.
void AppendChar(char* string, char character);

// Removes the first `count` characters of `string` in place.
// REQUIRES: string is not null and count <= its length.
void DeleteLeading(char* string, std::size_t count);

// Removes every occurrence of `character` (0 removes nothing).
// REQUIRES: string is not null.
void RemoveChar(char* string, char character);

// Removes every character of `set` from `string`; null string or set changes
// nothing. Returns `string`, so calls nest: CStringUpper(RemoveChars(s, " ")).
char* RemoveChars(char* string, const char* set);

}  // namespace fbrenew

#endif  // FBRENEW_STRUTIL_STRING_HELPERS_H_
