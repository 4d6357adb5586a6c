// The collection of lines: copies of added text, empty lines as null,
// insertion order, the linear search, header strings reached by negative
// indices, the name, and the stream form of a line.
#include "collection/text_collection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "strutil/cstring.h"
#include "testutil/lines.h"

namespace fbrenew {
namespace {

using std::string_literals::operator""s;

// A TextCollection that reports into a string.
class Lines16 : public TextCollection {
 public:
  // Sets the report stream at once, so every message written by the calls under test ends up in
  // report_.
  Lines16() : TextCollection(16, 16) { SetReportStream(&report_); }
  std::string report() const { return report_.str(); }

 private:
  std::ostringstream report_;
};

// A new collection holds no lines, headers or name, is unsorted, and allows duplicates.
TEST(TextCollectionTest, StartsUnsortedWithDuplicatesAndNoHeaders) {
  Lines16 lines;
  EXPECT_EQ(0, lines.ItemCount());
  EXPECT_FALSE(lines.Sorted());
  EXPECT_TRUE(lines.AllowDuplicates());
  EXPECT_EQ(0, lines.HeaderCount());
  EXPECT_EQ(nullptr, lines.GetName(nullptr));
}

// AddLine keeps its own copy: changing the caller's text afterwards alters neither the stored
// pointer nor its text.
TEST(TextCollectionTest, AddLineStoresACopy) {
  Lines16 lines;
  char text[] = "files.bbs";
  lines.AddLine(text);
  text[0] = 'X';
  EXPECT_NE(static_cast<void*>(text), lines.ItemAt(0));
  EXPECT_EQ("files.bbs", Text(lines.ItemAt(0)));
}

// Both empty and null text store a null item. LineInRange then returns null without a buffer, or
// returns the buffer emptied when given one, and reports nothing.
TEST(TextCollectionTest, EmptyAndNullTextAddANullLine) {
  Lines16 lines;
  lines.AddLine("");
  lines.AddLine(nullptr);
  ASSERT_EQ(2, lines.ItemCount());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(nullptr, lines.ItemAt(i)) << i;
    EXPECT_EQ(nullptr, lines.LineInRange(nullptr, i, 10)) << i;
    char buffer[11] = "leftover";
    EXPECT_EQ(buffer, lines.LineInRange(buffer, i, 10)) << i;
    EXPECT_STREQ("", buffer) << i;
  }
  EXPECT_EQ("", lines.report());
}

// Lines are appended in order, and while the collection is unsorted a duplicate is added even
// after AllowDuplicates is turned off.
TEST(TextCollectionTest, LinesKeepTheOrderTheyWereAddedIn) {
  Lines16 lines;
  lines.AddLine("b");
  lines.AddLine("a");
  lines.AddLine("b");
  EXPECT_EQ((std::vector<std::string>{"b", "a", "b"}), Lines(lines));
  // Appending does not depend on AllowDuplicates while unsorted.
  lines.SetAllowDuplicates(false);
  lines.AddLine("a");
  EXPECT_EQ((std::vector<std::string>{"b", "a", "b", "a"}), Lines(lines));
}

TEST(TextCollectionTest, LinearLocateFindsTheFirstEqualLine) {
  struct Case {
    const char* key;
    bool found;
    int index;
  };
  // The lines are x, b, b and null at 0 to 3. Locate compares whole lines byte by byte and gives
  // the first match. On a miss it returns false with index 4, the line count. Null and empty keys
  // both find the null line.
  const Case cases[] = {
      {"b", true, 1},
      {"x", true, 0},
      // Not there: the append position. Case counts.
      {"c", false, 4},
      {"B", false, 4},
      {"b ", false, 4},
      // The first empty line.
      {nullptr, true, 3},
      {"", true, 3},
  };
  Lines16 lines;
  lines.AddLine("x");
  lines.AddLine("b");
  lines.AddLine("b");
  lines.AddLine(nullptr);
  for (const Case& c : cases) {
    int index = -7;
    EXPECT_EQ(c.found, lines.Locate(const_cast<char*>(c.key), index))
        << Text(c.key);
    EXPECT_EQ(c.index, index) << Text(c.key);
  }
}

// The empty string put at 1 comes before the null line at 2, so Locate treats an empty string and
// null as equal.
TEST(TextCollectionTest, LocateNullFindsAnEmptyLineHeldAsEmptyString) {
  Lines16 lines;
  lines.AddLine("x");
  lines.AddLine("y");
  lines.AddLine(nullptr);
  // An empty line that is not null (not made by this program, but equal).
  char empty[] = "";
  Item y = lines.ItemAt(1);
  lines.PutAt(1, empty);
  int index = -7;
  EXPECT_TRUE(lines.Locate(nullptr, index));
  EXPECT_EQ(1, index);
  // Puts the stored copy of 'y' back so the collection no longer holds the stack array when it
  // goes away.
  lines.PutAt(1, y);
}

// PositionOf matches by pointer, not by text. Each 'b' gives its own index, and an equal string
// held elsewhere gives -1.
TEST(TextCollectionTest, PositionOfTheSecondEqualLineIsItsOwnPosition) {
  Lines16 lines;
  lines.AddLine("x");
  lines.AddLine("b");
  lines.AddLine("b");
  EXPECT_EQ(2, lines.PositionOf(lines.ItemAt(2)));
  EXPECT_EQ(1, lines.PositionOf(lines.ItemAt(1)));
  char other_b[] = "b";
  EXPECT_EQ(-1, lines.PositionOf(other_b));
}

TEST(TextCollectionTest, CompareKeysOrdersByBytesWithNullAsEmpty) {
  struct Case {
    const char* first;
    const char* second;
    int sign;
  };
  // Unsigned byte order with null as empty: 'a' sorts after 'A', a prefix sorts before the longer
  // line, and 0xFF sorts after 'a'.
  const Case cases[] = {
      {"abc", "abc", 0}, {nullptr, "", 0},   {"", nullptr, 0},
      {"a", "b", -1},    {"b", "a", 1},      {"a", "A", 1},
      {"ab", "abc", -1}, {nullptr, "a", -1}, {"\xFF", "a", 1},
  };
  Lines16 lines;
  for (const Case& c : cases) {
    int result = lines.CompareKeys(const_cast<char*>(c.first),
                                   const_cast<char*>(c.second));
    // Folds the result to -1, 0 or 1 so that only its sign is compared.
    int sign = (result > 0) - (result < 0);
    EXPECT_EQ(c.sign, sign) << Text(c.first) << " vs " << Text(c.second);
  }
}

TEST(TextCollectionTest, LineInRangeCopiesAtMostMaximumCharacters) {
  struct Case {
    std::size_t maximum;
    const char* expected;
  };
  // Maximum 3 copies 'abc' and a terminator, 0 gives an empty string, and 20 stops at the line's
  // own end.
  const Case cases[] = {{3, "abc"}, {0, ""}, {6, "abcdef"}, {20, "abcdef"}};
  Lines16 lines;
  lines.AddLine("abcdef");
  for (const Case& c : cases) {
    char buffer[32];
    // The '#' fill shows that the byte after the terminator is untouched; for maximum 3, buffer[4]
    // is still '#'.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(buffer, lines.LineInRange(buffer, 0, c.maximum)) << c.maximum;
    EXPECT_STREQ(c.expected, buffer) << c.maximum;
    // Nothing past the terminator is touched.
    EXPECT_EQ('#', buffer[std::strlen(c.expected) + 1]) << c.maximum;
  }
  // Without a destination, the stored line itself.
  EXPECT_EQ(lines.ItemAt(0), lines.LineInRange(nullptr, 0, 3));
}

// Index 1 is past the single line. With a buffer, it is emptied and returned; without one, null
// comes back. Each call writes one error line with the index and a CR LF.
TEST(TextCollectionTest, LineInRangePastTheEndReportsAndEmptiesTheBuffer) {
  Lines16 lines;
  lines.AddLine("a");
  char buffer[8] = "junk";
  EXPECT_EQ(buffer, lines.LineInRange(buffer, 1, 7));
  EXPECT_STREQ("", buffer);
  EXPECT_EQ(nullptr, lines.LineInRange(nullptr, 5, 7));
  EXPECT_EQ(
      "Option Collection Error: Index out of range info:1\r\n"
      "Option Collection Error: Index out of range info:5\r\n",
      lines.report());
}

// HeaderAt numbers slots from 1 in the order added, while negative indices count back from the
// newest: -1 is B in slot 2, and -2 is A in slot 1.
TEST(TextCollectionTest, NegativeIndicesReachTheHeadersNewestFirst) {
  Lines16 lines;
  lines.AddLine("line");
  char given[] = "A";
  lines.AddHeader(given);
  lines.AddHeader("B");
  EXPECT_EQ(2, lines.HeaderCount());
  char buffer[8];
  EXPECT_STREQ("B", lines.LineInRange(buffer, -1, 7));
  EXPECT_STREQ("A", lines.LineInRange(buffer, -2, 7));
  // The stored copy, not the caller's text.
  const char* stored = lines.HeaderAt(nullptr, 1, 7);
  EXPECT_NE(given, stored);
  EXPECT_STREQ("A", stored);
  EXPECT_EQ(stored, lines.LineInRange(nullptr, -2, 7));
  // Slots above HeaderCount read as empty.
  std::strcpy(buffer, "junk");
  EXPECT_STREQ("", lines.HeaderAt(buffer, 4, 7));
  EXPECT_EQ(nullptr, lines.HeaderAt(nullptr, 3, 7));
  EXPECT_EQ("", lines.report());
}

// Header text is cut by the same maximum rule as lines.
TEST(TextCollectionTest, HeaderAtCopiesAtMostMaximumCharacters) {
  Lines16 lines;
  lines.AddHeader("header");
  char buffer[8];
  EXPECT_STREQ("hea", lines.HeaderAt(buffer, 1, 3));
  EXPECT_STREQ("he", lines.LineInRange(buffer, -1, 2));
}

// There are only five slots, so the sixth AddHeader is dropped: the newest kept, at -1, is 5, and
// -5 is the first.
TEST(TextCollectionTest, SixthHeaderIsDropped) {
  Lines16 lines;
  for (const char* text : {"1", "2", "3", "4", "5", "6"}) lines.AddHeader(text);
  EXPECT_EQ(5, lines.HeaderCount());
  char buffer[8];
  for (int number = 1; number <= 5; ++number) {
    EXPECT_STREQ(std::to_string(number).c_str(),
                 lines.HeaderAt(buffer, number, 7))
        << number;
  }
  EXPECT_STREQ("5", lines.LineInRange(buffer, -1, 7));
  EXPECT_STREQ("1", lines.LineInRange(buffer, -5, 7));
  EXPECT_EQ("", lines.report());
}

// An empty header still counts and takes slot 1 as null, so the next one goes to slot 2.
TEST(TextCollectionTest, EmptyHeaderTakesASlotHoldingNull) {
  Lines16 lines;
  lines.AddHeader("");
  EXPECT_EQ(1, lines.HeaderCount());
  EXPECT_EQ(nullptr, lines.HeaderAt(nullptr, 1, 7));
  lines.AddHeader("second");
  EXPECT_STREQ("second", lines.HeaderAt(nullptr, 2, 7));
}

// Clearing an empty set does nothing. After a clear, the old slots read null and the next header
// takes slot 1 again.
TEST(TextCollectionTest, ClearHeadersStartsAgainAtSlotOne) {
  Lines16 lines;
  lines.ClearHeaders();
  EXPECT_EQ(0, lines.HeaderCount());
  lines.AddHeader("old1");
  lines.AddHeader("old2");
  lines.ClearHeaders();
  EXPECT_EQ(0, lines.HeaderCount());
  EXPECT_EQ(nullptr, lines.HeaderAt(nullptr, 1, 7));
  EXPECT_EQ(nullptr, lines.HeaderAt(nullptr, 2, 7));
  lines.AddHeader("new");
  EXPECT_EQ(1, lines.HeaderCount());
  EXPECT_STREQ("new", lines.HeaderAt(nullptr, 1, 7));
  EXPECT_EQ(nullptr, lines.HeaderAt(nullptr, 2, 7));
}

// With no name, GetName returns the buffer emptied. SetName stores a copy and replaces a shorter
// name with a longer one. An empty or null name clears it back to null.
TEST(TextCollectionTest, NameIsACopyAndEmptyNameIsNull) {
  Lines16 lines;
  char buffer[16] = "junk";
  EXPECT_EQ(buffer, lines.GetName(buffer));
  EXPECT_STREQ("", buffer);

  char given[] = "x";
  lines.SetName(given);
  given[0] = 'y';
  EXPECT_STREQ("x", lines.GetName(nullptr));
  EXPECT_NE(given, lines.GetName(nullptr));
  EXPECT_STREQ("x", lines.GetName(buffer));

  lines.SetName("longer name");
  EXPECT_STREQ("longer name", lines.GetName(buffer));
  lines.SetName("");
  EXPECT_EQ(nullptr, lines.GetName(nullptr));
  lines.SetName("again");
  lines.SetName(nullptr);
  EXPECT_EQ(nullptr, lines.GetName(nullptr));
}

// Every line access goes through the overridable ItemAt: a collection that
// shows a different line 0 is searched and copied by what it shows.
class ShadowedFirstLine : public Lines16 {
 public:
  Item ItemAt(int index) override {
    if (index == 0) return shadow_;
    return TextCollection::ItemAt(index);
  }

 private:
  // Six characters and the terminator fill the seven bytes.
  char shadow_[7] = "shadow";
};

// Locate and LineInRange see 'shadow' at 0, never the stored 'real', whether copying into a buffer
// or returning the pointer.
TEST(TextCollectionTest, LineAccessGoesThroughTheOverridableItemAt) {
  ShadowedFirstLine lines;
  lines.AddLine("real");
  lines.AddLine("second");
  int index = -7;
  char key[] = "shadow";
  EXPECT_TRUE(lines.Locate(key, index));
  EXPECT_EQ(0, index);
  char buffer[16];
  EXPECT_STREQ("shadow", lines.LineInRange(buffer, 0, 15));
  EXPECT_STREQ("shadow", lines.LineInRange(nullptr, 0, 15));
  EXPECT_STREQ("second", lines.LineInRange(buffer, 1, 15));
}

TEST(TextCollectionTest, WriteItemWritesALengthAndTheCharacters) {
  struct Case {
    const char* line;
    std::string bytes;
  };
  // 300 characters need both length bytes: 300 is 0x012C, written low byte first as 0x2C, 0x01. A
  // null line writes a zero length and no characters.
  const std::string long_line(300, 'L');
  const Case cases[] = {
      {"abc", "\x03\x00"s + "abc"},
      {nullptr, "\x00\x00"s},
      {long_line.c_str(), "\x2C\x01"s + long_line},
  };
  Lines16 lines;
  for (const Case& c : cases) {
    std::ostringstream out;
    lines.WriteItem(out, const_cast<char*>(c.line));
    EXPECT_EQ(c.bytes, out.str()) << Text(c.line);
    // And back.
    std::istringstream in(out.str());
    char* read = static_cast<char*>(lines.ReadItem(in));
    EXPECT_EQ(Text(c.line), Text(read)) << Text(c.line);
    CStringDispose(read);
  }
}

TEST(TextCollectionTest, ReadItemReadsBothLengthForms) {
  struct Case {
    const char* name;
    bool short_strings;
    std::string bytes;
    const char* expected;  // null: no line
  };
  // By default the length takes two bytes, low byte first, and exactly that many characters are
  // read, so a length of 1 over 'hi' gives 'h'. A zero length, a stream shorter than the length,
  // or a length cut to one byte gives null. With SetShortStringItems(true) the length is a single
  // byte.
  const Case cases[] = {
      {"16-bit length", false, "\x02\x00"s + "hi", "hi"},
      {"16-bit length, more follows", false, "\x01\x00"s + "hi", "h"},
      {"16-bit zero length", false, "\x00\x00"s, nullptr},
      {"short stream", false, "\x05\x00"s + "hi", nullptr},
      {"no length", false, "\x05"s, nullptr},
      {"8-bit length", true, "\x02hi"s, "hi"},
      {"8-bit zero length", true, "\x00"s, nullptr},
  };
  for (const Case& c : cases) {
    Lines16 lines;
    lines.SetShortStringItems(c.short_strings);
    std::istringstream in(c.bytes);
    char* read = static_cast<char*>(lines.ReadItem(in));
    EXPECT_EQ(Text(c.expected), Text(read)) << c.name;
    CStringDispose(read);
  }
}

// An object item that counts its destruction.
class CountedObject : public CollectionObject {
 public:
  // Adds one to the caller's counter when destroyed, so tests can see how many objects have died.
  explicit CountedObject(int* destroyed) : destroyed_(destroyed) {}
  ~CountedObject() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

TEST(TextCollectionTest, ObjectItemsAreDestroyedOnce) {
  // With string items turned off, items are objects. DisposeItem(nullptr) destroys nothing, and
  // RemoveAt takes the object out without destroying it. At the end the collection destroys the
  // one object it still holds and skips the null item, making two in all.
  int destroyed = 0;
  {
    Lines16 lines;
    lines.SetStringItems(false);
    auto* removed = new CountedObject(&destroyed);
    lines.InsertAt(0, removed);
    lines.InsertAt(1, nullptr);
    lines.InsertAt(2, new CountedObject(&destroyed));
    lines.DisposeItem(nullptr);
    lines.RemoveAt(0);
    EXPECT_EQ(0, destroyed);
    delete removed;  // taken out, so the caller's again
    EXPECT_EQ(1, destroyed);
  }
  EXPECT_EQ(2, destroyed);
}

}  // namespace
}  // namespace fbrenew
