// The list file on a real disk, where the disk is the point: a file that
// cannot be read, one that is no regular file, permissions, symbolic links
// and long names. The bytes and lines themselves: list_load_save_test.cc.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "collection/option_collection.h"
#include "testutil/lines.h"
#include "testutil/temp_dir.h"

namespace fbrenew {
namespace {

using std::string_literals::operator""s;

// Uses lstat, so a symbolic link reports its own type rather than its target's; a path that cannot
// be examined gives 0, which the callers take to mean nothing was made there.
mode_t ModeOf(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode;
}

// Loads `path`, expects the load refused with `error`, and expects that not
// even an explicit change lets the empty list over the file, nor leaves a
// temporary file in `directory`.
void ExpectRefusedAndNeverWritten(const std::string& path,
                                  const std::string& directory,
                                  const std::string& error,
                                  const std::string& name) {
  SCOPED_TRACE(name);
  // The constructor loads the file at once, so the refusal is already recorded when the checks
  // below run.
  OptionCollection list(16, 16, path.c_str(), &SystemFileSystem());
  EXPECT_EQ(LoadStatus::kFailed, list.load_status());
  EXPECT_EQ(error, list.load_error());
  EXPECT_EQ(0, list.ItemCount());
  // Not clean, so the kFailed save below cannot come from a clean list, which elsewhere gives
  // kUnchanged instead.
  EXPECT_FALSE(list.clean());
  EXPECT_FALSE(list.Loaded());

  // A line is added and the list marked changed, so a save is attempted and only the failed load
  // can stop it.
  list.AddLine("new");
  list.set_clean(false);
  EXPECT_EQ(SaveStatus::kFailed, list.WriteListFile(SystemFileSystem()));
  EXPECT_FALSE(list.clean());
  EXPECT_EQ("files.bbs\n", ListDirectory(directory));
}

TEST(ListFileTest, FileThatCannotBeReadIsNeverWritten) {
  struct Case {
    const char* name;
    // Builds the object that is not a regular file at the given path.
    std::function<void(const std::string&)> make;
    const char* error;
  };
  const Case cases[] = {
      {"directory", [](const std::string& path) { mkdir(path.c_str(), 0755); },
       "Is a directory"},
      {"FIFO", [](const std::string& path) { mkfifo(path.c_str(), 0644); },
       "not a regular file"},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    std::string path = dir.File("files.bbs");
    c.make(path);
    mode_t type = ModeOf(path) & S_IFMT;
    // The mkdir and mkfifo results go unchecked; a zero type means nothing was made, and the case
    // stops here.
    ASSERT_NE(0u, type) << c.name;

    ExpectRefusedAndNeverWritten(path, dir.path(), c.error, c.name);
    EXPECT_EQ(type, ModeOf(path) & S_IFMT) << c.name;
  }
}

TEST(ListFileTest, SocketIsNotARegularFile) {
  // Made here rather than borrowed from /dev: what a system keeps there
  // differs from machine to machine.
  ScopedTempDir dir;
  std::string path = dir.File("files.bbs");
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  // Zero-initialised so that sun_path keeps a terminating NUL, which path.copy does not write.
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // sun_path has a fixed size; strictly less leaves room for that NUL.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  // Binding the socket creates the socket file at the path.
  ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address),
                    sizeof address));
  ASSERT_TRUE(S_ISSOCK(ModeOf(path)));
  ExpectRefusedAndNeverWritten(path, dir.path(), "not a regular file",
                               "socket");
  close(listener);
}

TEST(ListFileTest, UnreadableFileIsNeverWritten) {
  // Permission bits do not stop root, so the refusal could not be produced.
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
  ScopedTempDir dir;
  std::string path = dir.File("files.bbs");
  WriteFileBytes(path, "a\r\nb");
  // Mode 0200 lets the owner write but not read, so only the failed load can refuse the save
  // below.
  chmod(path.c_str(), 0200);
  OptionCollection list(16, 16, path.c_str(), &SystemFileSystem());
  EXPECT_EQ(LoadStatus::kFailed, list.load_status());
  EXPECT_EQ("Permission denied", list.load_error());
  EXPECT_FALSE(list.clean());
  list.AddLine("new");
  EXPECT_EQ(SaveStatus::kFailed, list.WriteListFile(SystemFileSystem()));
  // Read permission comes back so the unchanged bytes can be checked.
  chmod(path.c_str(), 0600);
  EXPECT_EQ("a\r\nb", ReadFileBytes(path));
  EXPECT_EQ("files.bbs\n", ListDirectory(dir.path()));
}

TEST(ListFileTest, SaveIntoReadOnlyDirectoryFails) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into any directory";
  ScopedTempDir dir;
  std::string path = dir.File("files.bbs");
  WriteFileBytes(path, "a");
  // Loaded before the directory loses its write permission, so the load itself succeeds.
  OptionCollection list(16, 16, path.c_str(), &SystemFileSystem());
  // Only the directory's bits change; the file's own bits are left as they were.
  chmod(dir.path().c_str(), 0500);
  list.AddLine("b");
  list.set_clean(false);
  EXPECT_EQ(SaveStatus::kFailed, list.WriteListFile(SystemFileSystem()));
  EXPECT_EQ("Permission denied", list.save_error());
  EXPECT_FALSE(list.clean());
  // Write permission comes back before the checks and the end of the scope.
  chmod(dir.path().c_str(), 0700);
  EXPECT_EQ("a", ReadFileBytes(path));
  EXPECT_EQ("files.bbs\n", ListDirectory(dir.path()));
}

TEST(ListFileTest, SaveThroughSymlinkUpdatesTheTargetAndKeepsTheLink) {
  struct Case {
    const char* name;
    const char* target_bytes;  // null: the link dangles
    std::string saved;
  };
  const Case cases[] = {
      {"existing target", "a\r\nb", "a\r\nb\r\nc"},
      {"dangling link", nullptr, "c\r\n"},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    std::string target = dir.File("real.bbs");
    std::string link = dir.File("files.bbs");
    if (c.target_bytes != nullptr) WriteFileBytes(target, c.target_bytes);
    // The relative target "real.bbs" resolves in the link's own directory.
    ASSERT_EQ(0, symlink("real.bbs", link.c_str())) << c.name;

    OptionCollection list(16, 16, link.c_str(), &SystemFileSystem());
    list.AddLine("c");
    list.set_clean(false);
    // A dangling link loads as a missing file, so its save is a new list ending in CR LF; an
    // existing target keeps its own unended last line.
    EXPECT_EQ(SaveStatus::kWritten, list.WriteListFile(SystemFileSystem())) << c.name;
    EXPECT_EQ(c.saved, ReadFileBytes(target)) << c.name;
    // The link is still a link and was not replaced by a regular file.
    EXPECT_TRUE(S_ISLNK(ModeOf(link))) << c.name;
    char linked[64] = {};
    // readlink writes no NUL; the zeroed buffer and the size minus one keep one for EXPECT_STREQ,
    // and 8 is the length of "real.bbs".
    EXPECT_EQ(8, readlink(link.c_str(), linked, sizeof linked - 1)) << c.name;
    EXPECT_STREQ("real.bbs", linked) << c.name;
    EXPECT_EQ("files.bbs\nreal.bbs\n", ListDirectory(dir.path())) << c.name;
  }
}

TEST(ListFileTest, SaveKeepsThePermissionBits) {
  // Includes 0444: even a file its owner cannot write is saved and gets the same bits back.
  for (mode_t mode : {0640, 0600, 0604, 0444}) {
    ScopedTempDir dir;
    std::string path = dir.File("files.bbs");
    WriteFileBytes(path, "a");
    ASSERT_EQ(0, chmod(path.c_str(), mode));
    OptionCollection list(16, 16, path.c_str(), &SystemFileSystem());
    list.AddLine("b");
    list.set_clean(false);
    EXPECT_EQ(SaveStatus::kWritten, list.WriteListFile(SystemFileSystem())) << std::oct << mode;
    // Masking with 07777 drops the file-type bits and keeps the permission, setuid, setgid and
    // sticky bits.
    EXPECT_EQ(mode, ModeOf(path) & 07777) << std::oct << mode;
    EXPECT_EQ("a\r\nb", ReadFileBytes(path)) << std::oct << mode;
  }
}

TEST(ListFileTest, CreatedFileFollowsTheUmask) {
  // With umask 027 a file created with mode 0666 gets 0666 & ~027 = 0640.
  mode_t old_mask = umask(027);
  ScopedTempDir dir;
  std::string path = dir.File("files.bbs");
  OptionCollection list(16, 16, path.c_str(), &SystemFileSystem());
  list.AddLine("a");
  // No set_clean(false) is needed, since a missing file leaves the list unclean.
  SaveStatus status = list.WriteListFile(SystemFileSystem());
  // Restored straight after the save, before any check, so the mask reaches no later test.
  umask(old_mask);
  EXPECT_EQ(SaveStatus::kWritten, status);
  EXPECT_EQ(0640u, ModeOf(path) & 07777);
}

TEST(ListFileTest, LongFileNameIsUsedWhole) {
  ScopedTempDir dir;
  std::string name(120, 'n');
  std::string path = dir.File(name);
  // The file that the name's first 79 characters would name, when that lies
  // in the directory: it must stay untouched.
  std::string cut = path.substr(0, 79);
  // True only when 79 characters reach past the directory path and its separator; with a
  // 30-character directory, cut is that path, a slash and 48 'n's.
  bool cut_in_dir = cut.size() > dir.path().size() + 1;
  if (cut_in_dir) WriteFileBytes(cut, "cut");
  WriteFileBytes(path, "long\r\nname");

  OptionCollection list(16, 16, path.c_str(), &SystemFileSystem());
  EXPECT_EQ(LoadStatus::kLoaded, list.load_status());
  EXPECT_EQ((std::vector<std::string>{"long", "name"}), Lines(list));
  EXPECT_STREQ(path.c_str(), list.FileName());
  list.AddLine("more");
  list.set_clean(false);
  EXPECT_EQ(SaveStatus::kWritten, list.WriteListFile(SystemFileSystem()));
  // The list's CR LF ends are kept, and it had no final line end, so none follows "more".
  EXPECT_EQ("long\r\nname\r\nmore", ReadFileBytes(path));
  if (cut_in_dir) {
    EXPECT_EQ("cut", ReadFileBytes(cut));
  }
}

TEST(ListFileTest, LongFileNameIsCreatedWhole) {
  ScopedTempDir dir;
  std::string name = std::string(100, 'a') + ".bbs";
  std::string path = dir.File(name);
  OptionCollection list(16, 16, path.c_str(), &SystemFileSystem());
  EXPECT_EQ(LoadStatus::kMissing, list.load_status());
  list.AddLine("x");
  EXPECT_EQ(SaveStatus::kWritten, list.WriteListFile(SystemFileSystem()));
  // A single entry bearing the whole 104-character name.
  EXPECT_EQ(name + "\n", ListDirectory(dir.path()));
  EXPECT_EQ("x\r\n", ReadFileBytes(path));
}

// Saving fetches each line through the overridable ItemAt.
}  // namespace
}  // namespace fbrenew
