// Every step of a run's way to the disk failing in turn, in-process through
// a file system that wraps the real one or one in memory: the run says why
// with status 2, the list is byte for byte as it was, and nothing is left
// beside it.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testutil/faulty_file_system.h"
#include "testutil/memory_file_system.h"
#include "testutil/temp_dir.h"
#include "testutil/whole_run.h"

namespace fbrenew {
namespace {

using Step = FaultyFileSystem::Step;

// A list of `lines` entries, each line long enough that 2,000 lines pass
// the 64 KiB in which a save writes its blocks.
std::string MakeList(int lines) {
  std::string bytes;
  for (int i = 0; i < lines; ++i) {
    bytes += "FILE" + std::to_string(10000 + i) +
             ".ZIP  A file with a description of some length [" +
             std::to_string(i) + "]\r\n";
  }
  return bytes;
}

// Where the list lives: a real temporary directory or a file system in
// memory.
class Place {
 public:
  virtual ~Place() = default;
  virtual FileSystem& file_system() = 0;
  virtual std::string File(const std::string& name) = 0;
  virtual void Write(const std::string& path, const std::string& bytes) = 0;
  virtual std::string Read(const std::string& path) = 0;
  virtual std::string List() = 0;
};

// Backs the list with a real directory: file_system() gives the system file system, and every path
// and the List() listing come from the ScopedTempDir.
class DiskPlace : public Place {
 public:
  FileSystem& file_system() override { return SystemFileSystem(); }
  std::string File(const std::string& name) override { return dir_.File(name); }
  void Write(const std::string& path, const std::string& bytes) override {
    WriteFileBytes(path, bytes);
  }
  std::string Read(const std::string& path) override {
    return ReadFileBytes(path);
  }
  std::string List() override { return ListDirectory(dir_.path()); }

 private:
  ScopedTempDir dir_;
};

class MemoryPlace : public Place {
 public:
  // The "area" directory has to exist before anything is written, since File() puts every name
  // under it and List() reads it.
  MemoryPlace() { memory_.MakeDirectory("area"); }
  FileSystem& file_system() override { return memory_; }
  std::string File(const std::string& name) override { return "area/" + name; }
  void Write(const std::string& path, const std::string& bytes) override {
    memory_.WriteFile(path, bytes);
  }
  std::string Read(const std::string& path) override {
    return memory_.ReadFile(path);
  }
  std::string List() override { return memory_.List("area"); }

 private:
  MemoryFileSystem memory_;
};

class EditSessionFaults : public ::testing::TestWithParam<bool> {
 protected:
  // Builds a first place so that place() already works in tests that never call NewPlace().
  EditSessionFaults() { NewPlace(); }
  void NewPlace() {
    // The parameter picks the backing, true for memory and false for a temporary directory;
    // reset() drops whatever place came before.
    if (GetParam()) {
      place_.reset(new MemoryPlace);
    } else {
      place_.reset(new DiskPlace);
    }
  }
  Place& place() { return *place_; }

 private:
  std::unique_ptr<Place> place_;
};

// Bool() yields false then true, so every test runs once OnDisk and once InMemory.
INSTANTIATE_TEST_SUITE_P(Places, EditSessionFaults, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "InMemory" : "OnDisk";
                         });

TEST_P(EditSessionFaults, EveryFailingStepLeavesTheListAsItWas) {
  struct Case {
    const char* name;
    bool list_exists;
    Step step;
    int nth;
    const char* reason;
    std::size_t bytes_first;  // a write passes this much on first
  };
  const Case cases[] = {
      {"the lock", true, Step::kLock, 1, "Permission denied", 0},
      {"opening the list", true, Step::kOpen, 1, "Permission denied", 0},
      {"the first read", true, Step::kRead, 1, "Input/output error", 0},
      {"a read part-way", true, Step::kRead, 3, "Input/output error", 0},
      {"no permission to create", true, Step::kCreate, 1, "Permission denied",
       0},
      {"a full disk at once", true, Step::kWrite, 1, "No space left on device",
       0},
      {"a full disk part-way", true, Step::kWrite, 1, "No space left on device",
       100000},
      {"the flush", true, Step::kSync, 1, "Input/output error", 0},
      {"the close", true, Step::kClose, 1, "Input/output error", 0},
      {"the rename", true, Step::kReplace, 1, "Input/output error", 0},
      {"a new list: no permission", false, Step::kCreate, 1,
       "Permission denied", 0},
      {"a new list: a full disk", false, Step::kWrite, 1,
       "No space left on device", 10},
      {"a new list: the flush", false, Step::kSync, 1, "Input/output error", 0},
      {"a new list: the rename", false, Step::kReplace, 1,
       "Input/output error", 0},
  };
  const std::string list = MakeList(2000);  // 150 KiB: three blocks to write
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh place for each case, so files left by one case can't show up in the next case's
    // List() check.
    NewPlace();
    const std::string path = place().File("files.bbs");
    // For the new-list cases nothing is written, so the run itself must create files.bbs.
    if (c.list_exists) place().Write(path, list);
    // Wrapped after the setup write, which goes straight to the place and is never counted as a
    // step.
    FaultyFileSystem file_system(place().file_system());
    // Arms the nth call of the chosen step to fail with the given reason; in the part-way
    // full-disk case, 100,000 bytes of the list go through before the write fails.
    file_system.FailAt(c.step, c.nth, c.reason, c.bytes_first);
    Outcome outcome = RunOn(file_system, {path, "FILE11000.ZIP", "NEW.ZIP", "n"});
    // Without this check, a step the run never reaches would pass every check below without
    // testing anything.
    EXPECT_TRUE(file_system.fired()) << "the step was never taken";
    EXPECT_EQ(2, outcome.status);
    EXPECT_EQ("FBRENEW V1.0 : Files.BBS update utility by Tarvick.\r\n",
              outcome.out);
    // On the memory place the lock case reads "fbrenew: area/files.bbs: Permission denied" and a
    // newline.
    EXPECT_EQ("fbrenew: " + path + ": " + c.reason + "\n", outcome.err);
    if (c.list_exists) {
      // Using == inside EXPECT_TRUE keeps a failure's message short instead of printing two lists
      // of two thousand lines.
      EXPECT_TRUE(place().Read(path) == list) << "the list changed";
      // The directory holds files.bbs alone, so no other file is left beside it.
      EXPECT_EQ("files.bbs\n", place().List());
    } else {
      EXPECT_EQ("", place().List());
    }
  }
}

TEST_P(EditSessionFaults, WithoutAFaultTheWrapperChangesNothing) {
  const std::string path = place().File("files.bbs");
  place().Write(path, MakeList(3));
  FaultyFileSystem file_system(place().file_system());
  // FILE10001.ZIP is the second line of MakeList(3).
  Outcome outcome = RunOn(file_system, {path, "FILE10001.ZIP", "NEW.ZIP", "n"});
  EXPECT_EQ(1, outcome.status);
  EXPECT_EQ("", outcome.err);
  std::string lines = MakeList(3);
  std::string::size_type second = lines.find("FILE10001");
  // The new line is the name padded to 13 columns (NEW.ZIP plus six spaces) and then the
  // description; the lines before it and those from FILE10002 on stay byte for byte.
  std::string expected = lines.substr(0, second) + "NEW.ZIP      n\r\n" +
                         lines.substr(lines.find("FILE10002"));
  EXPECT_EQ(expected, place().Read(path));
  // Even a clean save goes through exactly one replace call.
  EXPECT_EQ(1, file_system.calls(Step::kReplace));
  EXPECT_EQ("files.bbs\n", place().List());
}

TEST_P(EditSessionFaults, NothingToSaveTouchesNoFile) {
  const std::string path = place().File("files.bbs");
  place().Write(path, MakeList(3));
  FaultyFileSystem file_system(place().file_system());
  // MISSING.ZIP matches no line, so the run ends with status 0 and never creates a file.
  Outcome outcome = RunOn(file_system, {path, "MISSING.ZIP"});
  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ(0, file_system.calls(Step::kCreate));
}

}  // namespace
}  // namespace fbrenew
