#include "charset/charset.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <string_view>

#include "charset/charset_internal.h"

namespace fbrenew {
namespace {

// Converts `text` (at most INT_MAX bytes) to UTF-16, refusing invalid
// sequences: false when there is one.
bool DecodeStrictly(UINT code_page, std::string_view text, std::wstring* wide) {
  wide->clear();
  if (text.empty()) return true;
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS,
                                         text.data(), size, nullptr, 0);
  if (length <= 0) return false;
  wide->resize(length);
  return MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), size,
                             &(*wide)[0], length) == length;
}

// Converts UTF-16 `wide` (at most INT_MAX units) to `code_page`, exactly: a
// character it lacks becomes '?', never a look-alike, and sets *missing.
std::string EncodeExactly(UINT code_page, std::wstring_view wide,
                          bool* missing) {
  *missing = false;
  if (wide.empty()) return std::string();
  // UTF-8 holds every character and takes neither the flag nor the default.
  const bool utf8 = code_page == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL used_default = FALSE;
  BOOL* used = utf8 ? nullptr : &used_default;
  const char* question_mark = utf8 ? nullptr : "?";
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(code_page, flags, wide.data(), size,
                                         nullptr, 0, question_mark, used);
  if (length <= 0) return std::string();
  std::string result(length, '\0');
  WideCharToMultiByte(code_page, flags, wide.data(), size, &result[0], length,
                      question_mark, used);
  *missing = used_default != FALSE;
  return result;
}

// The code page `name` (canonical) stands for, or 0 when this system has
// none. The numbers of the pseudo code pages (CP_ACP ... CP_THREAD_ACP) name
// no character set.
UINT SystemCodePage(const std::string& name) {
  const UINT code_page = CharsetCodePage(name);
  return code_page > CP_THREAD_ACP && IsValidCodePage(code_page) ? code_page
                                                                 : 0;
}

class CodePageConverter : public CharsetConverter {
 public:
  CodePageConverter(UINT from, UINT to, UINT from_max_char_size)
      : from_(from), to_(to), from_max_char_size_(from_max_char_size) {}

  std::string Convert(std::string_view text, int* replaced) override {
    int count = 0;
    const std::wstring wide = Decode(text, &count);
    std::string result = Encode(wide, &count);
    if (replaced != nullptr) *replaced = count;
    return result;
  }

 private:
  std::wstring Decode(std::string_view rest, int* count) const {
    std::wstring wide;
    if (rest.size() <= INT_MAX && DecodeStrictly(from_, rest, &wide)) {
      return wide;
    }
    // An invalid sequence: decode one character at a time to find each.
    wide.clear();
    while (!rest.empty()) {
      // The shortest run of bytes that decodes is the next character.
      const std::size_t longest =
          std::min<std::size_t>(from_max_char_size_, rest.size());
      std::wstring character;
      std::size_t length = 1;
      while (length <= longest &&
             !DecodeStrictly(from_, rest.substr(0, length), &character)) {
        ++length;
      }
      if (length <= longest) {
        wide += character;
      } else {
        wide += L'?';
        ++*count;
        length = InvalidSequenceLength(rest, from_ == CP_UTF8);
      }
      rest.remove_prefix(length);
    }
    return wide;
  }

  std::string Encode(std::wstring_view rest, int* count) const {
    bool missing = false;
    if (rest.size() <= INT_MAX) {
      std::string result = EncodeExactly(to_, rest, &missing);
      if (!missing) return result;
    }
    // A character the target lacks: encode one at a time to count them.
    std::string result;
    while (!rest.empty()) {
      const std::size_t length = rest.size() > 1 &&
                                         IS_HIGH_SURROGATE(rest[0]) &&
                                         IS_LOW_SURROGATE(rest[1])
                                     ? 2
                                     : 1;
      const std::string bytes =
          EncodeExactly(to_, rest.substr(0, length), &missing);
      if (missing) {
        // One '?' even for a surrogate pair, which the system makes two of.
        result += '?';
        ++*count;
      } else {
        result += bytes;
      }
      rest.remove_prefix(length);
    }
    return result;
  }

  UINT from_;
  UINT to_;
  UINT from_max_char_size_;  // the longest character of `from_`, in bytes
};

}  // namespace

std::unique_ptr<CharsetConverter> OpenSystemConverter(const std::string& from,
                                                      const std::string& to,
                                                      std::string* error) {
  error->clear();
  const UINT from_code_page = SystemCodePage(from);
  const UINT to_code_page = SystemCodePage(to);
  CPINFO from_info;
  if (from_code_page == 0 || to_code_page == 0 ||
      !GetCPInfo(from_code_page, &from_info)) {
    return nullptr;
  }
  return std::make_unique<CodePageConverter>(from_code_page, to_code_page,
                                             from_info.MaxCharSize);
}

std::string DefaultListCharset() {
  return CanonicalCharsetName("cp" + std::to_string(GetOEMCP()));
}

}  // namespace fbrenew
