// The heap as the program sees it: the runtime-error line of a fatal heap
// failure, and the failure countdown that lets tests run the heap dry at a
// chosen allocation.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "strutil/cstring.h"
#include "strutil/heap.h"

namespace fbrenew {
namespace {

TEST(FormatRuntimeErrorTest, ExactLine) {
  struct Case {
    int error;
    HeapSite site;
    const char* expected;
  };
  const Case cases[] = {
      {kHeapOverflowError, HeapSite::kLineCopy,
       "Runtime error   203 at 0001:0000."},
      {kHeapOverflowError, HeapSite::kItemTable,
       "Runtime error   203 at 0002:0000."},
      {kHeapOverflowError, HeapSite::kObject,
       "Runtime error   203 at 0003:0000."},
      {kHeapOverflowError, HeapSite::kOther,
       "Runtime error   203 at 0000:0000."},
      {204, HeapSite::kOther, "Runtime error   204 at 0000:0000."},
      {0, HeapSite::kOther, "Runtime error     0 at 0000:0000."},
      {65535, HeapSite::kLineCopy, "Runtime error 65535 at 0001:0000."},
  };
  for (const Case& c : cases) {
    char text[40];
    std::memset(text, '#', sizeof text);
    FormatRuntimeError(c.error, c.site, text);
    // Compared as a whole C string, so a line end would show up here.
    EXPECT_EQ(std::string(c.expected), std::string(text))
        << c.error << " at " << static_cast<unsigned>(c.site);
  }
}

// Every test leaves the heap as it found it: no countdown.
class HeapCountdownTest : public ::testing::Test {
 protected:
  void SetUp() override { SetHeapFailureCountdown(-1); }
  void TearDown() override { SetHeapFailureCountdown(-1); }
};

TEST_F(HeapCountdownTest, DuplicateFailsAfterTheGivenNumberOfAllocations) {
  for (long count = 0; count < 4; ++count) {
    SetHeapFailureCountdown(count);
    for (long i = 0; i < count; ++i) {
      char* copy = CStringDuplicate("line");
      ASSERT_NE(nullptr, copy) << "countdown " << count << " copy " << i;
      EXPECT_STREQ("line", copy) << "countdown " << count << " copy " << i;
      CStringDispose(copy);
    }
    try {
      char* copy = CStringDuplicate("nodelist.008");
      CStringDispose(copy);
      ADD_FAILURE() << "countdown " << count << ": no HeapOverflow";
    } catch (const HeapOverflow& overflow) {
      EXPECT_EQ(HeapSite::kLineCopy, overflow.site()) << "countdown " << count;
      // The block asked for is exactly the length plus the NUL.
      EXPECT_EQ(13u, overflow.bytes()) << "countdown " << count;
    }
  }
}

TEST_F(HeapCountdownTest, SwitchedOffAgainTheHeapServesOnceMore) {
  SetHeapFailureCountdown(0);
  EXPECT_THROW(CStringDuplicate("x"), HeapOverflow);
  SetHeapFailureCountdown(-1);
  for (int i = 0; i < 3; ++i) {
    char* copy = CStringDuplicate("x");
    ASSERT_NE(nullptr, copy) << i;
    EXPECT_STREQ("x", copy) << i;
    CStringDispose(copy);
  }
}

TEST_F(HeapCountdownTest, DuplicateOfNullOrEmptyAsksTheHeapForNothing) {
  SetHeapFailureCountdown(0);
  EXPECT_EQ(nullptr, CStringDuplicate(nullptr));
  EXPECT_EQ(nullptr, CStringDuplicate(""));
  // The countdown is still armed: the next real copy fails.
  EXPECT_THROW(CStringDuplicate("x"), HeapOverflow);
}

TEST_F(HeapCountdownTest, EmptyCopiesDoNotUseUpTheCountdown) {
  SetHeapFailureCountdown(1);
  EXPECT_EQ(nullptr, CStringDuplicate(""));
  EXPECT_EQ(nullptr, CStringDuplicate(nullptr));
  char* copy = CStringDuplicate("a");
  ASSERT_NE(nullptr, copy);
  CStringDispose(copy);
  EXPECT_THROW(CStringDuplicate("b"), HeapOverflow);
}

TEST_F(HeapCountdownTest, OverflowNamesTheSiteOfTheFailingAllocation) {
  const HeapSite sites[] = {HeapSite::kOther, HeapSite::kLineCopy,
                            HeapSite::kItemTable, HeapSite::kObject};
  for (HeapSite site : sites) {
    SetHeapFailureCountdown(1);
    void* block = HeapAllocate(64, site);
    ASSERT_NE(nullptr, block) << static_cast<unsigned>(site);
    HeapRelease(block);
    try {
      HeapRelease(HeapAllocate(32, site));
      ADD_FAILURE() << static_cast<unsigned>(site) << ": no HeapOverflow";
    } catch (const HeapOverflow& overflow) {
      EXPECT_EQ(site, overflow.site()) << static_cast<unsigned>(site);
      EXPECT_EQ(32u, overflow.bytes()) << static_cast<unsigned>(site);
    }
  }
}

}  // namespace
}  // namespace fbrenew
