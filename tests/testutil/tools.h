// Outside programs that some tests run (zip, patch): when one is not
// installed, the tests that need it skip themselves with one line that names
// the Debian package to install, and the others still run.
#ifndef FBRENEW_TESTS_TESTUTIL_TOOLS_H_
#define FBRENEW_TESTS_TESTUTIL_TOOLS_H_

#include <gtest/gtest.h>

namespace fbrenew {

// True when `tool` is a program found on the PATH.
bool ToolInstalled(const char* tool);

}  // namespace fbrenew

// In a test body: skips the test unless `tool` is installed. The dependency
// list (tools/install-deps) must name the same tool and package.
#define SKIP_WITHOUT_TOOL(tool, package)                                  \
  if (!::fbrenew::ToolInstalled(tool))                                    \
  GTEST_SKIP() << tool " is not installed (Debian package " package       \
                      "): apt-get install " package

#endif  // FBRENEW_TESTS_TESTUTIL_TOOLS_H_
