// Whole runs of the upkeep on a file system in memory: what another run's
// lock does to them, on every build.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testutil/memory_file_system.h"
#include "testutil/whole_run.h"

namespace fbrenew {
namespace {

// A list another run holds is waited for (--wait), then left as it was;
// the other lists of the run are still done.
TEST(UpkeepRun, AListAnotherRunHoldsIsLeftAsItWas) {
  MemoryFileSystem fs;
  fs.MakeDirectory("a");
  fs.MakeDirectory("b");
  fs.WriteFile("a/files.bbs", "A.ZIP a\r\nGONE.ZIP gone\r\n");
  fs.WriteFile("a/A.ZIP", "a");
  fs.WriteFile("b/files.bbs", "B.ZIP b\r\nGONE.ZIP gone\r\n");
  fs.WriteFile("b/B.ZIP", "b");
  std::unique_ptr<ListLock> held;
  std::string reason;
  ASSERT_EQ(LockStatus::kLocked, fs.LockList("a/files.bbs", 0, &held, &reason));
  for (const char* what : {"--prune", "--check"}) {
    SCOPED_TRACE(what);
    Outcome outcome =
        RunOn(fs, {"--wait", "0", what, "a/files.bbs", "b/files.bbs"});
    EXPECT_EQ(2, outcome.status);
    EXPECT_EQ(
        "fbrenew: a/files.bbs: in use by another process (waited 0 seconds)\n",
        outcome.err);
  }
  EXPECT_EQ("A.ZIP a\r\nGONE.ZIP gone\r\n", fs.ReadFile("a/files.bbs"));
  EXPECT_EQ("B.ZIP b\r\n", fs.ReadFile("b/files.bbs"));
  held.reset();
  Outcome outcome = RunOn(fs, {"--prune", "a/files.bbs"});
  EXPECT_EQ(1, outcome.status);
  EXPECT_EQ("A.ZIP a\r\n", fs.ReadFile("a/files.bbs"));
}

}  // namespace
}  // namespace fbrenew
