// What the two system files of the character-set conversion
// (charset_posix.cc, charset_win32.cc) share with charset.cc: the one spelling
// of each character set's name, its code page number, and the rule for
// skipping an invalid sequence. Not for use outside src/charset/.
#ifndef FBRENEW_CHARSET_CHARSET_INTERNAL_H_
#define FBRENEW_CHARSET_CHARSET_INTERNAL_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "charset/charset.h"

namespace fbrenew {

// The one spelling of a character set's name, lower case ("cp437",
// "iso-8859-1", "koi8-r", "utf-8", "us-ascii"), which glibc iconv also
// takes; "" when `name` is not one the program knows.
std::string CanonicalCharsetName(const std::string& name);

// The code page number of a name CanonicalCharsetName gave (437, 28591,
// 20866, 65001, 20127).
unsigned CharsetCodePage(const std::string& canonical);

// How many bytes at the start of `rest` make up the sequence the system
// refused to decode: the bad byte and, in UTF-8, the continuation bytes
// that follow it (at most four bytes in all). REQUIRES: !rest.empty().
std::size_t InvalidSequenceLength(std::string_view rest, bool utf8);

// Opens the system's conversion between two canonical names. Returns null
// with *error empty when the system does not know one of them, or set to
// the system's reason for any other failure.
std::unique_ptr<CharsetConverter> OpenSystemConverter(const std::string& from,
                                                      const std::string& to,
                                                      std::string* error);

}  // namespace fbrenew

#endif  // FBRENEW_CHARSET_CHARSET_INTERNAL_H_
