/*
 * Keeps untyped item pointers in a gap buffer: items before gap_ sit at their own position and the
 * rest sit after GapLength free slots, so every access maps a position through Slot. InsertAt,
 * RemoveRange and SetCapacity first move the gap with MoveGap, so a run of edits near one place
 * moves few pointers. While the name index is on, orders_ runs beside the item table and is moved
 * and copied with it. OrderNewItem numbers each insertion, and RenumberOrders rebuilds the hash
 * chains. SortedCollection adds a binary search by key on top of InsertAt.
 */
#include "collection/collection.h"

#include <cstring>

#include "strutil/heap.h"

namespace fbrenew {

Collection::Collection(int capacity, int grow_by)
    : grow_by_(grow_by), report_out_(&no_reports_) {
  // With capacity_ still 0, a requested 0 returns at once and leaves item_table_ null.
  SetCapacity(capacity);
}

Collection::~Collection() {
  // Virtual calls here reach Collection's own DisposeItem: derived classes
  // that own their items empty the collection in their own destructors.
  DisposeAll();
  // DisposeAll left no items, so this frees the table and, when the index was on, orders_ too.
  SetCapacity(0);
  HeapRelease(orders_);
}

std::uint64_t Collection::PrefixOf(Item) const { return 0; }

void Collection::KeepNameIndex() {
  // A second call keeps the index already built.
  if (orders_ != nullptr) return;
  // One order number per reserved slot, so Slot() serves orders_ and item_table_ alike.
  orders_ = static_cast<std::uint64_t*>(HeapAllocate(
      sizeof(std::uint64_t) * static_cast<std::size_t>(reserved_ > 0 ? reserved_ : 1),
      HeapSite::kItemTable));
  RenumberOrders();
}

void Collection::RenumberOrders() {
  // Smallest power of two from 64 that is at least twice the item count, keeping the hash table at
  // most half full, with SlotOf taking its top bits. E.g. 100 items: 64, 128, 256, so shift 56.
  std::size_t size = 64;
  int shift = 64 - 6;
  while (size < 2 * static_cast<std::size_t>(item_count_)) {
    size *= 2;
    --shift;
  }
  index_shift_ = shift;
  index_slots_.assign(size, -1);
  index_keys_.resize(static_cast<std::size_t>(item_count_));
  index_next_.resize(static_cast<std::size_t>(item_count_));
  // Every item now has a first order number, so the later additions are dropped.
  added_.clear();
  const std::size_t mask = size - 1;
  for (int i = 0; i < item_count_; ++i) {
    orders_[Slot(i)] = FirstOrder(i);
    index_keys_[static_cast<std::size_t>(i)] = PrefixOf(item_table_[Slot(i)]);
  }
  // From the last item up, so that each key's chain runs from its first.
  for (int i = item_count_ - 1; i >= 0; --i) {
    std::uint64_t key = index_keys_[static_cast<std::size_t>(i)];
    std::size_t slot = SlotOf(key);
    // Linear probing stops at a free slot or at the slot already heading this key's chain.
    while (index_slots_[slot] >= 0 &&
           index_keys_[static_cast<std::size_t>(index_slots_[slot])] != key) {
      slot = (slot + 1) & mask;
    }
    // Pushes onto the chain head. Walking down from the last item leaves the lowest position at
    // the head.
    index_next_[static_cast<std::size_t>(i)] = index_slots_[slot];
    index_slots_[slot] = i;
  }
}

void Collection::OrderNewItem(int index) {
  std::uint64_t low = index > 0 ? orders_[Slot(index - 1)] : 0;
  // At the end the upper bound is low plus 2<<32, so an appended item gets low + (1<<32).
  std::uint64_t high = index + 1 < item_count_
                           ? orders_[Slot(index + 1)]
                           : low + (std::uint64_t{2} << kOrderShift);
  // A difference under 2 makes the midpoint equal low, breaking the strict growth
  // PositionOfOrder's search needs.
  if (high - low < 2) {
    // No number left between the neighbours: all are numbered anew.
    RenumberOrders();
    return;
  }
  const int slot = Slot(index);
  orders_[slot] = low + (high - low) / 2;
  added_.emplace(PrefixOf(item_table_[slot]), orders_[slot]);
}

void Collection::MoveGap(int index) {
  const int gap = GapLength();
  if (index == gap_ || gap == 0) {
    gap_ = index;
    return;
  }
  // The items between the gap and `index` cross it.
  int from;
  int to;
  int count;
  // Gap moving left: the items from index to gap_-1 shift up by the gap length. E.g. gap_ 5, gap
  // 3, index 2: slots 2..4 go to 5..7.
  if (index < gap_) {
    from = index;
    to = index + gap;
    count = gap_ - index;
  } else {
    // Gap moving right: the items just after the gap, up to position index-1, shift down into its
    // start.
    from = gap_ + gap;
    to = gap_;
    count = index - gap_;
  }
  const std::size_t items = static_cast<std::size_t>(count);
  // memmove, because source and destination overlap when count exceeds the gap length.
  std::memmove(item_table_ + to, item_table_ + from, sizeof(Item) * items);
  if (orders_ != nullptr) {
    std::memmove(orders_ + to, orders_ + from, sizeof(std::uint64_t) * items);
  }
  gap_ = index;
}

void Collection::WriteReport(const char* prefix, int code, int info) {
  // Either sign of the overflow code selects that text; any other code reads as an index error.
  const char* message = (code == kOverflowError || code == -kOverflowError)
                            ? "Collection Overflow"
                            : "Index out of range";
  *report_out_ << prefix << "Error: " << message << " info:" << info << "\r\n";
  report_out_->Flush();
}

void Collection::SetReportStream(std::ostream* stream) {
  report_stream_.reset(new StreamTextOut(*stream));
  report_out_ = report_stream_.get();
}

void Collection::ReportError(int code, int info) {
  WriteReport("Collection ", code, info);
}

void Collection::DisposeItem(Item) {}

Item Collection::ReadItem(std::istream&) { return nullptr; }

int Collection::PositionOf(Item item) {
  // Compares pointers, so only this very item matches, not an equal one.
  return FirstMatchIndex([item](Item other) { return other == item; });
}

void Collection::AddItem(Item item) { InsertAt(item_count_, item); }

void Collection::WriteItem(std::ostream&, Item) {}

void Collection::SetCapacity(int count) {
  // Clamped between the items held and kMaxItemCount, so shrinking never drops items.
  if (count < item_count_) count = item_count_;
  if (count > kMaxItemCount) count = kMaxItemCount;
  if (count == capacity_) return;
  // Growth within the reserve only raises the visible capacity; nothing is copied.
  if (count > capacity_ && count <= reserved_) {
    capacity_ = count;
    return;
  }
  // The items copied as they stand, one after the other: the gap at the
  // end, where the new table's free slots are.
  MoveGap(item_count_);
  int reserve = count;
  // Growth reserves at least twice the old capacity. E.g. capacity 100, grow_by 10: 110 requested,
  // 200 reserved.
  if (count > capacity_ && capacity_ > 0) {
    int ahead = capacity_ < kMaxItemCount / 2 ? capacity_ * 2 : kMaxItemCount;
    if (ahead > reserve) reserve = ahead;
  }
  Item* table = nullptr;
  std::uint64_t* orders = nullptr;
  if (reserve > 0) {
    std::size_t bytes = sizeof(Item) * static_cast<std::size_t>(reserve);
    table = static_cast<Item*>(HeapAllocate(bytes, HeapSite::kItemTable));
    // A table this large is the table of a long list about to be filled:
    // its pages are mapped at once rather than one fault at a time.
    if (bytes >= 64 * 1024) HeapPrefault(table, bytes);
    // Allocated only while the index is on. If this allocation throws, the new item table is
    // released and the collection is unchanged.
    if (orders_ != nullptr) {
      try {
        orders = static_cast<std::uint64_t*>(
            HeapAllocate(sizeof(std::uint64_t) * static_cast<std::size_t>(reserve),
                         HeapSite::kItemTable));
      } catch (...) {
        HeapRelease(table);
        throw;
      }
    }
    // The gap is at the end, so the items fill the first item_count_ slots and one copy keeps them
    // in order.
    if (item_count_ != 0 && item_table_ != nullptr) {
      std::memcpy(table, item_table_,
                  sizeof(Item) * static_cast<std::size_t>(item_count_));
      if (orders != nullptr) {
        std::memcpy(orders, orders_,
                    sizeof(std::uint64_t) * static_cast<std::size_t>(item_count_));
      }
    }
  }
  HeapRelease(item_table_);
  item_table_ = table;
  if (orders_ != nullptr) {
    HeapRelease(orders_);
    orders_ = orders;
  }
  capacity_ = count;
  reserved_ = reserve;
}

Item Collection::ItemAt(int index) {
  if (index < 0 || index >= item_count_) {
    ReportError(kIndexError, index);
    return nullptr;
  }
  return item_table_[Slot(index)];
}

void Collection::InsertAt(int index, Item item) {
  if (index < 0 || index > item_count_) {
    ReportError(kIndexError, index);
    return;
  }
  // A full table grows by grow_by_; if that gains nothing (at kMaxItemCount, or grow_by_ 0), it is
  // an overflow.
  if (item_count_ == capacity_) {
    SetCapacity(item_count_ + grow_by_);
    if (capacity_ == item_count_) {
      ReportError(kOverflowError, item_count_);
      return;
    }
  }
  // The new item takes the gap's first slot. Most insertions append
  // (every line of a load), where the gap already is.
  MoveGap(index);
  // The items from index on move up, so only those behind them stay untouched.
  NoteTouched(index, item_count_ - index);
  item_table_[index] = item;
  ++item_count_;
  // The gap now starts just after the new item, ready for the next insertion there.
  gap_ = index + 1;
  if (orders_ != nullptr) OrderNewItem(index);
}

void Collection::RemoveAt(int index) {
  if (index < 0 || index >= item_count_) {
    ReportError(kIndexError, index);
    return;
  }
  RemoveRange(index, 1);
}

void Collection::RemoveRange(int index, int count) {
  // Comparing index with item_count_ - count rejects a range past the end without computing index
  // + count.
  if (index < 0 || count < 0 || index > item_count_ - count) {
    // The info is the index when that is out of range; otherwise it is the item count, for a range
    // running past the end.
    ReportError(kIndexError, index < 0 || index >= item_count_ ? index
                                                               : item_count_);
    return;
  }
  NoteTouched(index, item_count_ - index - count);
  // The items taken out stand just before the gap, which then takes them.
  MoveGap(index + count);
  item_count_ -= count;
  // The removed slots join the gap; their pointers are not released.
  gap_ = index;
}

void Collection::PutAt(int index, Item item) {
  if (index < 0 || index >= item_count_) {
    ReportError(kIndexError, index);
    return;
  }
  NoteTouched(index, item_count_ - index - 1);
  const int slot = Slot(index);
  item_table_[slot] = item;
  // The item keeps the place's order number, under its own key.
  if (orders_ != nullptr) added_.emplace(PrefixOf(item), orders_[slot]);
}

void Collection::DisposeAll() {
  int count = item_count_;
  // The virtual DisposeItem lets a derived class release each item.
  for (int i = 0; i < count; ++i) DisposeItem(ItemAt(i));
  item_count_ = 0;
  gap_ = 0;
  // Rebuilds the index at its smallest size and clears added_.
  if (orders_ != nullptr) RenumberOrders();
  // Marks no item as untouched at either end.
  NoteTouched(0, 0);
}

SortedCollection::SortedCollection(int capacity, int grow_by)
    : Collection(capacity, grow_by) {}

Item SortedCollection::KeyFor(Item item) { return item; }

bool SortedCollection::Locate(Item key, int& index) {
  bool found = false;
  int low = 0;
  int high = ItemCount() - 1;
  while (low <= high) {
    // Halving the sum as unsigned keeps mid right even if low + high overflows int.
    int mid = static_cast<int>(static_cast<unsigned>(low + high) / 2);
    int c = CompareKeys(KeyFor(RawItem(mid)), key);
    if (c < 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
      if (c == 0) {
        found = true;
        // Without duplicates this ends the loop at the equal key; with them the search goes on
        // left to the first equal key.
        if (!allow_duplicates_) low = mid;
      }
    }
  }
  index = low;
  return found;
}

void SortedCollection::AddItem(Item item) {
  int index;
  // Without duplicates, an item with an equal key is not stored, and not released either.
  if (!Locate(KeyFor(item), index) || allow_duplicates_) InsertAt(index, item);
}

int SortedCollection::PositionOf(Item item) {
  int i;
  if (!Locate(KeyFor(item), i)) return -1;
  if (allow_duplicates_) {
    while (i < ItemCount() && RawItem(i) != item) ++i;
  }
  return i < ItemCount() ? i : -1;
}

}  // namespace fbrenew
