// Line copies cut from pool blocks: each keeps its text while copies around
// it come and go, and a pool block goes back to the C heap with its last copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "strutil/cstring.h"
#include "strutil/heap.h"

namespace fbrenew {
namespace {

struct Copy {
  std::string text;
  char* block;
};

// Copies of lines 1 to 3,000 characters long: many pool blocks' worth, and
// some too long for the pool.
std::vector<Copy> MakeCopies(int count, char fill) {
  std::vector<Copy> copies;
  for (int i = 0; i < count; ++i) {
    std::string text(static_cast<std::size_t>(1 + (i * 37) % 3000), fill);
    text[0] = static_cast<char>('A' + i % 26);
    copies.push_back({text, CStringDuplicate(text.c_str())});
  }
  return copies;
}

void ExpectIntact(const std::vector<Copy>& copies, const char* when) {
  for (std::size_t i = 0; i < copies.size(); ++i) {
    if (copies[i].block == nullptr) continue;
    ASSERT_EQ(copies[i].text, copies[i].block) << when << ", copy " << i;
  }
}

TEST(HeapPoolTest, CopiesKeepTheirTextAndEveryPoolBlockGoesBack) {
  struct Case {
    const char* name;
    int first, step;  // released first: every step-th copy from first on
  };
  const Case cases[] = {
      {"in order", 0, 1},
      {"every other one first", 1, 2},
      {"the newest first", -1, -1},
  };
  const int before = HeapPoolBlockCount();
  for (const Case& c : cases) {
    std::vector<Copy> copies = MakeCopies(4000, 'x');
    ExpectIntact(copies, c.name);
    const int n = static_cast<int>(copies.size());
    int i = c.first < 0 ? n - 1 : c.first;
    for (; i >= 0 && i < n; i += c.step) {
      CStringDispose(copies[static_cast<std::size_t>(i)].block);
      copies[static_cast<std::size_t>(i)].block = nullptr;
    }
    ExpectIntact(copies, c.name);
    // New copies may come from new pool blocks while old ones are half free.
    std::vector<Copy> more = MakeCopies(500, 'y');
    ExpectIntact(copies, c.name);
    ExpectIntact(more, c.name);
    for (Copy& copy : copies) CStringDispose(copy.block);
    ExpectIntact(more, c.name);
    for (Copy& copy : more) CStringDispose(copy.block);
    EXPECT_EQ(before, HeapPoolBlockCount()) << c.name;
  }
}

}  // namespace
}  // namespace fbrenew
