#include "strutil/cstring.h"

#include <cstdint>
#include <cstring>

#include "strutil/heap.h"

namespace fbrenew {
namespace {

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

unsigned char Fold(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

// Compares `first` and `second` pair by pair over at most `maximum` bytes,
// up to `second`'s terminating NUL, stopping at the first pair that differs.
// With `no_case`, a differing pair is folded and the scan goes on when the
// folded bytes agree. One pass: the editing code compares every line of a
// list with the same name.
int CompareBytes(const char* first, const char* second, std::size_t maximum,
                 bool no_case) {
  for (std::size_t i = 0; i < maximum; ++i) {
    unsigned char a = Byte(first[i]);
    unsigned char b = Byte(second[i]);
    if (a != b) {
      if (!no_case) return static_cast<int>(a) - static_cast<int>(b);
      a = Fold(a);
      b = Fold(b);
      if (a != b) return static_cast<int>(a) - static_cast<int>(b);
    }
    if (b == 0) return 0;
  }
  return 0;
}

int CompareMax(const char* first, const char* second, std::size_t maximum,
               bool no_case) {
  if (first == nullptr) first = EmptyCString;
  if (second == nullptr) second = EmptyCString;
  return CompareBytes(first, second, maximum, no_case);
}

}  // namespace

const char EmptyCString[1] = {0};

std::size_t CStringLength(const char* string) {
  return string == nullptr ? 0 : std::strlen(string);
}

char* CStringEnd(char* string) {
  return string == nullptr ? nullptr : string + std::strlen(string);
}

const char* CStringEnd(const char* string) {
  return string == nullptr ? nullptr : string + std::strlen(string);
}

void* MoveBytes(void* destination, const void* source, std::size_t count) {
  if (count != 0) std::memmove(destination, source, count);
  return destination;
}

char* CStringCopy(char* destination, const char* source) {
  if (destination == nullptr) return nullptr;
  if (source == nullptr) {
    destination[0] = 0;
    return destination;
  }
  std::memcpy(destination, source, std::strlen(source) + 1);
  return destination;
}

char* CStringCopyMax(char* destination, const char* source,
                     std::size_t maximum) {
  if (destination == nullptr) return nullptr;
  std::size_t n = 0;
  if (source != nullptr) {
    const void* nul = std::memchr(source, 0, maximum);
    n = nul == nullptr ? maximum
                       : static_cast<std::size_t>(
                             static_cast<const char*>(nul) - source);
    std::memcpy(destination, source, n);
  }
  destination[n] = 0;
  return destination;
}

char* CStringFromShort(char* destination, const ShortString& source) {
  if (destination == nullptr) return nullptr;
  std::memcpy(destination, source.text, source.length);
  destination[source.length] = 0;
  return destination;
}

ShortString CStringToShort(const char* string) {
  ShortString result;
  std::size_t length = CStringLength(string);
  if (length > sizeof result.text) length = sizeof result.text;
  result.length = static_cast<unsigned char>(length);
  if (length != 0) std::memcpy(result.text, string, length);
  return result;
}

int CStringCompare(const char* first, const char* second) {
  if (first == nullptr) first = EmptyCString;
  if (second == nullptr) second = EmptyCString;
  return CompareBytes(first, second, SIZE_MAX, false);
}

int CStringCompareNoCase(const char* first, const char* second) {
  if (first == nullptr) first = EmptyCString;
  if (second == nullptr) second = EmptyCString;
  return CompareBytes(first, second, SIZE_MAX, true);
}

int CStringCompareMax(const char* first, const char* second,
                      std::size_t maximum) {
  return CompareMax(first, second, maximum, false);
}

int CStringCompareMaxNoCase(const char* first, const char* second,
                            std::size_t maximum) {
  return CompareMax(first, second, maximum, true);
}

char* CStringFind(char* string, char character) {
  if (string == nullptr) return nullptr;
  return static_cast<char*>(
      std::memchr(string, Byte(character), std::strlen(string) + 1));
}

const char* CStringFind(const char* string, char character) {
  return CStringFind(const_cast<char*>(string), character);
}

char* CStringUpper(char* string) {
  if (string == nullptr) return nullptr;
  for (char* p = string; *p != 0; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 32);
  }
  return string;
}

char* CStringDuplicate(const char* string) {
  if (string == nullptr || string[0] == 0) return nullptr;
  std::size_t size = std::strlen(string) + 1;
  char* block = static_cast<char*>(HeapAllocate(size, HeapSite::kLineCopy));
  MoveBytes(block, string, size);
  return block;
}

void CStringDispose(char* string) {
  if (string != nullptr) HeapRelease(string);
}

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;

// `bytes` with each of its bytes below 0x80 from 'a' to 'z' upper-cased.
std::uint64_t FoldLetters(std::uint64_t bytes) {
  const std::uint64_t low = bytes & (0x7F * kOnes);
  const std::uint64_t from_a = low + (0x80 - 'a') * kOnes;
  const std::uint64_t past_z = low + (0x80 - 'z' - 1) * kOnes;
  const std::uint64_t lower = from_a & ~past_z & ~bytes & (0x80 * kOnes);
  return bytes ^ (lower >> 2);
}

}  // namespace

std::uint64_t FoldedPrefix(const char* string, std::size_t count) {
  std::uint64_t prefix = 0;
  if (string == nullptr) return prefix;
  for (std::size_t k = 0; k < count && string[k] != 0; ++k) {
    prefix |= static_cast<std::uint64_t>(static_cast<unsigned char>(string[k]))
              << (8 * k);
  }
  return FoldLetters(prefix);
}

std::uint64_t FoldedPrefixOfEight(const char* string) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // Byte k of the string is byte k of the number: one load, and the bytes
  // from the first NUL on cleared (the lowest flagged byte is the first
  // NUL; a flag above it may be false, and is cleared with the rest).
  std::uint64_t bytes;
  std::memcpy(&bytes, string, sizeof bytes);
  const std::uint64_t nul = (bytes - kOnes) & ~bytes & (0x80 * kOnes);
  if (nul != 0) {
    const int first = __builtin_ctzll(nul) / 8;
    bytes &= (std::uint64_t{1} << (8 * first)) - 1;
  }
  return FoldLetters(bytes);
#else
  return FoldedPrefix(string, 8);
#endif
}

}  // namespace fbrenew
