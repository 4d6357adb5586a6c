// Sections of an OptionCollection: '[Name]' and '[Name|Key]' header lines
// and the selection of the lines between them.
#include <cstring>

#include "collection/option_collection.h"
#include "strutil/cstring.h"
#include "strutil/string_helpers.h"

namespace fbrenew {
namespace {

// Names are held in 101 characters as given and in 41 once folded; a header
// line's bracket text is matched on its first 41 characters.
constexpr std::size_t kNameLength = 101;
constexpr std::size_t kFoldedLength = 41;
// FindRange looks at this many characters of a line for its brackets.
constexpr std::size_t kRangeProbeLength = 40;

char* Fold(char* text) { return CStringUpper(RemoveChars(text, " ")); }

// Copies the folded form of `name` into `wanted` (kFoldedLength + 1 bytes).
void FoldRequest(const char* name, char* wanted) {
  char given[kNameLength + 1];
  CStringCopyMax(given, name, kNameLength);
  CStringCopyMax(wanted, Fold(given), kFoldedLength);
}

// Copies the bracket text of a header line into `destination`, at most
// `maximum` characters; empty when the line is no header line.
void BracketText(char* destination, const char* line, std::size_t maximum) {
  std::size_t length = CStringLength(line);
  if (length >= 4 && line[0] == '[' && line[length - 1] == ']') {
    CStringCopyMax(destination, line + 1,
                   static_cast<std::size_t>(SmallerOf(
                       static_cast<std::int32_t>(maximum),
                       static_cast<std::int32_t>(length - 2))));
  } else {
    CStringCopy(destination, nullptr);
  }
}

}  // namespace

char* SectionNameOf(char* destination, const char* line, bool fold,
                    std::size_t maximum) {
  BracketText(destination, line, maximum);
  char* bar = CStringFind(destination, '|');
  if (bar != nullptr) *bar = 0;
  return fold ? Fold(destination) : destination;
}

char* RangeKeyOf(char* destination, const char* line, bool fold,
                 std::size_t maximum) {
  BracketText(destination, line, maximum);
  char* bar = CStringFind(destination, '|');
  if (bar != nullptr) {
    MoveBytes(destination, bar + 1, CStringLength(bar + 1) + 1);
  }
  std::size_t length = CStringLength(destination);
  if (length != 0 && destination[length - 1] == ']') {
    destination[length - 1] = 0;
  }
  return fold ? Fold(destination) : destination;
}

bool OptionCollection::FindSection(const char* name, int& first, int& end) {
  if (CStringLength(name) == 0) {
    first = 0;
    end = ItemCount();
    return true;
  }
  char wanted[kFoldedLength + 1];
  FoldRequest(name, wanted);
  char found[kFoldedLength + 1];
  end = 0;
  first = -1;
  while (end < ItemCount() && first == -1) {
    const char* line = static_cast<const char*>(ItemAt(end));
    if (CStringCompare(SectionNameOf(found, line, true, kFoldedLength),
                       wanted) == 0) {
      first = end + 1;
    }
    ++end;
  }
  // The section runs on over lines that are no headers (or whose name folds
  // to nothing) and over headers of its own name; it ends before the first
  // header with another name.
  while (end < ItemCount()) {
    const char* line = static_cast<const char*>(ItemAt(end));
    SectionNameOf(found, line, true, kFoldedLength);
    if (found[0] != 0 && CStringCompare(found, wanted) != 0) break;
    ++end;
  }
  return first != -1;
}

bool OptionCollection::FindRange(const char* key, int& first, int& end) {
  if (CStringLength(key) == 0) {
    first = section_first_;
    end = section_end_;
    return true;
  }
  char wanted[kFoldedLength + 1];
  FoldRequest(key, wanted);
  char found[kFoldedLength + 1];
  end = section_first_;
  first = -1;
  while (end < section_end_ && first == -1) {
    const char* line = static_cast<const char*>(ItemAt(end));
    if (CStringCompare(RangeKeyOf(found, line, true, kFoldedLength), wanted) ==
        0) {
      first = end + 1;
    }
    ++end;
  }
  // A range ends before the next bracketed line of any kind.
  while (end < section_end_) {
    char probe[kRangeProbeLength + 1];
    CStringCopyMax(probe, static_cast<const char*>(ItemAt(end)),
                   kRangeProbeLength);
    std::size_t length = CStringLength(probe);
    if (length != 0 && probe[0] == '[' && probe[length - 1] == ']') break;
    ++end;
  }
  return first != -1;
}

void OptionCollection::SelectSection(const char* name) {
  char wanted[kFoldedLength + 1];
  FoldRequest(name, wanted);
  if (wanted[0] != 0) {
    char current[kNameLength + 1];
    CurrentSectionName(current, kNameLength);
    if (CStringCompare(wanted, Fold(current)) == 0) return;
  }
  int first;
  int end;
  if (FindSection(wanted, first, end)) {
    section_first_ = first;
    section_end_ = end;
    SelectRange("");
  }
}

void OptionCollection::SelectRange(const char* key) {
  char wanted[kFoldedLength + 1];
  FoldRequest(key, wanted);
  if (wanted[0] != 0) {
    char current[kNameLength + 1];
    CurrentRangeKey(current, kNameLength);
    if (CStringCompare(wanted, Fold(current)) == 0) return;
  }
  int first;
  int end;
  if (FindRange(wanted, first, end)) {
    range_first_ = first;
    range_end_ = end;
  }
}

char* OptionCollection::CurrentSectionName(char* destination,
                                           std::size_t maximum) {
  if (section_first_ > 0) {
    return SectionNameOf(destination,
                         static_cast<const char*>(ItemAt(section_first_ - 1)),
                         false, maximum);
  }
  return CStringCopy(destination, nullptr);
}

char* OptionCollection::CurrentRangeKey(char* destination,
                                        std::size_t maximum) {
  if (range_first_ > section_first_) {
    return RangeKeyOf(destination,
                      static_cast<const char*>(ItemAt(range_first_ - 1)),
                      false, maximum);
  }
  return CStringCopy(destination, nullptr);
}

const char* OptionCollection::LineInRange(char* destination, int index,
                                          std::size_t maximum) {
  return TextCollection::LineInRange(destination, index + range_first_,
                                     maximum);
}

int OptionCollection::CountInRange() {
  int end = range_end_ > ItemCount() ? ItemCount() : range_end_;
  return end - range_first_;
}

}  // namespace fbrenew
