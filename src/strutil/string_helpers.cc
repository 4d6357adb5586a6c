/*
 * Pads short strings to a width and edits C strings in place, building on the null-safe routines
 * of strutil/cstring. AppendChar, DeleteLeading and RemoveChar need a writable, non-null buffer
 * with room for what they write.
 */
#include "strutil/string_helpers.h"

#include <cstring>

namespace fbrenew {
namespace {

// Repeats `fill` until `count` characters are there, then cuts at count.
void AppendFill(const ShortString& fill, std::size_t count, char* out,
                std::size_t& used) {
  // An empty fill appends nothing, so the padded result then stays shorter than the width.
  if (fill.length == 0) return;
  for (std::size_t i = 0; i < count; ++i) {
    out[used++] = fill.text[i % fill.length];
  }
}

}  // namespace

std::int32_t SmallerOf(std::int32_t first, std::int32_t second) {
  return first <= second ? first : second;
}

ShortString PadText(const ShortString& source, const ShortString& fill,
                    std::int16_t width, std::uint8_t flags) {
  // The width's size, capped at 255, is the target length; its sign only decides whether a longer
  // source is cut to it.
  std::size_t m = width < 0 ? static_cast<std::size_t>(-width)
                            : static_cast<std::size_t>(width);
  if (m > 255) m = 255;
  ShortString result;
  if (source.length >= m) {
    result = source;
    if (width > 0) result.length = static_cast<unsigned char>(m);
    return result;
  }
  std::size_t d = m - source.length;
  // Example: source "ab", fill "*", width 5, flags 1: d is 3, three stars follow, giving "ab***".
  std::size_t n = flags == FillCentre ? d / 2 + 1 : d;

  // Fill before + source + fill after, then the first m characters. At most
  // 255 + 255 + 255 bytes before the cut.
  char joined[3 * 255];
  std::size_t used = 0;
  if (flags & 2) AppendFill(fill, n, joined, used);
  std::memcpy(joined + used, source.text, source.length);
  used += source.length;
  if (flags & 1) AppendFill(fill, n, joined, used);
  if (used > m) used = m;
  result.length = static_cast<unsigned char>(used);
  std::memcpy(result.text, joined, used);
  return result;
}

char* ReplaceCString(char*& variable, const char* text) {
  CStringDispose(variable);
  // With the variable cleared first, a HeapOverflow from the duplicate leaves null rather than a
  // released pointer; empty text also yields null.
  variable = nullptr;  // in case the duplicate below runs out of heap
  variable = CStringDuplicate(text);
  return variable;
}

void AppendChar(char* string, char character) {
  char* end = CStringEnd(string);
  end[0] = character;
  if (character != 0) end[1] = 0;
}

void DeleteLeading(char* string, std::size_t count) {
  std::size_t length = CStringLength(string);
  // Moves the rest and its NUL to the front; count must not exceed the length.
  MoveBytes(string, string + count, length - count + 1);
}

void RemoveChar(char* string, char character) {
  if (character == 0) return;
  char* out = string;
  for (const char* in = string; *in != 0; ++in) {
    if (*in != character) *out++ = *in;
  }
  *out = 0;
}

char* RemoveChars(char* string, const char* set) {
  if (string == nullptr || set == nullptr) return string;
  for (const char* c = set; *c != 0; ++c) RemoveChar(string, *c);
  return string;
}

}  // namespace fbrenew
