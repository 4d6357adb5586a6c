// fbrenew: puts a new file's entry in place of an old one in a files.bbs
// list, removes an entry, or adds one.
#include <iostream>
#include <string>
#include <vector>

#include "driver/console.h"
#include "driver/driver.h"

int main(int argc, char** argv) {
  fbrenew::PrepareConsole();
  std::vector<std::string> arguments = fbrenew::ProgramArguments(argc, argv);
  int status = fbrenew::RunFbrenew(arguments, std::cin, std::cout, std::cerr);
  std::cout.flush();
  return status;
}
