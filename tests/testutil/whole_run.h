// A whole run of the program, as main starts it, on a file system the test
// chooses (one in memory, or one that fails on purpose), with what it wrote.
#ifndef FBRENEW_TESTS_TESTUTIL_WHOLE_RUN_H_
#define FBRENEW_TESTS_TESTUTIL_WHOLE_RUN_H_

#include <string>
#include <vector>

#include "filesystem/file_system.h"

namespace fbrenew {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Runs "fbrenew" with `words` on `file_system`, standard input empty.
Outcome RunOn(FileSystem& file_system, const std::vector<std::string>& words);

}  // namespace fbrenew

#endif  // FBRENEW_TESTS_TESTUTIL_WHOLE_RUN_H_
