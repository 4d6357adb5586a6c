// One list, many runs at once: the nightly job, a tosser, a sysop's script.
// Runs started together behave as if they had run one after another, a
// run waits for any process holding a flock on the list, and runs stopped
// part-way leave the list whole and nothing beside it.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/program_runner.h"
#include "testutil/temp_dir.h"

namespace fbrenew {
namespace {

#define SKIP_ON_WINDOWS_BUILD()                                 \
  if (TestingWindowsBuild()) {                                  \
    GTEST_SKIP() << "POSIX processes and flock: Linux only"; \
  }

#define SKIP_UNLESS_WINDOWS_BUILD()                                    \
  if (!TestingWindowsBuild()) {                                        \
    GTEST_SKIP() << "Windows names and sharing: the Windows build only"; \
  }

std::string Entry(const char* stem, int i) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%03d.ZIP", stem, i);
  return name;
}

// A list of `count` entries OLDnnn.ZIP, each with a '|' line below it.
std::string EntriesList(int count) {
  std::string list = "--- Files\r\n";
  for (int i = 0; i < count; ++i) {
    list += Entry("OLD", i) + "  old file " + std::to_string(i) + "\r\n";
    list += "             | more about " + std::to_string(i) + "\r\n";
  }
  return list;
}

// Runs every argument list at once, each in the list's directory, and
// returns the results in the same order.
std::vector<RunResult> RunTogether(
    const std::vector<std::vector<std::string>>& runs, const std::string& cwd,
    const std::vector<RunOptions>& options = {}) {
  std::vector<RunResult> results(runs.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    threads.emplace_back([&, i] {
      results[i] = RunProgram(runs[i], cwd,
                              i < options.size() ? options[i] : RunOptions());
    });
  }
  for (std::thread& thread : threads) thread.join();
  return results;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(E2eSharedList, RunsStartedTogetherKeepEveryEdit) {
  // Under wine each run starts a Windows process: fewer of them.
  const int kAdds = TestingWindowsBuild() ? 8 : 40;
  const int kChanges = TestingWindowsBuild() ? 3 : 15;
  ScopedTempDir dir;
  const int kEntries = 40;
  WriteFileBytes(dir.File("files.bbs"), EntriesList(kEntries));
  // Adds, replaces and removes of different entries, all at once.
  std::vector<std::vector<std::string>> runs;
  for (int i = 0; i < kAdds; ++i) {
    runs.push_back({"files.bbs", "/", Entry("ADD", i), "added"});
  }
  for (int i = 0; i < kChanges; ++i) {
    runs.push_back({"files.bbs", Entry("OLD", i), Entry("NEW", i), "new"});
    runs.push_back({"files.bbs", Entry("OLD", 20 + i)});
  }
  std::vector<RunResult> results = RunTogether(runs, dir.path());
  double longest = 0;
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(1, results[i].status) << "run " << i << ": " << results[i].err;
    EXPECT_EQ("", results[i].err);
    longest = std::max(longest, results[i].seconds);
  }
  std::string list = ReadFileBytes(dir.File("files.bbs"));
  for (int i = 0; i < kAdds; ++i) {
    EXPECT_TRUE(Contains(list, Entry("ADD", i) + "   added\r\n"))
        << Entry("ADD", i) << " lost";
  }
  for (int i = 0; i < kChanges; ++i) {
    EXPECT_TRUE(Contains(list, Entry("NEW", i) + "   new\r\n"))
        << Entry("NEW", i) << " lost";
    EXPECT_FALSE(Contains(list, Entry("OLD", i))) << "not replaced";
    EXPECT_FALSE(Contains(list, Entry("OLD", 20 + i))) << "not removed";
    EXPECT_FALSE(Contains(list, "| more about " + std::to_string(20 + i) + "\r"));
  }
  for (int i = 20 + kChanges; i < kEntries; ++i) {
    EXPECT_TRUE(Contains(list, Entry("OLD", i) + "  old file")) << "lost";
  }
  // A replace drops one '|' line, a remove an entry and its '|' line.
  EXPECT_EQ(1 + 2 * kEntries + kAdds - kChanges - 2 * kChanges,
            std::count(list.begin(), list.end(), '\n'));
  EXPECT_EQ("files.bbs\n", ListDirectory(dir.path()));
  RecordProperty("runs", static_cast<int>(runs.size()));
  RecordProperty("longest_wait_ms", static_cast<int>(longest * 1000));
}

// Windows takes one file by many names: the case of its letters, dots and
// blanks at its end. Runs that name it differently still take turns.
TEST(E2eSharedList, EverySpellingOfAListSharesItsLock) {
  SKIP_UNLESS_WINDOWS_BUILD();
  ScopedTempDir dir;
  const std::string name = "Download Area List.bbs";
  WriteFileBytes(dir.File(name), "A.ZIP a\r\n");
  const std::string spellings[] = {name, "DOWNLOAD AREA LIST.BBS", name + ".",
                                   name + " ", "download area list.bbs.."};
  std::vector<std::vector<std::string>> runs;
  for (int i = 0; i < 10; ++i) {
    runs.push_back({spellings[i % 5], "/", Entry("ADD", i), "added"});
  }
  std::vector<RunResult> results = RunTogether(runs, dir.path());
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(1, results[i].status) << "run " << i << ": " << results[i].err;
  }
  std::string list = ReadFileBytes(dir.File(name));
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(Contains(list, Entry("ADD", i) + "   added\r\n"))
        << Entry("ADD", i) << " lost";
  }
  EXPECT_EQ(name + "\n", ListDirectory(dir.path()));
}

// Another Windows program reading the list (a door, a virus scanner) holds
// up the backup and the save for as long as --wait allows; and whatever a
// killed run left beside the list goes, whatever its number.
TEST(E2eSharedList, ABackupWaitsForAWindowsProgramReadingTheList) {
  SKIP_UNLESS_WINDOWS_BUILD();
  const char* hold_open = std::getenv("FBRENEW_TEST_HOLD_OPEN");
  if (hold_open == nullptr) GTEST_SKIP() << "FBRENEW_TEST_HOLD_OPEN not set";
  ScopedTempDir dir;
  WriteFileBytes(dir.File("files.bbs"), "A.ZIP a\r\n");
  WriteFileBytes(dir.File(".files.bbs.fbrenew-000003"), "left");
  WriteFileBytes(dir.File(".files.bbs.fbrenew-000012"), "left");
  std::thread reader([&] {
    RunOptions options;
    options.wrapper = {"sh", "-c", "exec wine \"$0\" files.bbs 3", hold_open,
                       "#"};
    RunProgram({}, dir.path(), options);
  });
  for (int i = 0; i < 600 && !FileExists(dir.File("files.bbs.held")); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(FileExists(dir.File("files.bbs.held")));
  RunResult run = RunProgram({"-b", "--wait", "30", "files.bbs", "/", "B.ZIP",
                              "b"},
                             dir.path());
  reader.join();
  EXPECT_EQ(1, run.status) << run.err;
  EXPECT_EQ("", run.err);
  EXPECT_EQ("A.ZIP a\r\nB.ZIP        b\r\n", ReadFileBytes(dir.File("files.bbs")));
  EXPECT_EQ("A.ZIP a\r\n", ReadFileBytes(dir.File("files.bak")));
  EXPECT_EQ("files.bak\nfiles.bbs\n", ListDirectory(dir.path()));
}

TEST(E2eSharedList, RunsKilledAtRandomLoseNoOtherEdit) {
  SKIP_ON_WINDOWS_BUILD();
  ScopedTempDir dir;
  WriteFileBytes(dir.File("files.bbs"), EntriesList(10));
  std::mt19937 random(20261212);
  const int kRuns = 40;
  std::vector<std::vector<std::string>> runs;
  std::vector<RunOptions> options(kRuns);
  for (int i = 0; i < kRuns; ++i) {
    runs.push_back({"files.bbs", "/", Entry("ADD", i), "added"});
    // Every other run is killed somewhere in its first 40 ms: while it
    // waits for the lock, reads, or saves.
    if (i % 2 == 1) options[i].kill_after_us = random() % 40000;
  }
  std::vector<RunResult> results = RunTogether(runs, dir.path(), options);
  std::string list = ReadFileBytes(dir.File("files.bbs"));
  int killed = 0;
  for (int i = 0; i < kRuns; ++i) {
    const RunResult& result = results[i];
    // A run ends: written, or killed. Never refused, never hung.
    EXPECT_TRUE(result.status == 1 || result.status == 128 + SIGKILL)
        << "run " << i << ": " << result.status << " " << result.err;
    if (result.status == 128 + SIGKILL) ++killed;
    if (result.status == 1) {
      EXPECT_TRUE(Contains(list, Entry("ADD", i) + "   added\r\n"))
          << "run " << i << " said written, but its entry is not there";
    }
  }
  // The list is whole: its old entries and only complete new ones.
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(Contains(list, Entry("OLD", i) + "  old file")) << "lost";
  }
  std::string::size_type at = 0;
  while ((at = list.find("ADD", at)) != std::string::npos) {
    EXPECT_EQ("   added\r\n", list.substr(at + 10, 10)) << "a broken line";
    at += 3;
  }
  // A later run clears what a killed save left beside the list.
  RunResult after = RunProgram({"files.bbs", "NOTHERE.ZIP"}, dir.path());
  EXPECT_EQ(0, after.status);
  EXPECT_EQ("files.bbs\n", ListDirectory(dir.path()));
  RecordProperty("killed", killed);
}

// util-linux flock(1) holding the list, as a sysop's script would.
class FlockHolder {
 public:
  FlockHolder(const std::string& dir, const std::string& file, double seconds)
      : thread_([=] {
          RunOptions options;
          options.wrapper = {"sh", "-c", "exec flock \"$0\" sleep \"$1\"",
                             file, std::to_string(seconds)};
          // The wrapper runs flock; the program's own command is not used.
          options.wrapper.push_back("#");
          result_ = RunProgram({}, dir, options);
        }) {}
  ~FlockHolder() { thread_.join(); }

 private:
  RunResult result_;
  std::thread thread_;
};

// True once `path` is locked by someone else.
bool IsLocked(const std::string& dir, const std::string& file) {
  RunOptions options;
  options.wrapper = {"sh", "-c", "flock -n \"$0\" true", file, "#"};
  return RunProgram({}, dir, options).status != 0;
}

// A run that waits for the lock of the file its list's link leads to saves
// that file, even when the link is turned elsewhere meanwhile: the other
// file keeps its own entries.
TEST(E2eSharedList, ALinkTurnedWhileARunWaitsLeavesTheNewTargetAlone) {
  SKIP_ON_WINDOWS_BUILD();
  ScopedTempDir dir;
  WriteFileBytes(dir.File("A.bbs"), "A.ZIP a\r\n");
  WriteFileBytes(dir.File("B.bbs"), "B.ZIP b\r\n");
  ASSERT_EQ(0, symlink("A.bbs", dir.File("files.bbs").c_str()));
  RunResult run;
  {
    FlockHolder holder(dir.path(), "A.bbs", 1.5);
    while (!IsLocked(dir.path(), "A.bbs")) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::thread waiting([&] {
      run = RunProgram({"files.bbs", "/", "NEW.ZIP", "n"}, dir.path());
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(0, unlink(dir.File("files.bbs").c_str()));
    ASSERT_EQ(0, symlink("B.bbs", dir.File("files.bbs").c_str()));
    waiting.join();
  }
  EXPECT_EQ(1, run.status) << run.err;
  EXPECT_EQ("A.ZIP a\r\nNEW.ZIP      n\r\n", ReadFileBytes(dir.File("A.bbs")));
  EXPECT_EQ("B.ZIP b\r\n", ReadFileBytes(dir.File("B.bbs")));
  EXPECT_EQ("A.bbs\nB.bbs\nfiles.bbs\n", ListDirectory(dir.path()));
}

TEST(E2eSharedList, WaitsForAProcessHoldingAFlockOnTheList) {
  SKIP_ON_WINDOWS_BUILD();
  ScopedTempDir dir;
  const std::string before = "A.ZIP a\r\n";
  WriteFileBytes(dir.File("files.bbs"), before);
  {
    FlockHolder holder(dir.path(), "files.bbs", 2);
    while (!IsLocked(dir.path(), "files.bbs")) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // --wait 0 gives up at once and leaves the list alone.
    RunResult busy = RunProgram({"--wait", "0", "files.bbs", "/", "B.ZIP", "b"},
                                dir.path());
    EXPECT_EQ(2, busy.status);
    EXPECT_EQ(
        "fbrenew: files.bbs: in use by another process (waited 0 seconds)\n",
        busy.err);
    EXPECT_LT(busy.seconds, 1.0);
    EXPECT_EQ(before, ReadFileBytes(dir.File("files.bbs")));
    // A short wait runs out as well.
    RunResult short_wait = RunProgram(
        {"--wait=0.3", "files.bbs", "/", "B.ZIP", "b"}, dir.path());
    EXPECT_EQ(2, short_wait.status);
    EXPECT_EQ(
        "fbrenew: files.bbs: in use by another process (waited 0.3 seconds)\n",
        short_wait.err);
    EXPECT_GE(short_wait.seconds, 0.3);
    EXPECT_EQ(before, ReadFileBytes(dir.File("files.bbs")));
    // The default wait outlasts the holder.
    RunResult waited = RunProgram({"files.bbs", "/", "B.ZIP", "b"}, dir.path());
    EXPECT_EQ(1, waited.status);
    EXPECT_EQ("", waited.err);
    EXPECT_GE(waited.seconds, 1.0);
  }
  EXPECT_EQ(before + "B.ZIP        b\r\n", ReadFileBytes(dir.File("files.bbs")));
}

TEST(E2eSharedList, AListThatDoesNotExistYetIsCreatedOnceByManyRuns) {
  SKIP_ON_WINDOWS_BUILD();
  ScopedTempDir dir;
  std::vector<std::vector<std::string>> runs;
  for (int i = 0; i < 20; ++i) {
    runs.push_back({"files.bbs", "/", Entry("ADD", i), "added"});
  }
  std::vector<RunResult> results = RunTogether(runs, dir.path());
  for (const RunResult& result : results) EXPECT_EQ(1, result.status);
  std::string list = ReadFileBytes(dir.File("files.bbs"));
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(Contains(list, Entry("ADD", i))) << Entry("ADD", i) << " lost";
  }
  EXPECT_EQ("files.bbs\n", ListDirectory(dir.path()));
}

TEST(E2eSharedList, ALinkAndItsTargetShareOneLock) {
  SKIP_ON_WINDOWS_BUILD();
  ScopedTempDir dir;
  WriteFileBytes(dir.File("files.bbs"), "A.ZIP a\r\n");
  ASSERT_EQ(0, symlink("files.bbs", dir.File("link.bbs").c_str()));
  std::vector<std::vector<std::string>> runs;
  for (int i = 0; i < 20; ++i) {
    runs.push_back({i % 2 ? "link.bbs" : "files.bbs", "/", Entry("ADD", i),
                    "added"});
  }
  std::vector<RunResult> results = RunTogether(runs, dir.path());
  for (const RunResult& result : results) EXPECT_EQ(1, result.status);
  std::string list = ReadFileBytes(dir.File("files.bbs"));
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(Contains(list, Entry("ADD", i))) << Entry("ADD", i) << " lost";
  }
  EXPECT_EQ("files.bbs\nlink.bbs\n", ListDirectory(dir.path()));
}

TEST(E2eSharedList, StopSignalsDuringASaveLeaveNothingBehind) {
  SKIP_ON_WINDOWS_BUILD();
  // A large list, so that the save takes a while; each run is sent SIGINT,
  // SIGTERM or SIGHUP at a moment of its run.
  std::string old_list;
  for (int i = 0; i < 16000; ++i) {
    old_list += Entry("F", i % 1000) + " some description of the file\r\n";
  }
  old_list += "LAST.ZIP last\r\n";
  const std::string new_list = old_list.substr(0, old_list.size() - 15) +
                               "NEW.ZIP      new\r\n";
  std::mt19937 random(7);
  const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  int old_seen = 0;
  int new_seen = 0;
  for (int round = 0; round < 30; ++round) {
    ScopedTempDir dir;
    WriteFileBytes(dir.File("files.bbs"), old_list);
    RunOptions options;
    options.kill_after_us = random() % 15000;
    options.kill_signal = kSignals[round % 3];
    RunResult result =
        RunProgram({"files.bbs", "LAST.ZIP", "NEW.ZIP", "new"}, dir.path(), options);
    std::string list = ReadFileBytes(dir.File("files.bbs"));
    bool is_old = list == old_list;
    bool is_new = list == new_list;
    EXPECT_TRUE(is_old || is_new) << "round " << round << ": the list broke";
    old_seen += is_old;
    new_seen += is_new;
    // Written means written, whatever the signal did afterwards.
    if (result.status == 1) {
      EXPECT_TRUE(is_new);
    }
    // Nothing beside the list, not even for a moment's leftover.
    EXPECT_EQ("files.bbs\n", ListDirectory(dir.path())) << "round " << round;
  }
  RecordProperty("old", old_seen);
  RecordProperty("new", new_seen);
}

TEST(E2eSharedList, LeftoversOfKilledRunsAreRemovedOthersKept) {
  SKIP_ON_WINDOWS_BUILD();
  ScopedTempDir dir;
  WriteFileBytes(dir.File("files.bbs"), "A.ZIP a\r\n");
  const char* const kLeftovers[] = {".files.bbs.fbrenew-000000",
                                    ".files.bbs.fbrenew-000002"};
  const char* const kKept[] = {
      ".files.bbs.fbrenew-0000001",  // not the program's pattern
      ".other.bbs.fbrenew-000000",   // another list's
      "files.bbs.fbrenew-000000",    // no leading dot
      ".files.bbs.fbrenew-000001",   // a live process holds it
  };
  for (const char* name : kLeftovers) WriteFileBytes(dir.File(name), "x");
  for (const char* name : kKept) WriteFileBytes(dir.File(name), "y");
  {
    FlockHolder holder(dir.path(), ".files.bbs.fbrenew-000001", 1.5);
    while (!IsLocked(dir.path(), ".files.bbs.fbrenew-000001")) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    RunResult result = RunProgram({"files.bbs", "NOTHERE.ZIP"}, dir.path());
    EXPECT_EQ(0, result.status);
    for (const char* name : kLeftovers) {
      EXPECT_FALSE(FileExists(dir.File(name))) << name;
    }
    for (const char* name : kKept) EXPECT_TRUE(FileExists(dir.File(name))) << name;
  }
  EXPECT_EQ("A.ZIP a\r\n", ReadFileBytes(dir.File("files.bbs")));
}

// Without /proc the new version cannot stay unnamed until the rename: it is
// named from the start, under the first free number, after the leftover
// that held that number is gone.
TEST(E2eSharedList, WithoutProcTheNewVersionIsNamedFromTheStart) {
  SKIP_ON_WINDOWS_BUILD();
  ScopedTempDir dir;
  WriteFileBytes(dir.File("files.bbs"), "A.ZIP a\r\nB.ZIP b\r\n");
  WriteFileBytes(dir.File(".files.bbs.fbrenew-000000"), "left by a killed run");
  RunOptions options;
  options.wrapper = {"unshare", "-rm", "sh", "-c",
                     "mount -t tmpfs none /proc || exit 90; exec \"$@\"", "sh"};
  // A sanitized build's leak checker needs /proc; without it, it would end
  // the run with an error of its own.
  options.environment = {"ASAN_OPTIONS=detect_leaks=0"};
  RunResult result =
      RunProgram({"files.bbs", "A.ZIP", "NEW.ZIP", "new"}, dir.path(), options);
  if (result.status == 127 || result.status == 90) {
    GTEST_SKIP() << "cannot hide /proc with unshare -rm (status "
                 << result.status << "): " << result.err;
  }
  EXPECT_EQ(1, result.status) << result.err;
  // (A sanitized build also warns that it cannot find its own name.)
  EXPECT_EQ(std::string::npos, result.err.find("fbrenew:")) << result.err;
  EXPECT_EQ("NEW.ZIP      new\r\nB.ZIP b\r\n",
            ReadFileBytes(dir.File("files.bbs")));
  EXPECT_EQ("files.bbs\n", ListDirectory(dir.path()));
}

}  // namespace
}  // namespace fbrenew
