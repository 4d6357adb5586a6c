#include "listedit/list_edit.h"

#include <vector>

#include "listedit/continuation.h"
#include "listedit/entry.h"
#include "listedit/entry_line.h"
#include "listedit/line_kind.h"
#include "strutil/cstring.h"

namespace fbrenew {
namespace {

unsigned char FoldCase(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}

int ContinuationCount(const EntryRequest& request) {
  return request.continuation == nullptr
             ? 0
             : static_cast<int>(request.continuation->size());
}

// True when the list has room for `more` lines; otherwise the collection's
// overflow report is written, as an insertion into a full table does, and
// nothing may change.
bool HasRoomFor(OptionCollection& list, int more) {
  if (list.ItemCount() + more <= kMaxItemCount) return true;
  list.ReportError(kOverflowError, list.ItemCount());
  return false;
}

// Puts the request's continuation lines in from `index` on.
void InsertContinuation(OptionCollection& list, const EntryRequest& request,
                        int index) {
  for (int k = 0; k < ContinuationCount(request); ++k) {
    list.InsertLine(index + k,
                    list.NewLine((*request.continuation)[k].c_str()));
  }
}

// Inserts a copy of the entry line at `index` and its continuation lines
// below it: all of them, or none when the list has no room.
EditOutcome InsertEntry(OptionCollection& list, const EntryRequest& request,
                        int index) {
  if (!HasRoomFor(list, 1 + ContinuationCount(request))) {
    return EditOutcome::kRefused;
  }
  if (!list.InsertLine(index, list.NewLine(request.entry_line))) {
    return EditOutcome::kRefused;
  }
  InsertContinuation(list, request, index + 1);
  if (request.done != nullptr) {
    request.done->what = EditDone::What::kAdded;
    request.done->line = index;
  }
  return EditOutcome::kChanged;
}

// Group `from_end` counted from the bottom (1: the last), found walking up
// from the end over that many groups only; {-1, -1} when the list has fewer.
// A group starts at the first text line after a blank or separator line (or
// the top), as FindGroup finds it from the top, and ends at the next blank
// or separator line.
GroupRange GroupFromEnd(TextCollection& list, int from_end) {
  int i = list.ItemCount() - 1;
  for (int n = 1;; ++n) {
    // The group's lowest text line, then the nearest line above it that
    // ends a group.
    while (i >= 0 && !IsTextLine(KindOf(LineAt(list, i)))) --i;
    if (i < 0) return {-1, -1};
    while (i >= 0 && !EndsGroup(KindOf(LineAt(list, i)))) --i;
    if (n == from_end) return FindGroup(list, i + 1);
  }
}

}  // namespace

bool MatchesOldName(const char* line, const char* old_name) {
  return CStringCompareMaxNoCase(line, old_name, CStringLength(old_name)) == 0;
}

namespace {

// The first line that begins with `old_name` (not empty).
int FindByPrefix(TextCollection& list, const char* old_name) {
  // One pass to the first line that begins with the old name. Most lines
  // differ in their first character, which is tested before the rest.
  std::size_t length = CStringLength(old_name);
  unsigned char first = FoldCase(static_cast<unsigned char>(old_name[0]));
  auto matches = [&](Item item) {
    const char* line = static_cast<const char*>(item);
    return line != nullptr &&
           FoldCase(static_cast<unsigned char>(line[0])) == first &&
           CStringCompareMaxNoCase(line, old_name, length) == 0;
  };
  // A name of eight characters or more picks its lines by their first
  // eight, where the list keeps an index of them.
  if (length >= 8 && list.HasNameIndex()) {
    return list.FirstIndexedMatch(FoldedPrefix(old_name, 8), matches);
  }
  return list.FirstMatchIndex(matches);
}

// The first entry line whose name is `old_name`, case folded.
int FindByName(TextCollection& list, const char* old_name) {
  int count = list.ItemCount();
  for (int i = 0; i < count; ++i) {
    const char* line = LineAt(list, i);
    if (KindOf(line) != LineKind::kEntry) continue;
    const std::string name = ParseEntryName(line).name;
    if (name.size() == CStringLength(old_name) &&
        CStringCompareNoCase(name.c_str(), old_name) == 0) {
      return i;
    }
  }
  return -1;
}

}  // namespace

int FindEntry(TextCollection& list, const char* old_name, bool exact) {
  // Compared over no characters an empty name would match every line.
  if (IsEmptyLine(old_name)) return -1;
  if (exact) return FindByName(list, old_name);
  if (NeedsQuotes(old_name)) {
    int quoted = FindByPrefix(list, ("\"" + std::string(old_name)).c_str());
    if (quoted >= 0) return quoted;
  }
  return FindByPrefix(list, old_name);
}

EditOutcome ReplaceEntry(OptionCollection& list, const EntryRequest& request) {
  if (IsEmptyLine(request.old_name)) return EditOutcome::kUnchanged;
  int i = FindEntry(list, request.old_name, request.exact);
  if (i < 0) {
    if (IsEmptyLine(request.new_name)) return EditOutcome::kUnchanged;
    if (request.done != nullptr) request.done->not_listed = true;
    return AppendEntry(list, request, false);
  }
  bool remove = IsEmptyLine(request.new_name);
  // The old entry's continuation lines, i + 1 .. end - 1.
  int end = i + 1;
  if (remove || !request.keep_continuation) {
    end = EntryLinesEnd(list, i + 1, list.ItemCount(),
                        request.indented ? EntryLines::kIndented
                                         : EntryLines::kBars);
  }
  int added = remove ? 0 : ContinuationCount(request);
  if (!HasRoomFor(list, added - (end - i - 1))) return EditOutcome::kRefused;
  if (request.done != nullptr) {
    request.done->what =
        remove ? EditDone::What::kRemoved : EditDone::What::kReplaced;
    request.done->line = i;
    request.done->dropped = end - i - 1;
    request.done->old_name = ParseEntryName(LineAt(list, i)).name;
    if (!request.indented && (remove || !request.keep_continuation)) {
      request.done->indented_kept =
          EntryLinesEnd(list, end, list.ItemCount(), EntryLines::kIndented) -
          end;
    }
  }
  // The lines taken out are released as they go.
  if (remove) {
    list.DropLines(i, end - i);
    return EditOutcome::kChanged;
  }
  list.ReplaceLine(i, list.NewLine(request.entry_line));
  if (end > i + 1) list.DropLines(i + 1, end - i - 1);
  InsertContinuation(list, request, i + 1);
  return EditOutcome::kChanged;
}

GroupRange FindGroup(TextCollection& list, int from, bool indented) {
  int count = list.ItemCount();
  int start = from;
  while (start < count && !IsTextLine(KindOf(LineAt(list, start)))) ++start;
  int end = start;
  if (start < count) {
    end = start + 1;
    for (;;) {
      if (indented) end = EntryLinesEnd(list, end, count, EntryLines::kIndented);
      if (end >= count || EndsGroup(KindOf(LineAt(list, end)))) break;
      ++end;
    }
  }
  return {start, end};
}

int SortedPosition(TextCollection& list, int first, int end,
                   const char* new_name) {
  std::size_t length = CStringLength(new_name);
  int i = end - 1;
  while (i >= first) {
    const char* line = LineAt(list, i);
    if (!IsEmptyLine(line) && !BelongsToEntry(line, EntryLines::kPlacement) &&
        CStringCompareMaxNoCase(line, new_name, length) <= 0) {
      break;
    }
    --i;
  }
  return EntryLinesEnd(list, i + 1, end, EntryLines::kPlacement);
}

EditOutcome AppendEntry(OptionCollection& list, const EntryRequest& request,
                        bool sorted) {
  int count = list.ItemCount();
  int index;
  if (sorted) {
    index = SortedPosition(list, 0, count, request.new_name);
  } else {
    int i = count - 1;
    while (i >= 0 && (IsEmptyLine(LineAt(list, i)) ||
                      BelongsToEntry(LineAt(list, i), EntryLines::kPlacement))) {
      --i;
    }
    index = EntryLinesEnd(list, i + 1, count, EntryLines::kPlacement);
  }
  return InsertEntry(list, request, index);
}

EditOutcome AddEntry(OptionCollection& list, const EntryRequest& request,
                     int group, bool sorted) {
  if (group == 0) return AppendEntry(list, request, sorted);
  GroupRange found{-1, -1};
  if (group > 0) {
    int from = 0;
    for (int n = 0; n < group; ++n) {
      if (from >= list.ItemCount()) break;
      GroupRange next = FindGroup(list, from, request.indented);
      if (next.start == list.ItemCount()) break;
      if (n == group - 1) found = next;
      from = next.end;
    }
  } else if (!request.indented) {
    found = GroupFromEnd(list, -group);
  } else {
    // An entry's own lines can end a group only as seen from the top.
    std::vector<GroupRange> groups;
    for (int from = 0;;) {
      GroupRange next = FindGroup(list, from, true);
      if (next.start >= list.ItemCount()) break;
      groups.push_back(next);
      from = next.end;
    }
    if (static_cast<int>(groups.size()) >= -group) {
      found = groups[groups.size() - static_cast<std::size_t>(-group)];
    }
  }
  if (found.start < 0) {
    if (request.done != nullptr) request.done->no_group = true;
    return AppendEntry(list, request, false);
  }
  int index = sorted ? SortedPosition(list, found.start, found.end,
                                      request.new_name)
                     : found.end;
  return InsertEntry(list, request, index);
}

}  // namespace fbrenew
