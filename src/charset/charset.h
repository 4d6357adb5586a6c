// Character sets of a list. A files.bbs list is written in a DOS code page
// (CP437, CP850, CP866, KOI8-R ...), while the user types UTF-8 (or the
// console's code page) and a FILE_ID.DIZ is CP437 by convention. A
// CharsetConverter brings such text into the list's character set, turning
// what the list cannot hold into '?' and counting it, so the user can be
// warned. The conversions are the system's own: glibc iconv
// (charset_posix.cc) or the Windows code-page API (charset_win32.cc).
#ifndef FBRENEW_CHARSET_CHARSET_H_
#define FBRENEW_CHARSET_CHARSET_H_

#include <memory>
#include <string>
#include <string_view>

namespace fbrenew {

// A conversion from one character set to another, e.g. from "utf-8" to
// "cp437".
class CharsetConverter {
 public:
  // Opens the conversion. Returns null with *reason set when either name is
  // unknown ("unknown character set 'cp999'") or names a character set that
  // does not keep plain ASCII text as it is ("character set 'cp500' is not
  // ASCII-compatible": EBCDIC would break the list's lines).
  //
  // Names are case-insensitive, and '-' and '_' in them are optional:
  // "utf-8" ("utf8"), "us-ascii" ("ascii"), "iso-8859-N" ("latin1",
  // "latin2", "latin9" ...), "koi8-r", "koi8-u", and code pages by number
  // as "cpN", "ibmN", "windows-N" or "N" ("cp437", "ibm850", "866",
  // "windows-1251"). A number with a name of its own is that name ("cp20866"
  // is "koi8-r", "cp65001" is "utf-8").
  static std::unique_ptr<CharsetConverter> Open(const std::string& from,
                                                const std::string& to,
                                                std::string* reason);

  CharsetConverter() = default;
  CharsetConverter(const CharsetConverter&) = delete;
  CharsetConverter& operator=(const CharsetConverter&) = delete;
  virtual ~CharsetConverter();

  // Converts `text`. Each character the target cannot hold becomes one '?',
  // and so does each invalid sequence of the source (a bad byte together
  // with the continuation bytes after it when the source is UTF-8, else one
  // byte). Sets *replaced, unless it is null, to the number of '?' put in
  // this way. Never fails otherwise.
  virtual std::string Convert(std::string_view text, int* replaced) = 0;
};

// The character set typed text is converted to when the user names none:
// "" on POSIX (bytes are written as given), the OEM code page on Windows
// ("cp437", "cp850" ...: the console's, which DOS-era lists use).
std::string DefaultListCharset();

// True when `text` is well-formed UTF-8 (plain ASCII is).
bool IsValidUtf8(std::string_view text);

// True when the two names mean the same character set, so that no
// conversion is needed ("CP437", "ibm437" and "437" do). Names Open would
// not know are the same only when spelt alike, ignoring case, '-' and '_'
// ("" equals "").
bool SameCharset(const std::string& a, const std::string& b);

// True when `name` is a DOS code page, one of those a PC's text mode shows
// and DOS-era files are written in (the OEM code pages: "cp437", "cp850",
// "cp866", "ibm852" ...), as opposed to a Windows, ISO or Unicode one.
bool IsDosCodePage(const std::string& name);

}  // namespace fbrenew

#endif  // FBRENEW_CHARSET_CHARSET_H_
