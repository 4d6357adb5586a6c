// Collection and SortedCollection: a growable table of untyped item
// pointers with index-tested access, and its key-ordered variant.
//
// The collection owns its items: only DisposeItem releases one (DisposeAll
// and the destructor go through it); RemoveAt and PutAt release nothing. A
// bad index or a full table is reported through ReportError and the failing
// operation does nothing; the program goes on.
#ifndef FBRENEW_COLLECTION_COLLECTION_H_
#define FBRENEW_COLLECTION_COLLECTION_H_

#include <algorithm>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <unordered_map>
#include <vector>

#include "strutil/text_out.h"

namespace fbrenew {

using Item = void*;

// The largest table a collection holds: 16,380 pointers.
constexpr int kMaxItemCount = 16380;

// Error codes passed to ReportError; the info is the index or the count.
constexpr int kIndexError = -1;
constexpr int kOverflowError = -2;

class Collection {
 public:
  // Allocates a table of `capacity` slots; it grows by `grow_by` slots when
  // an insertion finds it full, up to kMaxItemCount.
  Collection(int capacity, int grow_by);
  Collection(const Collection&) = delete;
  Collection& operator=(const Collection&) = delete;

  // The overridable operations, in the order of the class's table.
  virtual ~Collection();
  // Writes one report line to the report stream. REQUIRES: code is -1 or -2.
  virtual void ReportError(int code, int info);
  // Releases one item. The base collection holds no owned items.
  virtual void DisposeItem(Item item);
  // Reads one item from `stream`; the base has no item format and gives null.
  virtual Item ReadItem(std::istream& stream);
  // Index of this very item, or -1.
  virtual int PositionOf(Item item);
  // Stores `item` where the collection keeps it (the base: at the end).
  virtual void AddItem(Item item);
  // Writes one item to `stream`; the base writes nothing.
  virtual void WriteItem(std::ostream& stream, Item item);
  // Resizes the table to `count` slots, kept within ItemCount..16380. A
  // growing table reserves room ahead (up to twice its slots), so that
  // growing by GrowBy slots at a time copies the pointers only a few times:
  // loading a long list stays linear. Capacity still counts the slots in use.
  virtual void SetCapacity(int count);

  // The item at `index`; null and a report for an index outside the items.
  Item ItemAt(int index);
  // Stores `item` at `index` (0..ItemCount), moving the rest up. On a bad
  // index or a full table, reports and stores nothing (the caller keeps it).
  void InsertAt(int index, Item item);
  // Takes the item at `index` out without releasing it.
  void RemoveAt(int index);
  // Overwrites the slot at `index`; the item that was there is not released.
  void PutAt(int index, Item item);
  // Releases every item through DisposeItem and empties the collection; the
  // table stays.
  void DisposeAll();

  // The first item, in position order, for which `test(item)` is true; null
  // when none is (or when the match is itself null). `test` must not change
  // the collection.
  template <typename Test>
  Item FirstMatch(Test test) const {
    int index = FirstMatchIndex(test);
    return index >= 0 ? item_table_[Slot(index)] : nullptr;
  }

  // The index of the first item, in position order, for which `test(item)`
  // is true; -1 when none is. One pass, no reports.
  template <typename Test>
  int FirstMatchIndex(Test test) const {
    // The items before the gap, then those after it.
    for (int i = 0; i < gap_; ++i) {
      if (test(item_table_[i])) return i;
    }
    const int gap = GapLength();
    for (int i = gap_; i < item_count_; ++i) {
      if (test(item_table_[i + gap])) return i;
    }
    return -1;
  }

  // From now on keeps an index of the items by the 8-byte key PrefixOf
  // gives them, so that FirstIndexedMatch finds an item without passing
  // over the others: for a collection searched many times, as a list is by
  // the many edits of one run. Each item gets an order number that grows
  // with its position (kept beside it, moved with it), which leads back to
  // its current position by a binary search. The items indexed at the start
  // are chained by key in their order (insertions and removals never change
  // the order of the items that stay); items put in later are added to the
  // index apart; those taken out or overwritten are passed over when found
  // stale.
  void KeepNameIndex();
  bool HasNameIndex() const { return orders_ != nullptr; }

  // The index of the first item whose PrefixOf key is `prefix` and for
  // which `test(item)` is true; -1 when none is. REQUIRES: HasNameIndex().
  template <typename Test>
  int FirstIndexedMatch(std::uint64_t prefix, Test test) const {
    int best = -1;
    auto consider = [&](std::uint64_t order) {
      int position = PositionOfOrder(order);
      if (position >= 0 && (best < 0 || position < best) &&
          test(item_table_[Slot(position)])) {
        best = position;
      }
    };
    // The first of the first items that is still there and passes.
    const std::size_t mask = index_slots_.size() - 1;
    for (std::size_t i = SlotOf(prefix); index_slots_[i] >= 0; i = (i + 1) & mask) {
      int first = index_slots_[i];
      if (index_keys_[static_cast<std::size_t>(first)] != prefix) continue;
      for (int k = first; k >= 0 && best < 0;
           k = index_next_[static_cast<std::size_t>(k)]) {
        consider(FirstOrder(k));
      }
      break;
    }
    auto added = added_.equal_range(prefix);
    for (auto it = added.first; it != added.second; ++it) consider(it->second);
    return best;
  }

  // Appends `item` as InsertAt(ItemCount(), item) does (a full table is
  // reported); true when it was taken. The common case, room in the table,
  // costs a store.
  bool AppendItem(Item item) {
    if (item_count_ < capacity_ && gap_ == item_count_ && orders_ == nullptr) {
      item_table_[item_count_++] = item;
      gap_ = item_count_;
      untouched_tail_ = 0;
      return true;
    }
    int count = item_count_;
    InsertAt(count, item);
    return item_count_ != count;
  }

  // Takes `count` items from `index` on out at once, without releasing
  // them. A range not wholly within the
  // items is reported and nothing is taken.
  void RemoveRange(int index, int count);

  int ItemCount() const { return item_count_; }
  int Capacity() const { return capacity_; }
  int GrowBy() const { return grow_by_; }

  // Untouched items: MarkUntouched remembers the items as they are; from
  // then on the first UntouchedHead() items and the last UntouchedTail()
  // items are still the items that stood there, in the same order, however
  // the items between were inserted, removed or put. Both are ItemCount()
  // while nothing has changed.
  void MarkUntouched() { untouched_head_ = untouched_tail_ = item_count_; }
  int UntouchedHead() const { return untouched_head_; }
  int UntouchedTail() const { return untouched_tail_; }
  // The items between the untouched ones: `*first` .. `*end` - 1, empty
  // while nothing has changed.
  void TouchedRange(int* first, int* end) const {
    *first = untouched_head_;
    *end = item_count_ - untouched_tail_ > untouched_head_
               ? item_count_ - untouched_tail_
               : untouched_head_;
  }

  // Where reports go (the program's standard output); until told, nowhere.
  void SetReportOut(TextOut* out) { report_out_ = out; }
  // The same to a C++ stream (tests read what is reported).
  void SetReportStream(std::ostream* stream);

 protected:
  // The key the name index keeps `item` under; 0 here.
  virtual std::uint64_t PrefixOf(Item item) const;

  // Writes "<prefix>Error: <message> info:<info>" and CR LF.
  void WriteReport(const char* prefix, int code, int info);
  Item RawItem(int index) const { return item_table_[Slot(index)]; }

 private:
  // Order numbers start this far apart, so that many items can go in
  // between two neighbours before all are numbered anew.
  static constexpr int kOrderShift = 32;
  // The order number an item indexed at the start at `position` got.
  static std::uint64_t FirstOrder(int position) {
    return static_cast<std::uint64_t>(position + 1) << kOrderShift;
  }
  std::size_t SlotOf(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> index_shift_);
  }
  // The position of the item whose order number is `order`; -1 when it is
  // no longer there.
  int PositionOfOrder(std::uint64_t order) const {
    int low = 0;
    int high = item_count_;
    while (low < high) {
      const int mid = low + (high - low) / 2;
      if (orders_[Slot(mid)] < order) {
        low = mid + 1;
      } else {
        high = mid;
      }
    }
    return low < item_count_ && orders_[Slot(low)] == order ? low : -1;
  }
  // The free slots of the table lie between the items before position
  // `gap_` and the rest: an insertion or a removal moves only the items
  // between the gap and its own place, so that many edits walking down a
  // long list move each item about once, not once an edit. Loading
  // appends, with the gap at the end.
  int GapLength() const { return reserved_ - item_count_; }
  // Where the item at `index` is in the tables.
  int Slot(int index) const {
    return index < gap_ ? index : index + GapLength();
  }
  // Moves the gap to `index` (0..ItemCount).
  void MoveGap(int index);
  // Gives the item at `index` an order number between its neighbours' (all
  // of them new ones when there is no room) and indexes it.
  void OrderNewItem(int index);
  void RenumberOrders();
  // Items from `index` on change; `after` of the items behind them stay.
  void NoteTouched(int index, int after) {
    if (index < untouched_head_) untouched_head_ = index;
    if (after < untouched_tail_) untouched_tail_ = after;
  }

  Item* item_table_ = nullptr;
  std::uint64_t* orders_ = nullptr;    // beside item_table_, with the index
  // The index as made: each key's first item (by open addressing, at most
  // half full; -1: free), each item's key and the next item of its key
  // (-1: none), all by the items' positions then; and the order numbers of
  // the items put in since, by key.
  std::vector<int> index_slots_;
  std::vector<std::uint64_t> index_keys_;
  std::vector<int> index_next_;
  std::unordered_multimap<std::uint64_t, std::uint64_t> added_;
  int index_shift_ = 64;
  int item_count_ = 0;
  int gap_ = 0;  // the position the gap stands before
  int capacity_ = 0;
  int reserved_ = 0;  // slots allocated, at least capacity_
  int grow_by_ = 0;
  int untouched_head_ = 0;
  int untouched_tail_ = 0;
  NullTextOut no_reports_;
  TextOut* report_out_;
  std::unique_ptr<TextOut> report_stream_;  // the C++ stream reports go to
};

class SortedCollection : public Collection {
 public:
  SortedCollection(int capacity, int grow_by);

  int PositionOf(Item item) override;
  // Stores `item` at its key position, unless an equal key is there and
  // duplicates are not allowed (then nothing is stored).
  void AddItem(Item item) override;
  // Orders two keys: negative, zero or positive.
  virtual int CompareKeys(Item first_key, Item second_key) = 0;
  // The key of an item: the item itself.
  virtual Item KeyFor(Item item);
  // Binary search for `key`. `index` receives the position found or the
  // place to insert it; with duplicates allowed, the first equal key.
  virtual bool Locate(Item key, int& index);

  bool AllowDuplicates() const { return allow_duplicates_; }
  void SetAllowDuplicates(bool allow) { allow_duplicates_ = allow; }

 private:
  bool allow_duplicates_ = false;
};

}  // namespace fbrenew

#endif  // FBRENEW_COLLECTION_COLLECTION_H_
