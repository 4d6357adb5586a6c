/*
 * Runs the program's driver in-process, as main would, with "fbrenew" put ahead of the test's
 * words and empty standard input. It returns the exit status with everything written to standard
 * output and standard error.
 */
#include "testutil/whole_run.h"

#include <sstream>

#include "driver/driver.h"

namespace fbrenew {

Outcome RunOn(FileSystem& file_system, const std::vector<std::string>& words) {
  std::vector<std::string> arguments = {"fbrenew"};
  arguments.insert(arguments.end(), words.begin(), words.end());
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  int status = RunFbrenew(arguments, file_system, in, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace fbrenew
