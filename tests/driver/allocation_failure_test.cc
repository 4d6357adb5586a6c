// The whole program run in-process on a real list file while the C++ heap
// (the global operator new) fails from its N-th block on, for every N that a
// run reaches. Each run must end either with runtime error 203 and the list
// file untouched, or as a run without the failure would; never a crash, a
// block left behind or a changed list. The program's own line and table
// blocks fail through their own countdown, in driver_test.cc.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "testutil/temp_dir.h"

#if defined(__SANITIZE_ADDRESS__)
#define FBRENEW_TEST_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FBRENEW_TEST_LEAK_CHECK 1
#endif
#endif
#ifdef FBRENEW_TEST_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// >= 0: blocks still granted before every further one fails.
long new_countdown = -1;
bool new_failed = false;  // a block was refused since the countdown was set
long new_blocks = 0;      // blocks handed out and not yet released

void* Allocate(std::size_t size) {
  if (new_countdown == 0) {
    new_failed = true;
    throw std::bad_alloc();
  }
  if (new_countdown > 0) --new_countdown;
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  ++new_blocks;
  return block;
}

void Release(void* block) {
  if (block == nullptr) return;
  --new_blocks;
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept {
  Release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  Release(block);
}

namespace fbrenew {
namespace {

const char kBannerLine[] =
    "FBRENEW V1.0 : Files.BBS update utility by Tarvick.\r\n";
const char kRuntimeError[] = "Runtime error   203 at 0000:0000.";

// Output into a fixed block, so that the test's own streams ask the heap for
// nothing while it fails.
class FixedOutput : public std::streambuf {
 public:
  FixedOutput() { setp(data_, data_ + sizeof data_); }
  std::string str() const { return std::string(pbase(), pptr()); }

 private:
  char data_[1 << 16];
};

struct Result {
  int status;
  std::string out;
  std::string err;
  bool failed;  // the heap refused a block
  long kept;    // blocks the run took and did not give back
};

// Runs the program with the heap failing after `countdown` blocks (never
// when negative).
Result RunWithHeap(const std::vector<std::string>& arguments, long countdown) {
  std::istringstream in;
  FixedOutput out_buffer;
  FixedOutput err_buffer;
  std::ostream out(&out_buffer);
  std::ostream err(&err_buffer);
  new_failed = false;
  long blocks_before = new_blocks;
  new_countdown = countdown;
  int status = RunFbrenew(arguments, in, out, err);
  new_countdown = -1;
  long kept = new_blocks - blocks_before;
  return {status, out_buffer.str(), err_buffer.str(), new_failed, kept};
}

// About 40 lines in four groups, with continuation lines: the item table
// grows twice on the way.
std::string MakeList() {
  std::string list;
  for (int i = 0; i < 32; ++i) {
    list += "FILE" + std::to_string(1000 + i) + ".ZIP  file number " +
            std::to_string(i) + "\r\n";
    if (i % 5 == 2) list += "               | more about it\r\n";
    if (i % 8 == 7) list += "\r\n";
  }
  return list + "NODELIST.001 Nodelist for day 1\r\n| continued\r\nLAST.ZIP z";
}

TEST(AllocationFailure, EveryBlockOfARunFailsInTurn) {
  const std::string list = MakeList();
  struct Case {
    const char* name;
    bool list_exists;
    std::vector<std::string> words;  // after the list file's name
  };
  const Case cases[] = {
      {"replace",
       true,
       {"NODELIST.001", "NODELIST.002", "Nodelist", "for", "day", "2"}},
      {"remove", true, {"FILE1007.ZIP"}},
      {"sorted add to group 2", true, {"/S2", "FILE1010A.ZIP", "new"}},
      {"add creates a missing list", false, {"/", "NEW.ZIP", "new", "file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The run as it goes with all the blocks it asks for.
    ScopedTempDir reference_dir;
    std::string reference_path = reference_dir.File("files.bbs");
    if (c.list_exists) WriteFileBytes(reference_path, list);
    std::vector<std::string> arguments = {"fbrenew", reference_path};
    arguments.insert(arguments.end(), c.words.begin(), c.words.end());
    Result reference = RunWithHeap(arguments, -1);
    ASSERT_EQ(1, reference.status) << reference.err;
    ASSERT_EQ("", reference.err);
    const std::string expected = ReadFileBytes(reference_path);

    long count = 0;
    for (; count < 10000; ++count) {
      SCOPED_TRACE("operator new fails from block " + std::to_string(count));
      ScopedTempDir dir;
      std::string path = dir.File("files.bbs");
      if (c.list_exists) WriteFileBytes(path, list);
      arguments[1] = path;
      Result result = RunWithHeap(arguments, count);
      EXPECT_EQ(0, result.kept) << "blocks left behind";
#ifdef FBRENEW_TEST_LEAK_CHECK
      EXPECT_EQ(0, __lsan_do_recoverable_leak_check()) << "leaked";
#endif
      if (!result.failed) {
        // Every block was granted: the run did its job.
        EXPECT_EQ(reference.status, result.status);
        EXPECT_EQ(reference.out, result.out);
        EXPECT_EQ(expected, ReadFileBytes(path));
        EXPECT_EQ("files.bbs\n", ListDirectory(dir.path()));
        break;
      }
      EXPECT_EQ(203, result.status);
      const std::string& out = result.out;
      std::size_t tail = sizeof kRuntimeError - 1;
      ASSERT_GE(out.size(), tail) << out;
      EXPECT_EQ(kRuntimeError, out.substr(out.size() - tail));
      // Whatever the run printed before stopping, as it would have.
      EXPECT_EQ(0u, reference.out.find(out.substr(0, out.size() - tail)))
          << out;
      EXPECT_EQ("", result.err);
      if (c.list_exists) {
        EXPECT_EQ(list, ReadFileBytes(path)) << "the list changed";
        EXPECT_EQ("files.bbs\n", ListDirectory(dir.path()));
      } else {
        EXPECT_EQ("", ListDirectory(dir.path())) << "a list was created";
      }
    }
    // The run needs blocks for its words, the reading and the save.
    EXPECT_GE(count, 10);
    EXPECT_LT(count, 10000) << "the run never got all its blocks";
    std::cout << "[ figures  ] " << c.name << ": " << count
              << " blocks, each refused in turn\n";
  }
}

}  // namespace
}  // namespace fbrenew
