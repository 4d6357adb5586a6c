#include "charset/charset.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "charset/charset_internal.h"

namespace fbrenew {
namespace {

struct NamedCharset {
  const char* name;
  unsigned code_page;
};

// The character sets known by a name rather than by a number, with the code
// page number each has on Windows. Every other one is "cp" and its number.
constexpr NamedCharset kNamedCharsets[] = {
    {"us-ascii", 20127},   {"utf-8", 65001},       {"koi8-r", 20866},
    {"koi8-u", 21866},     {"iso-8859-1", 28591},  {"iso-8859-2", 28592},
    {"iso-8859-3", 28593}, {"iso-8859-4", 28594},  {"iso-8859-5", 28595},
    {"iso-8859-6", 28596}, {"iso-8859-7", 28597},  {"iso-8859-8", 28598},
    {"iso-8859-9", 28599}, {"iso-8859-13", 28603}, {"iso-8859-15", 28605},
};

struct Alias {
  const char* alias;  // in Key() form
  const char* name;
};

constexpr Alias kAliases[] = {
    {"ascii", "us-ascii"},     {"latin1", "iso-8859-1"},
    {"latin2", "iso-8859-2"},  {"latin3", "iso-8859-3"},
    {"latin4", "iso-8859-4"},  {"latin5", "iso-8859-9"},
    {"latin7", "iso-8859-13"}, {"latin9", "iso-8859-15"},
};

// Lower case without '-' and '_', so that "ISO_8859-1", "iso8859-1" and
// "iso-8859-1" compare equal.
std::string Key(const std::string& name) {
  std::string key;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return key;
}

// The number in a key "cpN", "ibmN", "windowsN" or "N"; 0 when it is none
// of these or the number is no code page (above 65535).
unsigned CodePageNumber(const std::string& key) {
  for (const char* prefix : {"cp", "ibm", "windows", ""}) {
    const std::size_t length = std::strlen(prefix);
    if (key.compare(0, length, prefix) != 0) continue;
    const std::string digits = key.substr(length);
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    const unsigned long number = std::stoul(digits);
    return number <= 65535 ? static_cast<unsigned>(number) : 0;
  }
  return 0;
}

// True when the system knows `canonical` (the spelling of `name`, the name
// as typed) and it keeps ASCII text as it is both ways; else false with
// *reason set.
bool Usable(const std::string& name, const std::string& canonical,
            std::string* reason) {
  // The tab, line ends and printable characters of a list's lines: a
  // character set that changes them (EBCDIC, UTF-7) would break the list.
  std::string ascii = "\t\n\r";
  for (char c = ' '; c <= '~'; ++c) ascii += c;
  const std::pair<std::string, std::string> probes[] = {{"utf-8", canonical},
                                                        {canonical, "utf-8"}};
  for (const auto& [from, to] : probes) {
    std::string error;
    std::unique_ptr<CharsetConverter> probe;
    if (!canonical.empty()) probe = OpenSystemConverter(from, to, &error);
    if (probe == nullptr) {
      *reason = error.empty() ? "unknown character set '" + name + "'"
                              : "character set '" + name + "': " + error;
      return false;
    }
    if (probe->Convert(ascii, nullptr) != ascii) {
      *reason = "character set '" + name + "' is not ASCII-compatible";
      return false;
    }
  }
  return true;
}

}  // namespace

CharsetConverter::~CharsetConverter() = default;

std::unique_ptr<CharsetConverter> CharsetConverter::Open(
    const std::string& from, const std::string& to, std::string* reason) {
  const std::string from_name = CanonicalCharsetName(from);
  const std::string to_name = CanonicalCharsetName(to);
  if (!Usable(from, from_name, reason) || !Usable(to, to_name, reason)) {
    return nullptr;
  }
  std::string error;
  std::unique_ptr<CharsetConverter> converter =
      OpenSystemConverter(from_name, to_name, &error);
  if (converter == nullptr) {
    *reason = "cannot convert from '" + from + "' to '" + to + "'";
    if (!error.empty()) *reason += ": " + error;
  }
  return converter;
}

bool SameCharset(const std::string& a, const std::string& b) {
  const std::string a_name = CanonicalCharsetName(a);
  const std::string b_name = CanonicalCharsetName(b);
  if (!a_name.empty() || !b_name.empty()) return a_name == b_name;
  return Key(a) == Key(b);
}

std::string CanonicalCharsetName(const std::string& name) {
  const std::string key = Key(name);
  for (const Alias& alias : kAliases) {
    if (key == alias.alias) return alias.name;
  }
  for (const NamedCharset& charset : kNamedCharsets) {
    if (key == Key(charset.name)) return charset.name;
  }
  const unsigned number = CodePageNumber(key);
  if (number == 0) return "";
  for (const NamedCharset& charset : kNamedCharsets) {
    if (charset.code_page == number) return charset.name;
  }
  return "cp" + std::to_string(number);
}

bool IsDosCodePage(const std::string& name) {
  constexpr unsigned kDosCodePages[] = {437, 720, 737, 775, 850, 852, 855,
                                        857, 858, 860, 861, 862, 863, 864,
                                        865, 866, 869};
  const std::string canonical = CanonicalCharsetName(name);
  for (unsigned code_page : kDosCodePages) {
    if (canonical == "cp" + std::to_string(code_page)) return true;
  }
  return false;
}

unsigned CharsetCodePage(const std::string& canonical) {
  for (const NamedCharset& charset : kNamedCharsets) {
    if (canonical == charset.name) return charset.code_page;
  }
  return CodePageNumber(canonical);
}

std::size_t InvalidSequenceLength(std::string_view rest, bool utf8) {
  std::size_t length = 1;
  while (utf8 && length < rest.size() && length < 4 &&
         (static_cast<unsigned char>(rest[length]) & 0xC0) == 0x80) {
    ++length;
  }
  return length;
}

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t more;
    unsigned min;
    unsigned code;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      more = 1, min = 0x80, code = c & 0x1Fu;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2, min = 0x800, code = c & 0x0Fu;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3, min = 0x10000, code = c & 0x07u;
    } else {
      return false;
    }
    if (text.size() - i <= more) return false;
    for (std::size_t k = 1; k <= more; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
    // Overlong forms, UTF-16 surrogates and numbers past Unicode's end.
    if (code < min || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
      return false;
    }
    i += more + 1;
  }
  return true;
}

}  // namespace fbrenew
