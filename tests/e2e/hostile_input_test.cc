// The built program on ground that others prepared: links planted in a
// download area for a root cron job, lists too large to be lists, entries
// the list could not be read back with, NUL bytes in a commands file, and a
// standard output whose reader has gone. Each is refused with status 2 and
// the files as they were, or (a saved list) keeps its status.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "e2e/program_runner.h"
#include "testutil/temp_dir.h"

namespace fbrenew {
namespace {

constexpr int kNobody = 65534;

std::string Repeat(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

#define SKIP_UNLESS_ROOT_ON_LINUX()                                    \
  if (TestingWindowsBuild() || geteuid() != 0) {                       \
    GTEST_SKIP() << "links of other users: Linux, run as root only";   \
  }

// A download area that user nobody owns, beside a file of root's.
class PlantedLink : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_UNLESS_ROOT_ON_LINUX();
    area_ = dir_.File("area");
    ASSERT_EQ(0, mkdir(area_.c_str(), 0755));
    ASSERT_EQ(0, chown(area_.c_str(), kNobody, kNobody));
    root_file_ = dir_.File("rootfile");
    WriteFileBytes(root_file_, "root's own\n");
  }
  // A link at area/files.bbs to `target`, owned by `owner`.
  void Plant(const std::string& target, int owner) {
    std::string link = area_ + "/files.bbs";
    ASSERT_EQ(0, symlink(target.c_str(), link.c_str()));
    ASSERT_EQ(0, lchown(link.c_str(), owner, owner));
  }

  ScopedTempDir dir_;
  std::string area_;
  std::string root_file_;
};

TEST_F(PlantedLink, RootDoesNotFollowAnotherUsersLinkToRootsFile) {
  Plant(root_file_, kNobody);
  RunResult result =
      RunProgram({"area/files.bbs", "/", "EVIL.ZIP", "x"}, dir_.path());
  EXPECT_EQ(2, result.status);
  EXPECT_EQ(
      "fbrenew: area/files.bbs: refused as root: the symbolic link "
      "area/files.bbs belongs to user 65534, and what it leads to does not\n",
      result.err);
  EXPECT_EQ("root's own\n", ReadFileBytes(root_file_));
  EXPECT_EQ("files.bbs\n", ListDirectory(area_));
}

TEST_F(PlantedLink, RootDoesNotCreateAFileThroughAnotherUsersDanglingLink) {
  const std::string root_only = dir_.File("rootonly");
  ASSERT_EQ(0, mkdir(root_only.c_str(), 0700));
  Plant(root_only + "/new.bbs", kNobody);
  RunResult result =
      RunProgram({"area/files.bbs", "/", "EVIL.ZIP", "x"}, dir_.path());
  EXPECT_EQ(2, result.status);
  EXPECT_EQ("", ListDirectory(root_only));
}

TEST_F(PlantedLink, ALinkToAFileOfItsOwnOwnerOrRootsLinkIsFollowed) {
  const std::string own = area_ + "/real.bbs";
  WriteFileBytes(own, "A.ZIP a\r\n");
  ASSERT_EQ(0, chown(own.c_str(), kNobody, kNobody));
  Plant("real.bbs", kNobody);
  RunResult result =
      RunProgram({"area/files.bbs", "/", "B.ZIP", "b"}, dir_.path());
  EXPECT_EQ(1, result.status) << result.err;
  EXPECT_EQ("A.ZIP a\r\nB.ZIP        b\r\n", ReadFileBytes(own));
  // Root's own link to root's file, in nobody's area.
  const std::string link = dir_.File("mine.bbs");
  ASSERT_EQ(0, symlink(root_file_.c_str(), link.c_str()));
  EXPECT_EQ(1, RunProgram({"mine.bbs", "/", "C.ZIP", "c"}, dir_.path()).status);
}

// A file larger than any list is refused at once, without reading it; a
// large file that is no list is refused as soon as that shows.
TEST(E2eHostileInput, AFileTooLargeForAListIsRefusedWithoutReadingIt) {
  ScopedTempDir dir;
  const std::string path = dir.File("files.bbs");
  {
    std::ofstream sparse(path, std::ios::binary);
    sparse.seekp((3ll << 30) - 1);
    sparse.put('\n');
  }
  RunResult result = RunProgram({"files.bbs", "/", "NEW.ZIP", "n"}, dir.path());
  EXPECT_EQ(2, result.status);
  EXPECT_EQ(
      "fbrenew: files.bbs: 3221225472 bytes: larger than a list can be "
      "(16380 lines of 65534 characters)\n",
      result.err);
  EXPECT_LT(result.seconds, 1.0);
}

TEST(E2eHostileInput, ALargeFileThatIsNoListStopsTheReadingEarly) {
  struct Case {
    const char* name;
    std::string start;  // the first bytes; the rest of 200 MB are NULs
    const char* error;
  };
  const Case cases[] = {
      {"too many lines", Repeat("x\n", 20000), "more than 16380 lines"},
      {"too long a line", std::string(70000, 'x'),
       "line 1 is longer than 65534 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    const std::string path = dir.File("files.bbs");
    {
      std::ofstream file(path, std::ios::binary);
      file << c.start;
      file.seekp(200 << 20);
      file.put('x');
    }
    RunOptions options;
    // The list's memory would be its size if it were read whole. (Wine
    // itself cannot start under such a limit, nor can a sanitized program,
    // which reserves terabytes of address space.)
#ifndef FBRENEW_TEST_SANITIZED
    if (!TestingWindowsBuild()) options.limits = {{RLIMIT_AS, 160ull << 20}};
#endif
    RunResult result =
        RunProgram({"files.bbs", "/", "N.ZIP", "n"}, dir.path(), options);
    EXPECT_EQ(2, result.status);
    EXPECT_EQ(std::string("fbrenew: files.bbs: ") + c.error + "\n", result.err);
    EXPECT_LT(result.seconds, 2.0);
  }
}

TEST(E2eHostileInput, AnEntryTooLongToBeReadBackIsRefused) {
  const std::string huge(65535, 'N');
  ScopedTempDir dir;
  WriteFileBytes(dir.File("files.bbs"), "A.ZIP a\r\n");
  WriteFileBytes(dir.File("cmds.txt"), "/ " + huge + "\n");
  struct Case {
    std::vector<std::string> arguments;
    const char* where;
  };
  const Case cases[] = {
      {{"-f", "cmds.txt", "files.bbs"}, "cmds.txt:1"},
      {{"files.bbs", "/", huge}, "files.bbs"},
      {{"files.bbs", "A.ZIP", huge, "d"}, "files.bbs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    // A Windows command line holds at most 32767 characters.
    if (TestingWindowsBuild() && c.arguments[0] != "-f") continue;
    RunResult result = RunProgram(c.arguments, dir.path());
    EXPECT_EQ(2, result.status);
    EXPECT_EQ(std::string("fbrenew: ") + c.where +
                  ": the new entry is longer than 65534 characters\n",
              result.err);
    EXPECT_EQ("A.ZIP a\r\n", ReadFileBytes(dir.File("files.bbs")));
  }
}

TEST(E2eHostileInput, ANulInACommandsFileRefusesTheRun) {
  for (const std::string& line :
       {std::string("a.zip \0 desc\n", 13), std::string("/ n\0.zip x\n", 11)}) {
    ScopedTempDir dir;
    WriteFileBytes(dir.File("files.bbs"), "a.zip a\r\n");
    WriteFileBytes(dir.File("cmds.txt"), "; tonight\n" + line);
    RunResult result = RunProgram({"-f", "cmds.txt", "files.bbs"}, dir.path());
    EXPECT_EQ(2, result.status);
    EXPECT_EQ("fbrenew: cmds.txt:2: the line holds a NUL byte\n", result.err);
    EXPECT_EQ("a.zip a\r\n", ReadFileBytes(dir.File("files.bbs")));
  }
}

// A saved list is saved, whatever became of standard output; a dry run's
// diff is its job, so a diff that cannot be written fails it.
TEST(E2eHostileInput, StandardOutputThatCannotBeWritten) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "POSIX pipes and /dev/full";
  ScopedTempDir dir;
  WriteFileBytes(dir.File("files.bbs"), "A.ZIP a\r\n");
  RunOptions gone;
  gone.closed_pipe_out = true;
  RunResult saved =
      RunProgram({"files.bbs", "/", "B.ZIP", "b"}, dir.path(), gone);
  EXPECT_EQ(1, saved.status);
  EXPECT_EQ("fbrenew: standard output: cannot be written\n", saved.err);
  EXPECT_EQ("A.ZIP a\r\nB.ZIP        b\r\n", ReadFileBytes(dir.File("files.bbs")));

  RunOptions full;
  full.out_path = "/dev/full";
  RunResult dry =
      RunProgram({"-n", "files.bbs", "/", "C.ZIP", "c"}, dir.path(), full);
  EXPECT_EQ(2, dry.status);
  EXPECT_EQ("fbrenew: standard output: cannot be written: the diff is lost\n",
            dry.err);
  EXPECT_EQ("A.ZIP a\r\nB.ZIP        b\r\n", ReadFileBytes(dir.File("files.bbs")));
}

}  // namespace
}  // namespace fbrenew
