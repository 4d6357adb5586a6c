// The item table under the line collection: index-tested access with its
// report line, growth and overflow, ownership of the items, and the key
// search of the sorted variant.
#include "collection/collection.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "collection/text_collection.h"
#include "strutil/cstring.h"
#include "testutil/lines.h"

namespace fbrenew {
namespace {

// A line collection that notes the text of every item it releases, in the
// order it releases them, and reports into a string.
class RecordingLines : public TextCollection {
 public:
  // The released texts go into the caller's vector, which must outlive this object. Reports go to
  // the private stream.
  RecordingLines(int capacity, int grow_by, std::vector<std::string>* released)
      : TextCollection(capacity, grow_by), released_(released) {
    // report_ is already constructed when the body runs, so its address can be handed over here.
    // The destructor below empties the table before report_ is destroyed.
    SetReportStream(&report_);
  }
  // TextCollection's destructor would release the lines with its own
  // DisposeItem; release them here so that they are noted.
  ~RecordingLines() override { DisposeAll(); }

  // The text is copied out before the base class releases the line. Text gives "<null>" for a null
  // item, as the destruction test shows.
  void DisposeItem(Item item) override {
    released_->push_back(Text(item));
    TextCollection::DisposeItem(item);
  }

  std::string report() const { return report_.str(); }

 private:
  // Not owned; only appended to.
  std::vector<std::string>* released_;
  std::ostringstream report_;
};

// A small TextCollection with "line0".."line<n-1>" and a report string.
class NumberedLines : public TextCollection {
 public:
  // The lines are added after the report stream is set, so a report from the initial fill would
  // land in report_ as well.
  NumberedLines(int count, int capacity, int grow_by)
      : TextCollection(capacity, grow_by) {
    SetReportStream(&report_);
    for (int i = 0; i < count; ++i) {
      AddLine(("line" + std::to_string(i)).c_str());
    }
  }
  std::string report() const { return report_.str(); }

 private:
  std::ostringstream report_;
};

// The texts NumberedLines(count, ...) starts with, for comparing against Lines().
std::vector<std::string> Numbered(int count) {
  std::vector<std::string> result;
  for (int i = 0; i < count; ++i) result.push_back("line" + std::to_string(i));
  return result;
}

// The capacity is clamped into [0, 16380]: -5 gives 0 and 20000 gives 16380. grow_by is kept as
// given, even 0.
TEST(CollectionTest, ConstructionAllocatesTheCapacityAsked) {
  struct Case {
    int capacity;
    int grow_by;
    int expected_capacity;
  };
  const Case cases[] = {
      {16, 16, 16},
      {0, 16, 0},
      {1, 0, 1},
      // Below the item count (0).
      {-5, 4, 0},
      // Capped at the largest table.
      {20000, 16, 16380},
      {16380, 16, 16380},
  };
  for (const Case& c : cases) {
    TextCollection lines(c.capacity, c.grow_by);
    EXPECT_EQ(c.expected_capacity, lines.Capacity()) << c.capacity;
    EXPECT_EQ(0, lines.ItemCount()) << c.capacity;
    EXPECT_EQ(c.grow_by, lines.GrowBy()) << c.capacity;
  }
}

// Each out-of-range index writes one report line that carries the index, and changes neither the
// capacity nor the lines. ItemAt, RemoveAt and PutAt accept 0..ItemCount-1; InsertAt also accepts
// ItemCount, so 13 is the first bad index for it here.
TEST(CollectionTest, BadIndexIsReportedAndChangesNothing) {
  enum Operation { kItemAt, kInsertAt, kRemoveAt, kPutAt };
  struct Case {
    const char* name;
    Operation operation;
    int index;
    const char* report;
  };
  const Case cases[] = {
      {"ItemAt(ItemCount)", kItemAt, 12,
       "Option Collection Error: Index out of range info:12\r\n"},
      {"ItemAt(-1)", kItemAt, -1,
       "Option Collection Error: Index out of range info:-1\r\n"},
      {"ItemAt(-32768)", kItemAt, -32768,
       "Option Collection Error: Index out of range info:-32768\r\n"},
      {"InsertAt(ItemCount + 1)", kInsertAt, 13,
       "Option Collection Error: Index out of range info:13\r\n"},
      {"InsertAt(-1)", kInsertAt, -1,
       "Option Collection Error: Index out of range info:-1\r\n"},
      {"RemoveAt(ItemCount)", kRemoveAt, 12,
       "Option Collection Error: Index out of range info:12\r\n"},
      {"RemoveAt(-1)", kRemoveAt, -1,
       "Option Collection Error: Index out of range info:-1\r\n"},
      {"PutAt(ItemCount)", kPutAt, 12,
       "Option Collection Error: Index out of range info:12\r\n"},
      {"PutAt(-2)", kPutAt, -2,
       "Option Collection Error: Index out of range info:-2\r\n"},
  };
  // Not owned by anyone: a collection that stored it would try to release
  // it, which the sanitizer build reports.
  char stranger[] = "stranger";
  for (const Case& c : cases) {
    // A new collection for each case keeps the report to the single line the case expects.
    NumberedLines lines(12, 16, 16);
    switch (c.operation) {
      case kItemAt:
        EXPECT_EQ(nullptr, lines.ItemAt(c.index)) << c.name;
        break;
      case kInsertAt:
        // If a bad index stored `stranger`, the destructor would try to release a stack array.
        lines.InsertAt(c.index, stranger);
        break;
      case kRemoveAt:
        lines.RemoveAt(c.index);
        break;
      case kPutAt:
        lines.PutAt(c.index, stranger);
        break;
    }
    EXPECT_EQ(c.report, lines.report()) << c.name;
    EXPECT_EQ(16, lines.Capacity()) << c.name;
    // Reading the lines back reports nothing more.
    EXPECT_EQ(Numbered(12), Lines(lines)) << c.name;
    EXPECT_EQ(c.report, lines.report()) << c.name;
  }
}

// InsertAt at index ItemCount appends. The pointer stored is the very one given, so these copies
// are now the collection's to release.
TEST(CollectionTest, InsertAtMovesTheLaterItemsUp) {
  NumberedLines lines(2, 16, 16);
  char* end = CStringDuplicate("end");
  char* front = CStringDuplicate("front");
  char* middle = CStringDuplicate("middle");
  lines.InsertAt(2, end);  // the end position appends
  lines.InsertAt(0, front);
  lines.InsertAt(2, middle);
  EXPECT_EQ(
      (std::vector<std::string>{"front", "line0", "middle", "line1", "end"}),
      Lines(lines));
  EXPECT_EQ(end, lines.ItemAt(4));  // stored as given, not copied
  EXPECT_EQ("", lines.report());
}

// The table grows only when an insertion finds it full, and then by grow_by: the 17th line takes
// it from 16 to 32 and the 33rd from 32 to 48.
TEST(CollectionTest, TableGrowsByGrowByOnlyWhenFull) {
  NumberedLines lines(0, 16, 16);
  for (int i = 0; i < 16; ++i)
    lines.AddLine(("line" + std::to_string(i)).c_str());
  EXPECT_EQ(16, lines.Capacity());
  lines.AddLine("line16");
  EXPECT_EQ(32, lines.Capacity());
  EXPECT_EQ(17, lines.ItemCount());
  for (int i = 17; i < 32; ++i)
    lines.AddLine(("line" + std::to_string(i)).c_str());
  EXPECT_EQ(32, lines.Capacity());
  lines.AddLine("line32");
  EXPECT_EQ(48, lines.Capacity());
  // The lines came through both moves of the table.
  EXPECT_EQ(Numbered(33), Lines(lines));
  EXPECT_EQ("", lines.report());
}

// A table of capacity 0 gets grow_by slots (5) on the first insertion.
TEST(CollectionTest, EmptyTableGrowsOnFirstInsertion) {
  NumberedLines lines(0, 0, 5);
  EXPECT_EQ(0, lines.Capacity());
  lines.AddLine("line0");
  EXPECT_EQ(5, lines.Capacity());
  EXPECT_EQ(Numbered(1), Lines(lines));
}

// Filling to kMaxItemCount with null items through InsertAt at the end needs no release. The
// capacity climbs 16, 32, ... 16368; adding 16 more would pass 16384, so the last step is cut to
// 16380.
TEST(CollectionTest, FullTableReportsOverflowAndKeepsCount) {
  NumberedLines lines(0, 16, 16);
  for (int i = 0; i < kMaxItemCount; ++i) lines.InsertAt(i, nullptr);
  ASSERT_EQ(16380, lines.ItemCount());
  // 16, 32, ... 16368, then the last step is cut to the largest table.
  EXPECT_EQ(16380, lines.Capacity());
  EXPECT_EQ("", lines.report());

  char stranger[] = "stranger";
  // Both an append and an insertion at the front of a full table are refused with an Overflow
  // report carrying the count. Nothing moves, so items 0 and 16379 stay null.
  lines.InsertAt(lines.ItemCount(), stranger);
  EXPECT_EQ("Option Collection Error: Collection Overflow info:16380\r\n",
            lines.report());
  lines.InsertAt(0, stranger);
  EXPECT_EQ(16380, lines.ItemCount());
  EXPECT_EQ(nullptr, lines.ItemAt(0));
  EXPECT_EQ(nullptr, lines.ItemAt(16379));
  // AddLine's copy is not stored; it must not be lost either (the
  // sanitizer build checks that).
  lines.AddLine("one more");
  EXPECT_EQ(16380, lines.ItemCount());
  EXPECT_EQ(
      "Option Collection Error: Collection Overflow info:16380\r\n"
      "Option Collection Error: Collection Overflow info:16380\r\n"
      "Option Collection Error: Collection Overflow info:16380\r\n",
      lines.report());
}

// With grow_by 0 a full table never grows. Every insertion is reported and the lines stay as they
// were.
TEST(CollectionTest, GrowByZeroReportsEveryInsertionIntoAFullTable) {
  NumberedLines lines(2, 2, 0);
  EXPECT_EQ("", lines.report());
  lines.AddLine("third");
  lines.AddLine("fourth");
  EXPECT_EQ(
      "Option Collection Error: Collection Overflow info:2\r\n"
      "Option Collection Error: Collection Overflow info:2\r\n",
      lines.report());
  EXPECT_EQ(Numbered(2), Lines(lines));
  EXPECT_EQ(2, lines.Capacity());
}

// A table of capacity 0 with grow_by 0 refuses even the first line, and the count stays 0.
TEST(CollectionTest, EmptyTableWithGrowByZeroOverflowsAtOnce) {
  NumberedLines lines(0, 0, 0);
  lines.AddLine("first");
  EXPECT_EQ("Option Collection Error: Collection Overflow info:0\r\n",
            lines.report());
  EXPECT_EQ(0, lines.ItemCount());
}

// SetCapacity clamps its argument into [ItemCount, 16380] and keeps the lines. After
// SetCapacity(5) with 5 lines the table is full, so the next line grows it by 16, to 21.
TEST(CollectionTest, SetCapacityNeverDropsBelowItemCount) {
  NumberedLines lines(5, 16, 16);
  lines.SetCapacity(2);
  EXPECT_EQ(5, lines.Capacity());
  EXPECT_EQ(Numbered(5), Lines(lines));
  lines.SetCapacity(0);
  EXPECT_EQ(5, lines.Capacity());
  lines.SetCapacity(40000);
  EXPECT_EQ(16380, lines.Capacity());
  EXPECT_EQ(Numbered(5), Lines(lines));
  // A full table of exactly the item count grows on the next insertion.
  lines.SetCapacity(5);
  lines.AddLine("line5");
  EXPECT_EQ(21, lines.Capacity());
  EXPECT_EQ(Numbered(6), Lines(lines));
  EXPECT_EQ("", lines.report());
}

// DisposeAll releases the lines but keeps the table of 16. SetCapacity(0) then frees the table of
// the now empty collection, and the next line grows it by 4.
TEST(CollectionTest, SetCapacityZeroReleasesTheTableOfAnEmptyCollection) {
  NumberedLines lines(3, 16, 4);
  lines.DisposeAll();
  EXPECT_EQ(16, lines.Capacity());  // DisposeAll keeps the table
  lines.SetCapacity(0);
  EXPECT_EQ(0, lines.Capacity());
  lines.AddLine("line0");
  EXPECT_EQ(4, lines.Capacity());
  EXPECT_EQ(Numbered(1), Lines(lines));
}

// RemoveAt only takes the item out of the table; DisposeItem is not called for it. `taken` is read
// before the removal because afterwards only the caller holds it.
TEST(CollectionTest, RemoveAtReleasesNothing) {
  std::vector<std::string> released;
  RecordingLines lines(16, 16, &released);
  lines.AddLine("a");
  lines.AddLine("b");
  lines.AddLine("c");
  Item taken = lines.ItemAt(1);
  lines.RemoveAt(1);
  EXPECT_EQ((std::vector<std::string>{"a", "c"}), Lines(lines));
  EXPECT_EQ(16, lines.Capacity());
  EXPECT_TRUE(released.empty());
  lines.DisposeAll();
  // Only the two lines still in the table are released, in their order.
  EXPECT_EQ((std::vector<std::string>{"a", "c"}), released);
  EXPECT_EQ(0, lines.ItemCount());
  EXPECT_EQ(16, lines.Capacity());
  // The removed line is still whole and is the caller's to release.
  EXPECT_EQ("b", Text(taken));
  CStringDispose(static_cast<char*>(taken));
  EXPECT_EQ("", lines.report());
}

// PutAt overwrites the slot without releasing the old line. The inner block ends the collection's
// life, so `released` then lists the lines it held at that point.
TEST(CollectionTest, PutAtReleasesNothing) {
  std::vector<std::string> released;
  char* old_line = nullptr;
  {
    RecordingLines lines(16, 16, &released);
    lines.AddLine("a");
    lines.AddLine("b");
    // The old pointer is saved first; once PutAt has run, the table no longer holds it.
    old_line = static_cast<char*>(lines.ItemAt(0));
    lines.PutAt(0, CStringDuplicate("z"));
    EXPECT_EQ((std::vector<std::string>{"z", "b"}), Lines(lines));
    EXPECT_TRUE(released.empty());
  }
  EXPECT_EQ((std::vector<std::string>{"z", "b"}), released);
  EXPECT_EQ("a", Text(old_line));
  CStringDispose(old_line);
}

// The third line grows the capacity-2 table. The null line is stored and still goes through
// DisposeItem, recorded as "<null>".
TEST(CollectionTest, DestructionReleasesEveryLineOnce) {
  std::vector<std::string> released;
  {
    RecordingLines lines(2, 2, &released);
    lines.AddLine("a");
    lines.AddLine(nullptr);
    lines.AddLine("b");
  }
  EXPECT_EQ((std::vector<std::string>{"a", "<null>", "b"}), released);
}

// On an empty collection the predicate is never called at all.
TEST(CollectionTest, FirstMatchOnEmptyCollectionNeverCallsTheTest) {
  NumberedLines lines(0, 16, 16);
  int calls = 0;
  EXPECT_EQ(nullptr, lines.FirstMatch([&calls](Item) {
    ++calls;
    return true;
  }));
  EXPECT_EQ(0, calls);
}

// The predicate sees items in index order and the search stops at the first true answer: "banana"
// and the null line are never seen. Null items are passed to the predicate too.
TEST(CollectionTest, FirstMatchAnswersTheFirstAcceptedItemInOrder) {
  NumberedLines lines(0, 16, 16);
  lines.AddLine("apple");
  lines.AddLine("berry");
  lines.AddLine("banana");
  lines.AddLine(nullptr);
  std::vector<std::string> seen;
  Item found = lines.FirstMatch([&seen](Item item) {
    seen.push_back(Text(item));
    return item != nullptr && static_cast<const char*>(item)[0] == 'b';
  });
  EXPECT_EQ(lines.ItemAt(1), found);
  EXPECT_EQ((std::vector<std::string>{"apple", "berry"}), seen);

  EXPECT_EQ(nullptr, lines.FirstMatch([](Item) { return false; }));
  // Accepting the null line answers null, the same as no match.
  EXPECT_EQ(nullptr,
            lines.FirstMatch([](Item item) { return item == nullptr; }));
  EXPECT_EQ("", lines.report());
}

// After MarkUntouched, UntouchedHead and UntouchedTail count the marked items still in place at
// the front and at the back. For example, RemoveAt(2) then InsertAt(5) gives 0,1,3,4,5,2,6,7,8,9:
// the head is 2 and the tail is 4 (items 6..9). RemoveRange(2, 3) leaves a head of 2 and a tail of
// 10-2-3 = 5.
TEST(CollectionTest, UntouchedItemsAtEitherEndAreTheMarkedOnes) {
  // Used only for distinct addresses: slots 0..9 are the marked items and slots[11] is the item
  // put in.
  char slots[12];
  struct Case {
    const char* name;
    std::function<void(Collection&)> change;
    int head;
    int tail;
  };
  const Case cases[] = {
      {"nothing", [](Collection&) {}, 10, 10},
      {"put in the middle", [&](Collection& c) { c.PutAt(3, &slots[11]); }, 3, 6},
      {"insert first", [&](Collection& c) { c.InsertAt(0, &slots[11]); }, 0, 10},
      {"insert in the middle", [&](Collection& c) { c.InsertAt(4, &slots[11]); }, 4, 6},
      {"insert last", [&](Collection& c) { c.InsertAt(10, &slots[11]); }, 10, 0},
      {"append", [&](Collection& c) { c.AppendItem(&slots[11]); }, 10, 0},
      {"remove first", [](Collection& c) { c.RemoveAt(0); }, 0, 9},
      {"remove last", [](Collection& c) { c.RemoveAt(9); }, 9, 0},
      {"remove a range", [](Collection& c) { c.RemoveRange(2, 3); }, 2, 5},
      {"two puts", [&](Collection& c) { c.PutAt(7, &slots[11]); c.PutAt(2, &slots[11]); }, 2, 2},
      {"move one down", [&](Collection& c) { Item item = c.ItemAt(2); c.RemoveAt(2); c.InsertAt(5, item); }, 2, 4},
      {"a bad index changes nothing", [&](Collection& c) { c.InsertAt(11, &slots[11]); c.PutAt(10, &slots[11]); }, 10, 10},
      {"dispose all", [](Collection& c) { c.DisposeAll(); }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The plain Collection, whose items are these stack addresses.
    Collection items(16, 16);
    std::ostringstream report;
    items.SetReportStream(&report);
    // Before any mark the head count is 0.
    EXPECT_EQ(0, items.UntouchedHead());
    for (int i = 0; i < 10; ++i) items.AppendItem(&slots[i]);
    items.MarkUntouched();
    c.change(items);
    EXPECT_EQ(c.head, items.UntouchedHead());
    EXPECT_EQ(c.tail, items.UntouchedTail());
    // What the counts promise: those items are the marked ones, in place.
    for (int i = 0; i < items.UntouchedHead(); ++i) {
      EXPECT_EQ(&slots[i], items.ItemAt(i));
    }
    for (int k = 1; k <= items.UntouchedTail(); ++k) {
      EXPECT_EQ(&slots[10 - k], items.ItemAt(items.ItemCount() - k));
    }
  }
}

// While duplicates are allowed, PositionOf looks for the very pointer. An equal text at another
// address gives -1.
TEST(SortedCollectionTest, PositionOfFindsTheVeryItemAmongEqualLines) {
  NumberedLines lines(0, 16, 16);
  lines.AddLine("x");
  lines.AddLine("b");
  lines.AddLine("b");
  char other_b[] = "b";
  char q[] = "q";
  EXPECT_EQ(1, lines.PositionOf(lines.ItemAt(1)));
  EXPECT_EQ(2, lines.PositionOf(lines.ItemAt(2)));
  EXPECT_EQ(0, lines.PositionOf(lines.ItemAt(0)));
  // Equal text is not the same line.
  EXPECT_EQ(-1, lines.PositionOf(other_b));
  EXPECT_EQ(-1, lines.PositionOf(q));
  EXPECT_EQ("", lines.report());
}

// Once duplicates are refused, PositionOf compares by key and answers the first equal line. The
// "b" at index 2, and a stranger "b", both give 1.
TEST(SortedCollectionTest,
     WithoutDuplicatesPositionOfAnswersTheFirstEqualLine) {
  NumberedLines lines(0, 16, 16);
  lines.AddLine("x");
  lines.AddLine("b");
  lines.AddLine("b");
  lines.SetAllowDuplicates(false);
  char other_b[] = "b";
  EXPECT_EQ(1, lines.PositionOf(lines.ItemAt(2)));
  EXPECT_EQ(1, lines.PositionOf(other_b));
  char q[] = "q";
  EXPECT_EQ(-1, lines.PositionOf(q));
}

// The lines a, b, b, b, c in key order.
void AddSortedLines(TextCollection& lines) {
  // Sorting is turned on before adding, so each AddLine inserts at its key's place.
  lines.SetSorted(true);
  for (const char* text : {"c", "b", "a", "b", "b"}) lines.AddLine(text);
  ASSERT_EQ((std::vector<std::string>{"a", "b", "b", "b", "c"}), Lines(lines));
}

// Locate sets `index` to the first equal key, or else to where the key would be inserted. "bb"
// gives 4 (after the b lines, before "c"), "z" gives 5 (the count), and "B" gives 0 because upper
// case sorts before lower case. A null key sorts as the empty line, first of all.
TEST(SortedCollectionTest, BinarySearchWithDuplicatesFindsTheFirstEqualKey) {
  struct Case {
    const char* key;
    bool found;
    int index;
  };
  const Case cases[] = {
      {"a", true, 0},
      {"b", true, 1},
      {"c", true, 4},
      {"bb", false, 4},
      {"0", false, 0},
      {"z", false, 5},
      // Case counts; null is the empty line, before everything.
      {"B", false, 0},
      {nullptr, false, 0},
  };
  NumberedLines lines(0, 16, 16);
  AddSortedLines(lines);
  for (const Case& c : cases) {
    int index = -7;
    EXPECT_EQ(c.found, lines.Locate(const_cast<char*>(c.key), index))
        << Text(const_cast<char*>(c.key));
    EXPECT_EQ(c.index, index) << Text(const_cast<char*>(c.key));
  }
}

// Once duplicates are refused, the search stops at the first equal line it probes. For "b" that is
// the middle of five lines, index 2, not the first b at 1.
TEST(SortedCollectionTest, BinarySearchWithoutDuplicatesStopsAtTheFirstHit) {
  struct Case {
    const char* key;
    bool found;
    int index;
  };
  // The first probe is the middle line, one of the three b lines.
  const Case cases[] = {
      {"a", true, 0},
      {"b", true, 2},
      {"c", true, 4},
      {"bb", false, 4},
  };
  NumberedLines lines(0, 16, 16);
  AddSortedLines(lines);
  lines.SetAllowDuplicates(false);
  for (const Case& c : cases) {
    int index = -7;
    EXPECT_EQ(c.found, lines.Locate(const_cast<char*>(c.key), index)) << c.key;
    EXPECT_EQ(c.index, index) << c.key;
  }
}

// `index` starts at -7, so the 0 must have been written by Locate.
TEST(SortedCollectionTest, BinarySearchOnEmptyCollectionAnswersPositionZero) {
  NumberedLines lines(0, 16, 16);
  lines.SetSorted(true);
  char key[] = "a";
  int index = -7;
  EXPECT_FALSE(lines.Locate(key, index));
  EXPECT_EQ(0, index);
}

// A new line equal to old ones goes at the first equal position, ahead of them: `second_a` ends up
// at 0 and `first_a` at 1.
TEST(SortedCollectionTest, SortedAddStoresANewEqualLineBeforeTheOldOnes) {
  NumberedLines lines(0, 16, 16);
  lines.SetSorted(true);
  char* first_a = CStringDuplicate("a");
  char* second_a = CStringDuplicate("a");
  lines.AddItem(CStringDuplicate("c"));
  lines.AddItem(first_a);
  lines.AddItem(CStringDuplicate("b"));
  lines.AddItem(second_a);
  EXPECT_EQ((std::vector<std::string>{"a", "a", "b", "c"}), Lines(lines));
  EXPECT_EQ(second_a, lines.ItemAt(0));
  EXPECT_EQ(first_a, lines.ItemAt(1));
  EXPECT_EQ(1, lines.PositionOf(first_a));
}

// A refused equal line is neither stored nor released; it stays the caller's to dispose of.
TEST(SortedCollectionTest, WithoutDuplicatesAnEqualLineIsNotStoredNorReleased) {
  std::vector<std::string> released;
  char* refused = CStringDuplicate("a");
  {
    RecordingLines lines(16, 16, &released);
    lines.SetSorted(true);
    lines.SetAllowDuplicates(false);
    lines.AddItem(CStringDuplicate("b"));
    lines.AddItem(CStringDuplicate("a"));
    lines.AddItem(refused);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), Lines(lines));
    EXPECT_NE(refused, lines.ItemAt(0));
    EXPECT_TRUE(released.empty());
    EXPECT_EQ("", lines.report());
  }
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), released);
  // Still the caller's.
  EXPECT_EQ("a", Text(refused));
  CStringDispose(refused);
}

// The name index answers as a pass over every line would, whatever the
// edits did to the lines meanwhile: inserts between neighbours (until their
// order numbers run out and all are numbered anew), removals, lines put in
// place of others, and lines of one key in many places; and both tables
// hold the lines a plain vector holds.
TEST(CollectionTest, TheNameIndexFindsWhatAPassWould) {
  std::ostringstream reports;
  // Both collections get identical edits; only `indexed` keeps a name index, so `plain` answers by
  // a full pass.
  TextCollection indexed(16, 16);
  TextCollection plain(16, 16);
  // One shared stream for both; any report from either fails the final check.
  indexed.SetReportStream(&reports);
  plain.SetReportStream(&reports);
  // Under an 8-character caseless prefix, three of these names share one key, so a key occurs in
  // many places. A continuation line ("|") is mixed in too.
  const char* const kNames[] = {"NODELIST.001 a", "NODELIST.002 b",
                                "NODEDIFF.001 c", "|       more",
                                "GAME.ZIP     d", "nodelist.001 e"};
  // A fixed seed makes every run replay the same edits. The shift discards the weak low bits
  // before the modulus.
  unsigned seed = 12345;
  auto next = [&seed](unsigned limit) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % limit;
  };
  // What both should hold, kept apart from either's table.
  std::vector<std::string> model;
  // These 200 lines exist before KeepNameIndex is called, so building the index must cover lines
  // already present.
  for (int i = 0; i < 200; ++i) {
    const char* line = kNames[next(6)];
    indexed.AddLine(line);
    plain.AddLine(line);
    model.push_back(line);
  }
  indexed.KeepNameIndex();
  for (int step = 0; step < 3000; ++step) {
    unsigned what = next(4);
    int count = plain.ItemCount();
    // `at` is at most count-3 and `dropped` at most 3, so at+dropped never passes the count.
    if (what == 0 && count > 3) {
      int at = static_cast<int>(next(static_cast<unsigned>(count - 2)));
      int dropped = 1 + static_cast<int>(next(3));
      indexed.DropLines(at, dropped);
      plain.DropLines(at, dropped);
      model.erase(model.begin() + at, model.begin() + at + dropped);
    } else if (what == 1) {
      // Often at one place, so that the order numbers there run out.
      int at = step % 7 == 0 ? 1
                             : static_cast<int>(next(static_cast<unsigned>(count + 1)));
      // At the front of the table (index 1) in every seventh step, as the comment above the choice
      // of `at` says; elsewhere at any position up to the end.
      const char* line = kNames[next(6)];
      // Each collection makes its own line with NewLine, so neither releases the other's.
      indexed.InsertLine(at, indexed.NewLine(line));
      plain.InsertLine(at, plain.NewLine(line));
      model.insert(model.begin() + at, line);
    } else if (what == 2 && count > 0) {
      // ReplaceLine puts a new line in place of the one at `at`; both tables and the model change
      // together.
      int at = static_cast<int>(next(static_cast<unsigned>(count)));
      const char* line = kNames[next(6)];
      indexed.ReplaceLine(at, indexed.NewLine(line));
      plain.ReplaceLine(at, plain.NewLine(line));
      model[static_cast<std::size_t>(at)] = line;
    }
    // The count is compared at every step, the full contents only every 97th step, to keep the run
    // short.
    ASSERT_EQ(static_cast<int>(model.size()), indexed.ItemCount());
    if (step % 97 == 0) {
      for (std::size_t i = 0; i < model.size(); ++i) {
        const int at = static_cast<int>(i);
        ASSERT_EQ(model[i], LineAt(indexed, at)) << "step " << step;
        ASSERT_EQ(model[i], LineAt(plain, at)) << "step " << step;
      }
    }
    // The test is a caseless comparison of the first 8 characters. FoldedPrefix(wanted, 8) is the
    // key the index is searched by, and the indexed search must answer the same index as the full
    // pass.
    const char* wanted = kNames[next(6)];
    const std::size_t length = 8;
    auto test = [&](Item item) {
      return item != nullptr &&
             CStringCompareMaxNoCase(static_cast<const char*>(item), wanted,
                                     length) == 0;
    };
    ASSERT_EQ(plain.FirstMatchIndex(test),
              indexed.FirstIndexedMatch(FoldedPrefix(wanted, 8), test))
        << "step " << step << ", " << wanted;
  }
  // No edit or search in the 3000 steps may have written a report.
  EXPECT_EQ("", reports.str());
}

}  // namespace
}  // namespace fbrenew
