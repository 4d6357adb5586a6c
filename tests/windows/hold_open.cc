// A Windows program that holds a file open for reading, letting others read
// it but not write, rename or delete it, as a BBS door or a virus scanner
// does: for the tests of the Windows program under wine.
//   hold_open FILE SECONDS
// Once the file is open it creates FILE.held, and removes it before it ends.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hold_open FILE SECONDS\n");
    return 2;
  }
  HANDLE file = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_open: cannot open %s (%lu)\n", argv[1],
                 static_cast<unsigned long>(GetLastError()));
    return 1;
  }
  std::string marker = std::string(argv[1]) + ".held";
  HANDLE held = CreateFileA(marker.c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  Sleep(static_cast<DWORD>(std::atof(argv[2]) * 1000));
  DeleteFileA(marker.c_str());
  CloseHandle(file);
  return 0;
}
