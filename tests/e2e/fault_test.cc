// The built program under faults of the world around it: a full disk, failing
// system calls, missing permissions, a file-size limit, too little memory, a
// kill at a random moment, and links. After each the list file is either
// exactly the old list or exactly the new one, the exit status says which,
// and no temporary file is left beside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "e2e/program_runner.h"
#include "testutil/temp_dir.h"

namespace fbrenew {
namespace {

const char kBanner[] =
    "FBRENEW V1.0 : Files.BBS update utility by Tarvick.\r\n";

// The run every test makes: the nodelist entry is replaced.
const std::vector<std::string> kReplace = {
    "files.bbs", "NODELIST.001", "NODELIST.002", "Nodelist", "for", "day", "2"};
const char kOldEntry[] = "NODELIST.001 Nodelist for day 1";
const char kNewEntry[] = "NODELIST.002 Nodelist for day 2";

// A list of `entries` entry lines of `width` characters in groups of ten,
// with a continuation line now and then and the nodelist entry near the end,
// in CR LF lines with a final CR LF.
std::string MakeList(int entries, int width) {
  std::string list;
  char name[32];
  for (int i = 0; i < entries; ++i) {
    std::snprintf(name, sizeof name, "FILE%04d.ZIP ", i % 10000);
    std::string line = name;
    line.resize(static_cast<std::size_t>(width),
                static_cast<char>('a' + i % 26));
    list += line + "\r\n";
    if (i % 7 == 3) list += "             | more about it\r\n";
    if (i % 10 == 9) list += "\r\n";
    if (i == entries - 3) list += std::string(kOldEntry) + "\r\n";
  }
  return list;
}

// `list` after the replace run.
std::string Replaced(std::string list) {
  std::string::size_type at = list.find(kOldEntry);
  if (at != std::string::npos) {
    list.replace(at, sizeof kOldEntry - 1, kNewEntry);
  }
  return list;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

#define SKIP_ON_WINDOWS_BUILD()                                    \
  if (TestingWindowsBuild()) {                                     \
    GTEST_SKIP() << "Linux faults cannot reach the Windows build"; \
  }

// --- Failing system calls, through the preloaded fault library ---------

struct ShimRun {
  RunResult result;
  std::string log;  // what the fault library wrote
};

ShimRun RunWithFault(const ScopedTempDir& dir, const std::string& fault,
                     const std::vector<std::string>& arguments = kReplace) {
  ScopedTempDir scratch;
  std::string log = scratch.File("fault.log");
  RunOptions options;
  std::string asan =
      std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  options.environment = {
      "LD_PRELOAD=" FBRENEW_FAULT_SHIM,
      "FBRENEW_FAULT=" + fault,
      "FBRENEW_FAULT_DIR=" + dir.path(),
      "FBRENEW_FAULT_LOG=" + log,
      // A sanitized program insists on its runtime coming first otherwise.
      "ASAN_OPTIONS=" + asan + (asan.empty() ? "" : ":") +
          "verify_asan_link_order=0",
  };
  ShimRun run;
  run.result = RunProgram(arguments, dir.path(), options);
  run.log = ReadFileBytes(log);
  return run;
}

// The fault library cannot reach a program that is linked statically or
// whose sanitizer runtime defines the calls itself.
#define SKIP_UNLESS_SHIM_LOADED(run)                                      \
  if (!Contains((run).log, "loaded\n")) {                                 \
    GTEST_SKIP() << "the fault library was not loaded into the program (" \
                 << "LD_PRELOAD of " FBRENEW_FAULT_SHIM << ")";           \
  }

TEST(E2eFaults, FailingSystemCallsDuringSaveLeaveTheListAsItWas) {
  SKIP_ON_WINDOWS_BUILD();
  const std::string list = MakeList(1000, 36);  // about 42,000 bytes
  struct Case {
    const char* name;
    const char* fault;
    const char* logged;  // what the fault library reports it did
    const char* reason;  // the diagnostic's reason
  };
  const Case cases[] = {
      {"disk full at the first write", "write:ENOSPC", "write ENOSPC\n",
       "No space left on device"},
      {"disk full part-way", "write:ENOSPC:20000", "write ENOSPC\n",
       "No space left on device"},
      {"quota exceeded part-way", "write:EDQUOT:1", "write EDQUOT\n",
       "Disk quota exceeded"},
      {"write I/O error", "write:EIO", "write EIO\n", "Input/output error"},
      {"fsync I/O error", "fsync:EIO", "fsync EIO\n", "Input/output error"},
      {"fsync disk full", "fsync:ENOSPC", "fsync ENOSPC\n",
       "No space left on device"},
      {"close I/O error", "close:EIO", "close EIO\n", "Input/output error"},
      {"close disk full", "close:ENOSPC", "close ENOSPC\n",
       "No space left on device"},
      {"rename I/O error", "rename:EIO", "rename EIO\n", "Input/output error"},
      {"rename disk full", "rename:ENOSPC", "rename ENOSPC\n",
       "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteFileBytes(dir.File("files.bbs"), list);
    ShimRun run = RunWithFault(dir, c.fault);
    SKIP_UNLESS_SHIM_LOADED(run);
    EXPECT_TRUE(Contains(run.log, c.logged)) << run.log;
    EXPECT_EQ(2, run.result.status);
    EXPECT_EQ(kBanner, run.result.out);
    EXPECT_EQ(std::string("fbrenew: files.bbs: ") + c.reason + "\n",
              run.result.err);
    EXPECT_TRUE(ReadFileBytes(dir.File("files.bbs")) == list)
        << "the list changed";
    EXPECT_EQ("files.bbs\n", ListDirectory(dir.path()));
  }
}

TEST(E2eFaults, FailingSaveOfANewListCreatesNothing) {
  SKIP_ON_WINDOWS_BUILD();
  for (const char* fault : {"write:ENOSPC", "fsync:EIO", "rename:EIO"}) {
    SCOPED_TRACE(fault);
    ScopedTempDir dir;
    ShimRun run =
        RunWithFault(dir, fault, {"files.bbs", "/", "NEW.ZIP", "new", "file"});
    SKIP_UNLESS_SHIM_LOADED(run);
    EXPECT_EQ(2, run.result.status);
    EXPECT_EQ(std::string(kBanner) + "Adding to group .\r\n", run.result.out);
    EXPECT_TRUE(Contains(run.result.err, "fbrenew: files.bbs: "))
        << run.result.err;
    EXPECT_EQ("", ListDirectory(dir.path()));
  }
}

TEST(E2eFaults, ReadErrorPartWayRefusesTheList) {
  SKIP_ON_WINDOWS_BUILD();
  const std::string list = MakeList(5000, 36);  // about 210,000 bytes
  // The program reads in blocks of 64 KiB: the error comes at the first
  // read, in the third block after a short read, and at the very end.
  for (const char* fault : {"read:EIO", "read:EIO:100000", "read:EIO:209000"}) {
    SCOPED_TRACE(fault);
    ScopedTempDir dir;
    WriteFileBytes(dir.File("files.bbs"), list);
    ShimRun run = RunWithFault(dir, fault);
    SKIP_UNLESS_SHIM_LOADED(run);
    EXPECT_TRUE(Contains(run.log, "read EIO\n")) << run.log;
    EXPECT_EQ(2, run.result.status);
    EXPECT_EQ(kBanner, run.result.out);
    EXPECT_EQ("fbrenew: files.bbs: Input/output error\n", run.result.err);
    EXPECT_TRUE(ReadFileBytes(dir.File("files.bbs")) == list)
        << "the list changed";
    EXPECT_EQ("files.bbs\n", ListDirectory(dir.path()));
  }
}

// Short reads and writes, and calls interrupted by a signal, are no errors:
// the program goes on until every byte is through.
TEST(E2eFaults, ShortAndInterruptedCallsStillGiveTheWholeList) {
  SKIP_ON_WINDOWS_BUILD();
  const std::string list = MakeList(2000, 36);
  for (const char* fault :
       {"read:short:7", "read:short:4096", "read:EINTR", "write:short:1",
        "write:short:5000", "write:EINTR"}) {
    SCOPED_TRACE(fault);
    ScopedTempDir dir;
    WriteFileBytes(dir.File("files.bbs"), list);
    ShimRun run = RunWithFault(dir, fault);
    SKIP_UNLESS_SHIM_LOADED(run);
    EXPECT_EQ(1, run.result.status);
    EXPECT_EQ("", run.result.err);
    EXPECT_TRUE(ReadFileBytes(dir.File("files.bbs")) == Replaced(list))
        << "the list is not the replaced list";
    EXPECT_EQ("files.bbs\n", ListDirectory(dir.path()));
  }
}

// --- A real full file system ---------------------------------------------

// Mounts a 64 KiB tmpfs inside a user and mount namespace of its own, copies
// the list there, runs the program on it and copies back what is left.
TEST(E2eFaults, DiskFullOnARealFileSystem) {
  SKIP_ON_WINDOWS_BUILD();
  const std::string list = MakeList(1000, 36);  // fits once, not twice
  ScopedTempDir dir;
  std::string mount_point = dir.File("mnt");
  std::string outside = dir.File("out");
  ASSERT_EQ(0, mkdir(mount_point.c_str(), 0755));
  ASSERT_EQ(0, mkdir(outside.c_str(), 0755));
  WriteFileBytes(outside + "/files.bbs", list);
  const char kScript[] =
      "m=$1; o=$2; shift 2\n"
      "mount -t tmpfs -o size=64k fbrenew-full \"$m\" 2>\"$o/setup\" || exit "
      "90\n"
      "cp \"$o/files.bbs\" \"$m/files.bbs\" 2>\"$o/setup\" || exit 91\n"
      "cd \"$m\" || exit 92\n"
      "\"$@\"; status=$?\n"
      "cat files.bbs >\"$o/after\"; ls -A >\"$o/listing\"\n"
      "exit $status\n";
  RunOptions options;
  options.wrapper = {"unshare", "-rm", "sh",        "-c",
                     kScript,   "sh",  mount_point, outside};
  RunResult result = RunProgram(kReplace, dir.path(), options);
  if (result.status == 127 || result.status == 90 || result.status == 91) {
    GTEST_SKIP() << "cannot mount a tmpfs with unshare -rm (status "
                 << result.status << "): " << result.err
                 << ReadFileBytes(outside + "/setup");
  }
  EXPECT_EQ(2, result.status);
  EXPECT_EQ(kBanner, result.out);
  EXPECT_EQ("fbrenew: files.bbs: No space left on device\n", result.err);
  EXPECT_TRUE(ReadFileBytes(outside + "/after") == list) << "the list changed";
  EXPECT_EQ("files.bbs\n", ReadFileBytes(outside + "/listing"));
}

// --- Limits ----------------------------------------------------------------

TEST(E2eFaults, FileSizeLimitStopsTheWritePartWay) {
  SKIP_ON_WINDOWS_BUILD();
  const std::string list = MakeList(1000, 36);
  ScopedTempDir dir;
  WriteFileBytes(dir.File("files.bbs"), list);
  RunOptions options;
  options.limits = {{RLIMIT_FSIZE, 16384}};
  options.ignore_sigxfsz = true;
  RunResult result = RunProgram(kReplace, dir.path(), options);
  EXPECT_EQ(2, result.status);
  EXPECT_EQ(kBanner, result.out);
  EXPECT_EQ("fbrenew: files.bbs: File too large\n", result.err);
  EXPECT_TRUE(ReadFileBytes(dir.File("files.bbs")) == list)
      << "the list changed";
  EXPECT_EQ("files.bbs\n", ListDirectory(dir.path()));
}

// The heap runs out while the list is read: an address-space limit below
// what a large list needs.
TEST(E2eFaults, AddressSpaceLimitGivesRuntimeError203) {
  SKIP_ON_WINDOWS_BUILD();
#ifdef FBRENEW_TEST_SANITIZED
  GTEST_SKIP() << "a sanitized program reserves terabytes of address space "
                  "and cannot start under a limit";
#endif
  const unsigned long long kLimit = 64ull << 20;
  RunOptions options;
  options.limits = {{RLIMIT_AS, kLimit}};
  ScopedTempDir dir;
  // The program starts and works under the limit on a small list.
  WriteFileBytes(dir.File("files.bbs"), "A.ZIP a");
  RunResult small =
      RunProgram({"files.bbs", "A.ZIP", "B.ZIP", "b"}, dir.path(), options);
  if (small.status != 1) {
    GTEST_SKIP() << "the program does not run under a 64 MiB address space "
                    "(status "
                 << small.status << "): " << small.err;
  }
  // 8,000 lines of 12,000 characters: 96 MB.
  std::string list;
  for (int i = 0; i < 8000; ++i) {
    list += "FILE.ZIP " + std::string(11991, static_cast<char>('a' + i % 26)) +
            "\r\n";
  }
  WriteFileBytes(dir.File("files.bbs"), list);
  RunResult result = RunProgram(kReplace, dir.path(), options);
  EXPECT_EQ(203, result.status);
  // The place is a line copy (0001), the item table (0002), the file's
  // bytes (0004) or the C++ library's own allocation (0000), whichever came
  // first.
  EXPECT_TRUE(result.out ==
                  std::string(kBanner) + "Runtime error   203 at 0000:0000." ||
              result.out ==
                  std::string(kBanner) + "Runtime error   203 at 0001:0000." ||
              result.out ==
                  std::string(kBanner) + "Runtime error   203 at 0002:0000." ||
              result.out ==
                  std::string(kBanner) + "Runtime error   203 at 0004:0000.")
      << result.out;
  EXPECT_EQ("", result.err);
  EXPECT_TRUE(ReadFileBytes(dir.File("files.bbs")) == list)
      << "the list changed";
  EXPECT_EQ("files.bbs\n", ListDirectory(dir.path()));
}

// --- Permissions -------------------------------------------------------------

// Root ignores permission bits: the program runs as nobody when the tests
// run as root, and as the tests' own user otherwise.
RunOptions Unprivileged() {
  RunOptions options;
  if (geteuid() == 0) {
    options.user = 65534;
    options.group = 65534;
  }
  return options;
}

TEST(E2eFaults, PermissionsRefuseTheJobAndLeaveTheList) {
  SKIP_ON_WINDOWS_BUILD();
  const std::string list = MakeList(100, 36);
  struct Case {
    const char* name;
    mode_t directory_mode;
    mode_t file_mode;  // 0: there is no list file
    std::vector<std::string> arguments;
    const char* out;  // after the banner
    const char* err;
  };
  const char kDirectoryDenied[] =
      "fbrenew: files.bbs: cannot create a file in directory .: Permission "
      "denied\n";
  const char kDenied[] = "fbrenew: files.bbs: Permission denied\n";
  const Case cases[] = {
      {"read-only directory", 0555, 0666, kReplace, "", kDirectoryDenied},
      {"unreadable list in a writable directory", 0777, 0200, kReplace, "",
       kDenied},
      // The directory would let the list be replaced, but the list says no.
      {"read-only list in a writable directory", 0777, 0444, kReplace, "",
       kDenied},
      {"missing list in a read-only directory",
       0555,
       0,
       {"files.bbs", "/", "NEW.ZIP", "new"},
       "Adding to group .\r\n",
       kDirectoryDenied},
  };
  // A dry run foresees the refusal: the same status and message, no diff.
  for (const Case& c : cases) for (bool dry : {false, true}) {
    SCOPED_TRACE(std::string(c.name) + (dry ? ", dry run" : ""));
    ScopedTempDir dir;
    if (c.file_mode != 0) {
      WriteFileBytes(dir.File("files.bbs"), list);
      ASSERT_EQ(0, chmod(dir.File("files.bbs").c_str(), c.file_mode));
    }
    ASSERT_EQ(0, chmod(dir.path().c_str(), c.directory_mode));
    std::vector<std::string> arguments = c.arguments;
    if (dry) arguments.insert(arguments.begin(), "-n");
    RunResult result = RunProgram(arguments, dir.path(), Unprivileged());
    if (result.status == 126 || result.status == 127) {
      GTEST_SKIP() << "cannot run the program as an unprivileged user: "
                   << result.err;
    }
    EXPECT_EQ(2, result.status);
    EXPECT_EQ(std::string(kBanner) + c.out, result.out);
    EXPECT_EQ(c.err, result.err);
    if (c.file_mode != 0) {
      EXPECT_TRUE(ReadFileBytes(dir.File("files.bbs")) == list)
          << "the list changed";
      EXPECT_EQ("files.bbs\n", ListDirectory(dir.path()));
    } else {
      EXPECT_EQ("", ListDirectory(dir.path()));
    }
  }
}

// An immutable directory stops root as well.
TEST(E2eFaults, ImmutableDirectoryStopsEvenRoot) {
  SKIP_ON_WINDOWS_BUILD();
  const std::string list = MakeList(100, 36);
  ScopedTempDir dir;
  WriteFileBytes(dir.File("files.bbs"), list);
  int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  int flags = 0;
  if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
    close(fd);
    GTEST_SKIP() << "this file system has no file attributes";
  }
  int immutable = flags | FS_IMMUTABLE_FL;
  if (ioctl(fd, FS_IOC_SETFLAGS, &immutable) != 0) {
    close(fd);
    GTEST_SKIP() << "cannot make a directory immutable (not root?)";
  }
  RunResult result = RunProgram(kReplace, dir.path());
  std::vector<std::string> dry_run = kReplace;
  dry_run.insert(dry_run.begin(), "-n");
  RunResult dry = RunProgram(dry_run, dir.path());
  ioctl(fd, FS_IOC_SETFLAGS, &flags);
  close(fd);
  const char kRefused[] =
      "fbrenew: files.bbs: cannot create a file in directory .: Operation not "
      "permitted\n";
  EXPECT_EQ(2, result.status);
  EXPECT_EQ(kBanner, result.out);
  EXPECT_EQ(kRefused, result.err);
  EXPECT_EQ(2, dry.status);
  EXPECT_EQ(kBanner, dry.out);
  EXPECT_EQ(kRefused, dry.err);
  EXPECT_TRUE(ReadFileBytes(dir.File("files.bbs")) == list)
      << "the list changed";
  EXPECT_EQ("files.bbs\n", ListDirectory(dir.path()));
}

// --- Killed at random moments ------------------------------------------------

bool IsTemporaryFile(const std::string& name) {
  return name.compare(0, 19, ".files.bbs.fbrenew-") == 0 && name.size() == 25;
}

// The list's directory holds only files.bbs and, after a kill during the
// save, the temporary file; returns whether that was there and removes it.
bool RemoveTemporaryFile(const ScopedTempDir& dir, std::string* strays) {
  bool found = false;
  std::string listing = ListDirectory(dir.path());
  std::string::size_type start = 0;
  while (start < listing.size()) {
    std::string::size_type end = listing.find('\n', start);
    std::string name = listing.substr(start, end - start);
    start = end + 1;
    if (name == "files.bbs") continue;
    if (IsTemporaryFile(name)) {
      found = true;
      unlink(dir.File(name).c_str());
    } else {
      *strays += name + "\n";
    }
  }
  return found;
}

TEST(E2eKill, KilledAnywhereTheListIsTheOldOrTheNewOne) {
  SKIP_ON_WINDOWS_BUILD();
  const std::string old_list = MakeList(12000, 64);  // about 16,000 lines, 1 MB
  const std::string new_list = Replaced(old_list);
  ScopedTempDir dir;
  std::string path = dir.File("files.bbs");

  // How long a whole run takes here: the middle one of three.
  std::vector<long> durations;
  for (int i = 0; i < 3; ++i) {
    WriteFileBytes(path, old_list);
    auto start = std::chrono::steady_clock::now();
    RunResult result = RunProgram(kReplace, dir.path());
    long us =
        static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count());
    ASSERT_EQ(1, result.status) << result.err;
    ASSERT_TRUE(ReadFileBytes(path) == new_list);
    durations.push_back(us);
  }
  std::sort(durations.begin(), durations.end());
  const long run_us = durations[1];

  std::mt19937 random(20261212);
  std::uniform_int_distribution<long> moment(0, run_us);
  const int kKills = 200;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(45);
  int before_save = 0, during_save = 0, after_rename = 0, completed = 0;
  int tried = 0, lost = 0;
  for (; tried < kKills && std::chrono::steady_clock::now() < deadline;
       ++tried) {
    WriteFileBytes(path, old_list);
    RunOptions options;
    options.kill_after_us = moment(random);
    RunResult result = RunProgram(kReplace, dir.path(), options);
    std::string after = ReadFileBytes(path);
    std::string strays;
    bool temporary = RemoveTemporaryFile(dir, &strays);
    SCOPED_TRACE("kill after " + std::to_string(options.kill_after_us) +
                 " us, status " + std::to_string(result.status));
    EXPECT_EQ("", strays);
    bool is_old = after == old_list;
    bool is_new = after == new_list;
    if (!is_old && !is_new) {
      ++lost;
      ADD_FAILURE() << "the list is neither the old nor the new one ("
                    << after.size() << " bytes)";
    }
    if (result.status == 1) {
      ++completed;
      EXPECT_TRUE(is_new);
      EXPECT_FALSE(temporary);
    } else {
      ASSERT_EQ(128 + 9, result.status) << result.err;
      if (is_new) {
        ++after_rename;
        EXPECT_FALSE(temporary);
      } else if (temporary) {
        ++during_save;
      } else {
        ++before_save;
      }
    }
  }
  std::cout << "[ figures  ] " << tried << " kills over runs of about "
            << run_us << " us: " << before_save
            << " with the list old and nothing left, " << during_save
            << " with the list old and its temporary file left, "
            << after_rename << " after the rename, " << completed
            << " after the run ended; lists neither old nor new: " << lost
            << "\n";
  EXPECT_EQ(0, lost);
  // The temporary file is unnamed until just before the rename, so a kill
  // leaves it behind only in that moment.
  EXPECT_LE(during_save, tried / 50);
  EXPECT_GE(tried, 50) << "too few kills before the deadline";
}

// --- Links and file attributes ----------------------------------------------

mode_t ModeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

std::string LinkText(const std::string& path) {
  char text[4096];
  ssize_t length = readlink(path.c_str(), text, sizeof text);
  return length < 0 ? "<not a link>" : std::string(text, length);
}

TEST(E2eLinks, SymbolicLinkKeepsPointingAtTheUpdatedTarget) {
  SKIP_ON_WINDOWS_BUILD();
  const std::string list = MakeList(100, 36);
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> links;  // name, target
  };
  const Case cases[] = {
      {"one link", {{"files.bbs", "lists/area1.bbs"}}},
      {"a link to a link",
       {{"files.bbs", "lists/current"}, {"lists/current", "area1.bbs"}}},
      {"an absolute link", {{"files.bbs", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    ASSERT_EQ(0, mkdir(dir.File("lists").c_str(), 0755));
    std::string target = dir.File("lists/area1.bbs");
    WriteFileBytes(target, list);
    ASSERT_EQ(0, chmod(target.c_str(), 0640));
    for (const auto& link : c.links) {
      std::string to = *link.second != 0 ? link.second : target;
      ASSERT_EQ(0, symlink(to.c_str(), dir.File(link.first).c_str()));
    }
    RunResult result = RunProgram(kReplace, dir.path());
    EXPECT_EQ(1, result.status) << result.err;
    EXPECT_TRUE(ReadFileBytes(target) == Replaced(list)) << "target";
    EXPECT_EQ(0640u, ModeOf(target));
    for (const auto& link : c.links) {
      EXPECT_EQ(*link.second != 0 ? link.second : target,
                LinkText(dir.File(link.first)));
    }
    EXPECT_EQ("files.bbs\nlists\n", ListDirectory(dir.path()));
    EXPECT_EQ(c.links.size() == 2 ? "area1.bbs\ncurrent\n" : "area1.bbs\n",
              ListDirectory(dir.File("lists")));
  }
}

TEST(E2eLinks, DanglingSymbolicLinkCreatesItsTarget) {
  SKIP_ON_WINDOWS_BUILD();
  ScopedTempDir dir;
  ASSERT_EQ(0, mkdir(dir.File("lists").c_str(), 0755));
  ASSERT_EQ(0, symlink("lists/new.bbs", dir.File("files.bbs").c_str()));
  RunResult result =
      RunProgram({"files.bbs", "/", "NEW.ZIP", "new"}, dir.path());
  EXPECT_EQ(1, result.status) << result.err;
  EXPECT_EQ("NEW.ZIP      new\r\n", ReadFileBytes(dir.File("lists/new.bbs")));
  EXPECT_EQ("lists/new.bbs", LinkText(dir.File("files.bbs")));
  EXPECT_EQ("new.bbs\n", ListDirectory(dir.File("lists")));
}

TEST(E2eLinks, PermissionBitsAndOwnerAreKept) {
  SKIP_ON_WINDOWS_BUILD();
  const std::string list = MakeList(100, 36);
  for (mode_t mode : {0600, 0640, 0604, 0444, 02664}) {
    SCOPED_TRACE(std::to_string(mode));
    ScopedTempDir dir;
    std::string path = dir.File("files.bbs");
    WriteFileBytes(path, list);
    // chown clears set-id bits: the mode comes after it.
    bool as_root = geteuid() == 0;
    if (as_root) {
      ASSERT_EQ(0, chown(path.c_str(), 65534, 65534));
    }
    ASSERT_EQ(0, chmod(path.c_str(), mode));
    RunResult result = RunProgram(kReplace, dir.path());
    EXPECT_EQ(1, result.status) << result.err;
    EXPECT_TRUE(ReadFileBytes(path) == Replaced(list));
    EXPECT_EQ(mode, ModeOf(path));
    if (as_root) {
      struct stat info;
      ASSERT_EQ(0, stat(path.c_str(), &info));
      EXPECT_EQ(65534u, info.st_uid);
      EXPECT_EQ(65534u, info.st_gid);
    }
    EXPECT_EQ("files.bbs\n", ListDirectory(dir.path()));
  }
}

// The save puts a new file in the list's place: the name given gets the new
// contents, and another hard link to the old file keeps the old contents.
TEST(E2eLinks, HardLinkedListOnlyTheNamedLinkIsUpdated) {
  SKIP_ON_WINDOWS_BUILD();
  const std::string list = MakeList(100, 36);
  ScopedTempDir dir;
  WriteFileBytes(dir.File("files.bbs"), list);
  ASSERT_EQ(0,
            link(dir.File("files.bbs").c_str(), dir.File("other.bbs").c_str()));
  RunResult result = RunProgram(kReplace, dir.path());
  EXPECT_EQ(1, result.status) << result.err;
  EXPECT_TRUE(ReadFileBytes(dir.File("files.bbs")) == Replaced(list));
  EXPECT_TRUE(ReadFileBytes(dir.File("other.bbs")) == list);
  struct stat named, other;
  ASSERT_EQ(0, stat(dir.File("files.bbs").c_str(), &named));
  ASSERT_EQ(0, stat(dir.File("other.bbs").c_str(), &other));
  EXPECT_EQ(1u, named.st_nlink);
  EXPECT_EQ(1u, other.st_nlink);
  EXPECT_EQ("files.bbs\nother.bbs\n", ListDirectory(dir.path()));
}

}  // namespace
}  // namespace fbrenew
