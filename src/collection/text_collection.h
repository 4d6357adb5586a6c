// TextCollection: the program's collection of lines. Each item is an owned
// C string (an empty line is null); lines stay in the order they were added
// and equal lines are allowed. It adds a name, up to five header strings
// that negative line indices reach, and the "Option Collection Error" report.
#ifndef FBRENEW_COLLECTION_TEXT_COLLECTION_H_
#define FBRENEW_COLLECTION_TEXT_COLLECTION_H_

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>

#include "collection/collection.h"

namespace fbrenew {

constexpr int kMaxHeaders = 5;

// The base of items that are objects rather than C strings (StringItems
// false); such an item is released by deleting it.
class CollectionObject {
 public:
  virtual ~CollectionObject() = default;
};

class TextCollection;

// Releases a line through the collection that owns lines of its kind.
struct LineReleaser {
  TextCollection* owner;
  void operator()(char* line) const;
};

// A line on its way into or out of a collection: whoever holds it owns it,
// and it is released when dropped. Null is the empty line.
using OwnedLine = std::unique_ptr<char, LineReleaser>;

class TextCollection : public SortedCollection {
 public:
  TextCollection(int capacity, int grow_by);
  // Releases the header strings, the name, every line and the table.
  ~TextCollection() override;

  // "Option Collection Error: <message> info:<info>" and CR LF.
  void ReportError(int code, int info) override;
  // CStringDispose for a line (or deletes an object item); null is ignored.
  void DisposeItem(Item item) override;
  // A 16-bit little-endian length and that many characters (a 8-bit length
  // in the short-string form); length 0 gives null. Null also at a short
  // read. Object items have no stream form and read as null.
  Item ReadItem(std::istream& stream) override;
  void AddItem(Item item) override;
  // The 16-bit little-endian length (0 for null), then the characters.
  void WriteItem(std::ostream& stream, Item item) override;
  // CStringCompare: lines order by bytes; null equals the empty line.
  int CompareKeys(Item first_key, Item second_key) override;
  // Linear search for the first equal line while unsorted.
  bool Locate(Item key, int& index) override;

  // Replaces the name by a copy of `text` (null when empty).
  virtual void SetName(const char* text);
  // With a null destination, the stored name (not to be released); else a
  // copy in `destination`, which must hold the whole name.
  virtual const char* GetName(char* destination);
  // The number of lines in the selected range; see OptionCollection.
  virtual int CountInRange();
  // Appends a copy of `text` (null for an empty text).
  virtual void AddLine(const char* text);
  // Line `index` (a negative index reaches the header strings, -1 the newest):
  // the stored pointer for a null destination, else at most `maximum`
  // characters copied into `destination` (maximum + 1 bytes).
  virtual const char* LineInRange(char* destination, int index,
                                  std::size_t maximum);
  // Adds a header string; a sixth one is dropped.
  virtual void AddHeader(const char* text);
  virtual void ClearHeaders();
  // Header `number` (1..5, not tested): the stored pointer for a null
  // destination, else a copy of at most `maximum` characters.
  virtual const char* HeaderAt(char* destination, int number,
                               std::size_t maximum);
  // Collection::ItemAt, made overridable; every line access goes through it.
  virtual Item ItemAt(int index);

  // Lines that change hands. Each change made through these is noted
  // (NoteChanged), so an edit cannot forget to say that the lines changed.

  // A copy of `text` for this collection (null for an empty text).
  OwnedLine NewLine(const char* text);
  // Inserts `line` at `index` (0..ItemCount). Returns whether the
  // collection took it; a line it did not take (a full table, a bad index,
  // both reported) is released.
  bool InsertLine(int index, OwnedLine line);
  // Takes line `index` out and hands it to the caller.
  OwnedLine TakeLine(int index);
  // Takes `count` lines from `index` on out and releases them.
  void DropLines(int index, int count);
  // Puts `line` in place of line `index` and hands the old line over.
  OwnedLine ReplaceLine(int index, OwnedLine line);

  int HeaderCount() const { return header_count_; }

 protected:
  // Called after every change made through InsertLine, TakeLine and
  // ReplaceLine.
  virtual void NoteChanged() {}
  // A line's first eight bytes, 'a'..'z' as 'A'..'Z', in the order of the
  // bytes from the lowest on; zero after its end.
  std::uint64_t PrefixOf(Item item) const override;

 public:
  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted) { sorted_ = sorted; }
  void SetShortStringItems(bool on) { short_string_items_ = on; }
  void SetStringItems(bool on) { string_items_ = on; }

 private:
  char* name_ = nullptr;
  bool sorted_ = false;
  bool short_string_items_ = false;
  bool string_items_ = true;
  char* headers_[kMaxHeaders + 1] = {};  // slots 1..5 are used
  int header_count_ = 0;
};

// The line at `index` as text (null for an empty line).
inline char* LineAt(TextCollection& lines, int index) {
  return static_cast<char*>(lines.ItemAt(index));
}

}  // namespace fbrenew

#endif  // FBRENEW_COLLECTION_TEXT_COLLECTION_H_
