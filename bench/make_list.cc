// make_list: writes a generated files.bbs list to standard output.
//   make_list LINES
// The list loads as LINES lines (8..16380), the last one the empty line
// after the final CR LF.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "list_generator.h"

int main(int argc, char** argv) {
  int lines = argc == 2 ? std::atoi(argv[1]) : 0;
  if (lines < 8 || lines > 16380) {
    std::fprintf(stderr, "usage: make_list LINES (8..16380)\n");
    return 2;
  }
  std::string text = fbrenew::bench::GenerateList(lines);
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
