#include <windows.h>  // before shellapi.h, which needs its types

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver/console.h"

// The C runtime would expand wildcards in the arguments ("*.zip" becoming
// the names it matches); the program takes its words as typed.
extern "C" {
int _dowildcard = 0;
}

namespace fbrenew {

void PrepareConsole() {
  // Binary mode: the program writes its own CR LF, which text mode would
  // turn into CR CR LF, and the help screen's pause reads its line raw.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

// _isatty says yes to every character device, NUL among them; only a
// console has a console mode.
bool StandardInputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

std::string PathForConsole(const std::string& path) {
  DWORD mode = 0;
  UINT code_page = GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode)
                       ? GetConsoleOutputCP()
                       : GetOEMCP();
  if (code_page == CP_UTF8) return path;
  int wide_size = MultiByteToWideChar(CP_UTF8, 0, path.data(),
                                      static_cast<int>(path.size()), nullptr, 0);
  if (wide_size <= 0) return path;
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()),
                      &wide[0], wide_size);
  int size = WideCharToMultiByte(code_page, 0, wide.data(), wide_size, nullptr,
                                 0, "?", nullptr);
  if (size <= 0) return path;
  std::string shown(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(code_page, 0, wide.data(), wide_size, &shown[0], size,
                      "?", nullptr);
  return shown;
}

bool IsSwitchWord(const std::string& word) {
  if (word.size() < 2 || word[0] != '/') return false;
  for (std::size_t i = 1; i < word.size(); ++i) {
    char c = word[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) {
    int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0,
                                   nullptr, nullptr);
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 1, '\0');
    if (size > 0) {
      WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, &text[0], size, nullptr,
                          nullptr);
    }
    text.resize(text.size() - 1);  // the NUL
    arguments.push_back(text);
  }
  LocalFree(wide);
  return arguments;
}

}  // namespace fbrenew
