// Null-safe C strings: the one set of routines through which every piece of
// text in the program is measured, copied, compared and duplicated.
//
// A null pointer is a valid C string everywhere and means the empty string,
// which lets the line collection hold every empty line as null. Bytes are
// unsigned (0..255); the only case rule is 'a'..'z' against 'A'..'Z'.
#ifndef FBRENEW_STRUTIL_CSTRING_H_
#define FBRENEW_STRUTIL_CSTRING_H_

#include <cstddef>
#include <cstdint>

namespace fbrenew {

// The first `count` bytes of `string` (count <= 8), 'a'..'z' folded to
// 'A'..'Z', as one number: byte k in bits 8k..8k+7, zero after the string's
// end. Two strings agree over their first count bytes, case folded, exactly
// when these numbers are equal.
std::uint64_t FoldedPrefix(const char* string, std::size_t count);
// FoldedPrefix(string, 8) where eight bytes from `string` on may be read,
// whatever they hold: no byte after the string's end is taken.
std::uint64_t FoldedPrefixOfEight(const char* string);

// Longest C string the program keeps.
constexpr std::size_t kMaxCStringLength = 65534;

// One shared empty string that is never written. The comparisons read a null
// argument as this string.
extern const char EmptyCString[1];

// A length byte and up to 255 bytes, with no terminator (NUL bytes allowed).
struct ShortString {
  unsigned char length = 0;
  char text[255] = {};
};

// Length of `string`; 0 for null.
std::size_t CStringLength(const char* string);

// Address of the terminating NUL of `string`; null for null.
char* CStringEnd(char* string);
const char* CStringEnd(const char* string);

// Copies `count` bytes from `source` to `destination` so that the destination
// afterwards holds what the source held before, also when the areas overlap.
// A count of 0 touches neither pointer. No null test. Returns `destination`.
void* MoveBytes(void* destination, const void* source, std::size_t count);

// Copies `source` (null reads as empty) into `destination`, which needs
// length + 1 bytes. A null destination is left alone and null is returned.
char* CStringCopy(char* destination, const char* source);

// Copies at most `maximum` characters of `source` and a NUL into
// `destination`, which needs maximum + 1 bytes. Null rules as CStringCopy.
char* CStringCopyMax(char* destination, const char* source,
                     std::size_t maximum);

// Copies the short string's characters and a NUL into `destination` (at most
// 256 bytes). A NUL inside the short string ends the C string there.
char* CStringFromShort(char* destination, const ShortString& source);

// The short string holding `string`; only its first 255 characters are kept.
ShortString CStringToShort(const char* string);

// Byte-wise comparison over at most the second string's length + 1 bytes.
// The result is the difference of the first differing bytes, taken as
// unsigned (-255..255), or 0. So 'ab' against 'abc' is -99.
int CStringCompare(const char* first, const char* second);

// As CStringCompare, but where a pair differs both bytes are folded
// ('a'..'z' to 'A'..'Z') and the comparison goes on when they then agree.
int CStringCompareNoCase(const char* first, const char* second);

// As CStringCompare over at most `maximum` bytes; a maximum of 0 gives 0
// without reading either string.
int CStringCompareMax(const char* first, const char* second,
                      std::size_t maximum);

// CStringCompareMax with the folding of CStringCompareNoCase.
int CStringCompareMaxNoCase(const char* first, const char* second,
                            std::size_t maximum);

// Address of the first byte equal to `character` among the string's length
// + 1 bytes (so 0 finds the terminator); null when absent or for null.
char* CStringFind(char* string, char character);
const char* CStringFind(const char* string, char character);

// Upper-cases 'a'..'z' in place; returns `string` (null stays null).
char* CStringUpper(char* string);

// A heap copy of `string` in a block of exactly length + 1 bytes, owned by the
// caller and released with CStringDispose. Null or empty gives null and
// allocates nothing. Heap exhaustion throws HeapOverflow (strutil/heap.h).
char* CStringDuplicate(const char* string);

// Releases a block from CStringDuplicate; null is ignored.
void CStringDispose(char* string);

}  // namespace fbrenew

#endif  // FBRENEW_STRUTIL_CSTRING_H_
