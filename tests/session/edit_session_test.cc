// Whole runs on a file system in memory: what a run does to the list, its
// backup and the files beside it, and a list another run holds.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testutil/memory_file_system.h"
#include "testutil/whole_run.h"

namespace fbrenew {
namespace {

const char kBanner[] = "FBRENEW V1.0 : Files.BBS update utility by Tarvick.\r\n";

TEST(EditSessionTest, ARunThroughALinkSavesTheTargetAndKeepsItsBackup) {
  MemoryFileSystem fs;
  fs.MakeDirectory("area");
  fs.WriteFile("area/FILES.BBS", "OLD.ZIP old\r\nB.ZIP b\r\n");
  fs.MakeLink("files.bbs", "area/FILES.BBS");
  // What a killed run left beside the list goes.
  fs.WriteFile("area/.FILES.BBS.fbrenew-000042", "half");
  Outcome outcome = RunOn(fs, {"-b", "files.bbs", "old.zip", "NEW.ZIP", "new"});
  EXPECT_EQ(1, outcome.status);
  EXPECT_EQ(kBanner, outcome.out);
  EXPECT_EQ("", outcome.err);
  EXPECT_EQ("NEW.ZIP      new\r\nB.ZIP b\r\n", fs.ReadFile("area/FILES.BBS"));
  EXPECT_EQ("OLD.ZIP old\r\nB.ZIP b\r\n", fs.ReadFile("area/FILES.BAK"));
  EXPECT_EQ("FILES.BAK\nFILES.BBS\n", fs.List("area"));
}

TEST(EditSessionTest, AListAnotherRunHoldsIsLeftAsItWas) {
  MemoryFileSystem fs;
  fs.WriteFile("files.bbs", "A.ZIP a\r\n");
  std::unique_ptr<ListLock> held;
  std::string reason;
  ASSERT_EQ(LockStatus::kLocked, fs.LockList("files.bbs", 0, &held, &reason));
  Outcome outcome = RunOn(fs, {"--wait", "0", "files.bbs", "/", "B.ZIP", "b"});
  EXPECT_EQ(2, outcome.status);
  EXPECT_EQ(
      "fbrenew: files.bbs: in use by another process (waited 0 seconds)\n",
      outcome.err);
  EXPECT_EQ("A.ZIP a\r\n", fs.ReadFile("files.bbs"));
  held.reset();
  EXPECT_EQ(1, RunOn(fs, {"files.bbs", "/", "B.ZIP", "b"}).status);
  EXPECT_EQ("A.ZIP a\r\nB.ZIP        b\r\n", fs.ReadFile("files.bbs"));
}

}  // namespace
}  // namespace fbrenew
