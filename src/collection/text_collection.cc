/*
 * Implements the line store: items are C strings, or CollectionObject pointers when string items
 * are off, kept in the order added unless sorted_ hands adding and lookup to SortedCollection.
 * Header strings sit in slots 1..5 and are read through negative LineInRange indices. The
 * owned-line calls pass lines in and out as OwnedLine, so a line the table did not take is
 * released by its holder, and each successful edit calls NoteChanged so that a subclass can mark
 * its lines as changed.
 */
#include "collection/text_collection.h"

#include <istream>
#include <ostream>
#include <vector>

#include "strutil/cstring.h"
#include "strutil/string_helpers.h"

namespace fbrenew {

TextCollection::TextCollection(int capacity, int grow_by)
    : SortedCollection(capacity, grow_by) {
  SetAllowDuplicates(true);
}

TextCollection::~TextCollection() {
  ClearHeaders();
  CStringDispose(name_);
  // Release the lines here, while DisposeItem is still this class's.
  DisposeAll();
}

void TextCollection::ReportError(int code, int info) {
  WriteReport("Option Collection ", code, info);
}

void TextCollection::DisposeItem(Item item) {
  if (item == nullptr) return;
  if (string_items_) {
    CStringDispose(static_cast<char*>(item));
  } else {
    // Object items are deleted through CollectionObject's virtual destructor, so a derived item's
    // own destructor runs.
    delete static_cast<CollectionObject*>(item);
  }
}

Item TextCollection::ReadItem(std::istream& stream) {
  if (!string_items_) return nullptr;
  std::size_t length = 0;
  // Two bytes are zeroed so that the short form leaves the high byte at zero.
  unsigned char bytes[2] = {0, 0};
  if (short_string_items_) {
    if (!stream.read(reinterpret_cast<char*>(bytes), 1)) return nullptr;
    length = bytes[0];
  } else {
    if (!stream.read(reinterpret_cast<char*>(bytes), 2)) return nullptr;
    // Little-endian: bytes 0x05 0x01 give 5 + 1 * 256 = 261 characters.
    length = static_cast<std::size_t>(bytes[0] | (bytes[1] << 8));
  }
  // A zero length reads back as null, the same null that WriteItem writes as length 0.
  if (length == 0) return nullptr;
  // One byte more than the length, all zero, so the text is NUL-terminated before it is
  // duplicated.
  std::vector<char> text(length + 1, 0);
  if (!stream.read(text.data(), static_cast<std::streamsize>(length))) {
    return nullptr;
  }
  return CStringDuplicate(text.data());
}

void TextCollection::AddItem(Item item) {
  if (sorted_) {
    SortedCollection::AddItem(item);
  } else {
    InsertAt(ItemCount(), item);
  }
}

void TextCollection::WriteItem(std::ostream& stream, Item item) {
  if (!string_items_) return;
  const char* text = static_cast<const char*>(item);
  std::size_t length = CStringLength(text);
  char bytes[2] = {static_cast<char>(length & 0xFF),
                   static_cast<char>((length >> 8) & 0xFF)};
  stream.write(bytes, 2);
  // The two length bytes are written even when short_string_items_ is set.
  if (length != 0) stream.write(text, static_cast<std::streamsize>(length));
}

int TextCollection::CompareKeys(Item first_key, Item second_key) {
  return CStringCompare(static_cast<const char*>(first_key),
                        static_cast<const char*>(second_key));
}

bool TextCollection::Locate(Item key, int& index) {
  if (sorted_) return SortedCollection::Locate(key, index);
  index = 0;
  // Stops at the first equal line, so among duplicates the earliest index is found; with no match
  // index ends at ItemCount and the result is false.
  while (index < ItemCount() && CompareKeys(KeyFor(ItemAt(index)), key) != 0) {
    ++index;
  }
  return index != ItemCount();
}

void TextCollection::SetName(const char* text) { ReplaceCString(name_, text); }

const char* TextCollection::GetName(char* destination) {
  if (destination == nullptr) return name_;
  return CStringCopy(destination, name_);
}

int TextCollection::CountInRange() { return ItemCount(); }

void TextCollection::AddLine(const char* text) {
  char* line = CStringDuplicate(text);
  int count = ItemCount();
  AddItem(line);
  // A line the collection did not take (it is full) is released here, so
  // that it is not lost to the heap.
  if (ItemCount() == count) CStringDispose(line);
}

const char* TextCollection::LineInRange(char* destination, int index,
                                        std::size_t maximum) {
  if (index < 0) {
    // Index -1 maps to header_count_, the newest header. With 3 headers, -3 gives slot 1 and -4
    // gives slot 0, which HeaderAt reads as empty.
    return HeaderAt(destination, header_count_ + index + 1, maximum);
  }
  if (destination == nullptr) return static_cast<const char*>(ItemAt(index));
  return CStringCopyMax(destination, static_cast<const char*>(ItemAt(index)),
                        maximum);
}

void TextCollection::AddHeader(const char* text) {
  // Slot 0 stays unused: headers fill slots 1..5, so a sixth call returns without a change.
  if (header_count_ == kMaxHeaders) return;
  ++header_count_;
  headers_[header_count_] = CStringDuplicate(text);
}

void TextCollection::ClearHeaders() {
  for (int number = 1; number <= header_count_; ++number) {
    CStringDispose(headers_[number]);
    headers_[number] = nullptr;
  }
  header_count_ = 0;
}

const char* TextCollection::HeaderAt(char* destination, int number,
                                     std::size_t maximum) {
  // Numbers outside 1..5 address no slot and read as the empty string.
  const char* header =
      (number >= 1 && number <= kMaxHeaders) ? headers_[number] : nullptr;
  if (destination == nullptr) return header;
  return CStringCopyMax(destination, header, maximum);
}

Item TextCollection::ItemAt(int index) { return Collection::ItemAt(index); }

void LineReleaser::operator()(char* line) const { owner->DisposeItem(line); }

std::uint64_t TextCollection::PrefixOf(Item item) const {
  return FoldedPrefix(static_cast<const char*>(item), 8);
}

OwnedLine TextCollection::NewLine(const char* text) {
  return OwnedLine(CStringDuplicate(text), LineReleaser{this});
}

bool TextCollection::InsertLine(int index, OwnedLine line) {
  int count = ItemCount();
  InsertAt(index, line.get());
  // An unchanged count means InsertAt refused the line; `line` still owns it and releases it on
  // return.
  if (ItemCount() == count) return false;
  // Ownership passes to the table only after the insert succeeded.
  line.release();
  NoteChanged();
  return true;
}

OwnedLine TextCollection::TakeLine(int index) {
  OwnedLine line(static_cast<char*>(ItemAt(index)), LineReleaser{this});
  if (index < 0 || index >= ItemCount()) return line;
  // RemoveAt takes only the pointer out of the table; the returned OwnedLine now owns the line.
  RemoveAt(index);
  NoteChanged();
  return line;
}

void TextCollection::DropLines(int index, int count) {
  // A bad range is passed to RemoveRange for its report only: nothing is released and no change is
  // noted. With 4 lines, index 3 and count 2 fail, since 3 > 4 - 2.
  if (index < 0 || count <= 0 || index > ItemCount() - count) {
    RemoveRange(index, count);  // reports
    return;
  }
  // Each line is released through DisposeItem, so an override such as OptionCollection's decides
  // how loaded lines go.
  for (int i = index; i < index + count; ++i) DisposeItem(ItemAt(i));
  RemoveRange(index, count);
  NoteChanged();
}

OwnedLine TextCollection::ReplaceLine(int index, OwnedLine line) {
  OwnedLine old(static_cast<char*>(ItemAt(index)), LineReleaser{this});
  if (index < 0 || index >= ItemCount()) return OwnedLine(nullptr, LineReleaser{this});
  // The new line goes into the table while the old pointer returns to the caller, who releases it
  // when dropping it.
  PutAt(index, line.release());
  NoteChanged();
  return old;
}

}  // namespace fbrenew
