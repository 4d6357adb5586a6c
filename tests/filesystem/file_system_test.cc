// The system's file system as the program uses it, on real files: the new
// version of a list and what is left when it is given up, and the clean-up
// of leftovers. Runs on every build.
#include "filesystem/file_system.h"
#include "filesystem/replacement.h"

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "testutil/temp_dir.h"

namespace fbrenew {
namespace {

std::string ReadAll(ReadableFile& file) {
  std::string bytes;
  char buffer[7];  // small, so that reads come in pieces
  std::string reason;
  for (long count; (count = file.Read(buffer, sizeof buffer, &reason)) > 0;) {
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  return bytes;
}

TEST(SystemFileSystem, ANewVersionReplacesTheListOnlyWhenComplete) {
  ScopedTempDir dir;
  const std::string path = dir.File("files.bbs");
  WriteFileBytes(path, "old\r\n");
  FileSystem& file_system = SystemFileSystem();
  std::string reason;
  {
    std::unique_ptr<Replacement> file =
        Replacement::Start(file_system, path, &reason);
    ASSERT_NE(nullptr, file) << reason;
    ASSERT_TRUE(file->Write("half", 4, &reason)) << reason;
    // Given up before the rename: the old list stays, nothing beside it.
  }
  EXPECT_EQ("old\r\n", ReadFileBytes(path));
  EXPECT_EQ("files.bbs\n", ListDirectory(dir.path()));
  std::unique_ptr<Replacement> file =
      Replacement::Start(file_system, path, &reason);
  ASSERT_NE(nullptr, file) << reason;
  ASSERT_TRUE(file->Write("new\r\n", 5, &reason)) << reason;
  ASSERT_TRUE(file->Commit(false, &reason)) << reason;
  file.reset();
  EXPECT_EQ("new\r\n", ReadFileBytes(path));
  EXPECT_EQ("files.bbs\n", ListDirectory(dir.path()));
}

// The new version takes the first free numbered name: one that something
// else holds (here a directory, which no clean-up removes) is passed over,
// for the save and for its backup alike.
TEST(SystemFileSystem, ATakenTemporaryNameIsPassedOver) {
  ScopedTempDir dir;
  const std::string path = dir.File("files.bbs");
  WriteFileBytes(path, "old\r\n");
  std::filesystem::create_directory(dir.File(".files.bbs.fbrenew-000000"));
  FileSystem& file_system = SystemFileSystem();
  EXPECT_EQ(0, RemoveLeftovers(file_system, path));
  std::string reason;
  std::unique_ptr<Replacement> file =
      Replacement::Start(file_system, path, &reason);
  ASSERT_NE(nullptr, file) << reason;
  ASSERT_TRUE(file->Write("new\r\n", 5, &reason)) << reason;
  ASSERT_TRUE(file->Commit(true, &reason)) << reason;
  file.reset();
  EXPECT_EQ("new\r\n", ReadFileBytes(path));
  EXPECT_EQ("old\r\n", ReadFileBytes(dir.File("files.bak")));
  EXPECT_EQ(".files.bbs.fbrenew-000000\nfiles.bak\nfiles.bbs\n",
            ListDirectory(dir.path()));
}

TEST(SystemFileSystem, TheLockReadsTheListOrSaysThereIsNone) {
  ScopedTempDir dir;
  const std::string path = dir.File("files.bbs");
  FileSystem& file_system = SystemFileSystem();
  std::string reason;
  {
    std::unique_ptr<ListLock> lock;
    ASSERT_EQ(LockStatus::kLocked, file_system.LockList(path, 0, &lock, &reason))
        << reason;
    std::unique_ptr<ReadableFile> file;
    EXPECT_EQ(FileStatus::kNotFound, lock->OpenList(&file, &reason));
  }
  // Locking creates no file.
  EXPECT_EQ("", ListDirectory(dir.path()));
  WriteFileBytes(path, "a list of some bytes\r\n");
  std::unique_ptr<ListLock> lock;
  ASSERT_EQ(LockStatus::kLocked, file_system.LockList(path, 0, &lock, &reason))
      << reason;
  std::unique_ptr<ReadableFile> file;
  ASSERT_EQ(FileStatus::kOkay, lock->OpenList(&file, &reason)) << reason;
  EXPECT_EQ(22u, file->SizeHint());
  EXPECT_EQ("a list of some bytes\r\n", ReadAll(*file));
  // A missing directory cannot be locked.
  std::unique_ptr<ListLock> none;
  EXPECT_EQ(LockStatus::kFailed,
            file_system.LockList(dir.File("nodir/files.bbs"), 0, &none, &reason));
  EXPECT_EQ("No such file or directory", reason);
}

TEST(SystemFileSystem, LeftoversOfThisListAreRemovedAndNothingElse) {
  ScopedTempDir dir;
  const std::string path = dir.File("files.bbs");
  WriteFileBytes(path, "A.ZIP a\r\n");
  const char* const kLeftovers[] = {".files.bbs.fbrenew-000000",
                                    ".files.bbs.fbrenew-000003"};
  const char* const kKept[] = {".files.bbs.fbrenew-0000001",
                               ".other.bbs.fbrenew-000000",
                               "files.bbs.fbrenew-000000", "files.bbs.bak"};
  for (const char* name : kLeftovers) WriteFileBytes(dir.File(name), "x");
  for (const char* name : kKept) WriteFileBytes(dir.File(name), "y");
  // A save under way is not a leftover.
  std::string reason;
  std::unique_ptr<Replacement> live =
      Replacement::Start(SystemFileSystem(), path, &reason);
  ASSERT_NE(nullptr, live) << reason;
  EXPECT_EQ(2, RemoveLeftovers(SystemFileSystem(), path));
  for (const char* name : kLeftovers) {
    EXPECT_FALSE(FileExists(dir.File(name))) << name;
  }
  for (const char* name : kKept) EXPECT_TRUE(FileExists(dir.File(name))) << name;
  live.reset();
  EXPECT_EQ("A.ZIP a\r\n", ReadFileBytes(path));
}

}  // namespace
}  // namespace fbrenew
