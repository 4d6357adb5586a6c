// fbrenew: puts a new file's entry in place of an old one in a files.bbs
// list, removes an entry, or adds one.
#include <cstdio>
#include <string>
#include <vector>

#include "driver/console.h"
#include "driver/driver.h"
#include "strutil/text_out.h"

int main(int argc, char** argv) {
  fbrenew::PrepareConsole();
  std::vector<std::string> arguments = fbrenew::ProgramArguments(argc, argv);
  fbrenew::FileTextIn in(stdin, fbrenew::StandardInputIsTerminal());
  fbrenew::TextOut& out = fbrenew::StandardOutput();
  fbrenew::FileTextOut err(stderr, &out);
  int status = fbrenew::RunFbrenew(arguments, in, out, err);
  out.Flush();
  return status;
}
