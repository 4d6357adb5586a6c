// Replacing a list with its new version, over a file system in memory: what
// is left when a save is given up or a step fails, the backup, the
// temporary names, the leftovers of killed runs, and the file a lock holds.
#include "filesystem/replacement.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "testutil/faulty_file_system.h"
#include "testutil/memory_file_system.h"

namespace fbrenew {
namespace {

using Step = FaultyFileSystem::Step;

// Writes `bytes` as the new version of `path` and commits it.
bool Save(FileSystem& file_system, const std::string& path,
          const std::string& bytes, bool backup, std::string* reason) {
  std::unique_ptr<Replacement> file =
      Replacement::Start(file_system, path, reason);
  return file != nullptr && file->Write(bytes.data(), bytes.size(), reason) &&
         file->Commit(backup, reason);
}

TEST(ReplacementTest, TheListIsReplacedOnlyWhenComplete) {
  MemoryFileSystem fs;
  fs.MakeDirectory("area");
  fs.WriteFile("area/files.bbs", "old\r\n");
  std::string reason;
  {
    std::unique_ptr<Replacement> file =
        Replacement::Start(fs, "area/files.bbs", &reason);
    ASSERT_NE(nullptr, file) << reason;
    ASSERT_TRUE(file->Write("half", 4, &reason));
    // Given up before the commit: the old list, nothing beside it.
  }
  EXPECT_EQ("old\r\n", fs.ReadFile("area/files.bbs"));
  EXPECT_EQ("files.bbs\n", fs.List("area"));
  ASSERT_TRUE(Save(fs, "area/files.bbs", "new\r\n", false, &reason)) << reason;
  EXPECT_EQ("new\r\n", fs.ReadFile("area/files.bbs"));
  EXPECT_EQ("files.bbs\n", fs.List("area"));
}

TEST(ReplacementTest, TheBackupHoldsTheOldListAndTakenNamesArePassedOver) {
  MemoryFileSystem fs;
  fs.WriteFile("FILES.BBS", "old\r\n");
  fs.WriteFile("FILES.BAK", "older\r\n");
  // Another file holds the first temporary name.
  fs.MakeDirectory(TemporaryName("FILES.BBS", 0));
  std::string reason;
  ASSERT_TRUE(Save(fs, "FILES.BBS", "new\r\n", true, &reason)) << reason;
  EXPECT_EQ("new\r\n", fs.ReadFile("FILES.BBS"));
  EXPECT_EQ("old\r\n", fs.ReadFile("FILES.BAK"));
  EXPECT_EQ(".FILES.BBS.fbrenew-000000\nFILES.BAK\nFILES.BBS\n", fs.List("."));
  // No list before: no backup.
  ASSERT_TRUE(Save(fs, "new.bbs", "first\r\n", true, &reason)) << reason;
  EXPECT_FALSE(fs.Exists("new.bak"));
}

TEST(ReplacementTest, AListTheUserMayNotWriteIsRefused) {
  MemoryFileSystem fs;
  fs.WriteFile("files.bbs", "old\r\n");
  fs.SetReadOnly("files.bbs", true);
  std::string reason;
  EXPECT_FALSE(Save(fs, "files.bbs", "new\r\n", false, &reason));
  EXPECT_EQ("Permission denied", reason);
  EXPECT_EQ("old\r\n", fs.ReadFile("files.bbs"));
  EXPECT_EQ("files.bbs\n", fs.List("."));
}

TEST(ReplacementTest, AListCreatedMeanwhileIsNotOverwritten) {
  MemoryFileSystem fs;
  std::string reason;
  std::unique_ptr<Replacement> file =
      Replacement::Start(fs, "files.bbs", &reason);
  ASSERT_NE(nullptr, file) << reason;
  ASSERT_TRUE(file->Write("mine\r\n", 6, &reason));
  fs.WriteFile("files.bbs", "theirs\r\n");
  EXPECT_FALSE(file->Commit(false, &reason));
  EXPECT_EQ("the list was created by another program meanwhile", reason);
  file.reset();
  EXPECT_EQ("theirs\r\n", fs.ReadFile("files.bbs"));
  EXPECT_EQ("files.bbs\n", fs.List("."));
}

// The save goes to the file that was locked and read, even when the list's
// link leads elsewhere by then: the other file keeps its own lines.
TEST(ReplacementTest, TheLockedFileIsReplacedWhereverItsLinkLeadsLater) {
  MemoryFileSystem fs;
  fs.WriteFile("a.bbs", "A\r\n");
  fs.WriteFile("b.bbs", "B\r\n");
  fs.MakeLink("files.bbs", "a.bbs");
  std::string reason;
  std::unique_ptr<ListLock> lock;
  ASSERT_EQ(LockStatus::kLocked, fs.LockList("files.bbs", 0, &lock, &reason));
  fs.MakeLink("files.bbs", "b.bbs");
  std::unique_ptr<Replacement> file = Replacement::Start(fs, *lock, 0, &reason);
  ASSERT_NE(nullptr, file) << reason;
  ASSERT_TRUE(file->Write("A2\r\n", 4, &reason));
  ASSERT_TRUE(file->Commit(false, &reason)) << reason;
  EXPECT_EQ("A2\r\n", fs.ReadFile("a.bbs"));
  EXPECT_EQ("B\r\n", fs.ReadFile("b.bbs"));
}

TEST(ReplacementTest, EveryFailingStepLeavesTheListAndNothingBeside) {
  struct Case {
    Step step;
    int nth;
    bool backup;
    const char* reason;
    const char* left;  // the directory afterwards
  };
  const char kList[] = "files.bbs\n";
  const Case cases[] = {
      {Step::kCreate, 1, false, "Permission denied", kList},
      {Step::kWrite, 1, false, "No space left on device", kList},
      {Step::kSync, 1, false, "Input/output error", kList},
      {Step::kKeep, 1, false, "Input/output error", kList},
      {Step::kClose, 1, false, "Input/output error", kList},
      {Step::kBackup, 1, true,
       "cannot keep the backup files.bak: Input/output error", kList},
      {Step::kReplace, 1, true,
       "cannot keep the backup files.bak: Input/output error", kList},
      // The backup was kept: a copy of the list as it still is.
      {Step::kReplace, 2, true, "Input/output error",
       "files.bak\nfiles.bbs\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.step) * 10 + c.nth);
    MemoryFileSystem memory;
    memory.WriteFile("files.bbs", "old\r\n");
    FaultyFileSystem fs(memory);
    fs.FailAt(c.step, c.nth, "Input/output error");
    if (c.step == Step::kCreate || c.step == Step::kWrite) {
      fs.FailAt(c.step, c.nth, c.reason);
    }
    std::string reason;
    EXPECT_FALSE(Save(fs, "files.bbs", "new\r\n", c.backup, &reason));
    EXPECT_TRUE(fs.fired());
    EXPECT_EQ(c.reason, reason);
    EXPECT_EQ("old\r\n", memory.ReadFile("files.bbs"));
    EXPECT_EQ(c.left, memory.List("."));
  }
}

TEST(ReplacementTest, LeftoversOfThisListAreRemovedAndNothingElse) {
  MemoryFileSystem fs;
  fs.MakeDirectory("area");
  fs.WriteFile("area/files.bbs", "A.ZIP a\r\n");
  // Numbers with gaps, far beyond the first few.
  const char* const kLeftovers[] = {"area/.files.bbs.fbrenew-000000",
                                    "area/.files.bbs.fbrenew-000003",
                                    "area/.files.bbs.fbrenew-000917"};
  const char* const kKept[] = {"area/.files.bbs.fbrenew-0000001",
                               "area/.other.bbs.fbrenew-000000",
                               "area/files.bbs.fbrenew-000000",
                               "area/files.bak"};
  for (const char* name : kLeftovers) fs.WriteFile(name, "x");
  for (const char* name : kKept) fs.WriteFile(name, "y");
  // A save under way is not a leftover.
  std::string reason;
  std::unique_ptr<Replacement> live =
      Replacement::Start(fs, "area/files.bbs", &reason);
  ASSERT_NE(nullptr, live) << reason;
  EXPECT_EQ(3, RemoveLeftovers(fs, "area/files.bbs"));
  for (const char* name : kLeftovers) EXPECT_FALSE(fs.Exists(name)) << name;
  for (const char* name : kKept) EXPECT_TRUE(fs.Exists(name)) << name;
  EXPECT_TRUE(fs.Exists("area/.files.bbs.fbrenew-000001"));
}

TEST(BackupName, TheExtensionBecomesBak) {
  struct Case {
    const char* name;
    const char* backup;
  };
  const Case cases[] = {
      {"files.bbs", "files.bak"},   {"FILES.BBS", "FILES.BAK"},
      {"Files.Bbs", "Files.bak"},   {"FILES.BB1", "FILES.BAK"},
      {"FILES.123", "FILES.bak"},   {"FILES", "FILES.bak"},
      {"x.bak", "x.bak.bak"},       {"X.BAK", "X.BAK.BAK"},
      {"area.files.bbs", "area.files.bak"},
      {".files", ".files.bak"},     {"files.", "files.bak"},
      {"x.bakery", "x.bak"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.backup, BackupName(c.name)) << c.name;
}

}  // namespace
}  // namespace fbrenew
