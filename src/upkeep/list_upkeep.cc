#include "upkeep/list_upkeep.h"

#include <algorithm>
#include <map>

#include "charset/charset.h"
#include "listedit/line_kind.h"
#include "listedit/list_edit.h"

namespace fbrenew {
namespace {

// Where in an entry line its name's characters stand: the positions, in
// order, of the name's bytes (the spread 8.3 form has a gap).
std::vector<std::size_t> NamePositions(const EntryName& entry) {
  std::vector<std::size_t> positions;
  if (entry.spread) {
    std::string::size_type dot = entry.name.find('.');
    for (std::size_t i = 0; i < dot; ++i) positions.push_back(i);
    for (std::size_t i = 0; i < entry.name.size() - dot; ++i) {
      positions.push_back(8 + i);
    }
    return positions;
  }
  std::size_t start = entry.quoted ? 1 : 0;
  for (std::size_t i = 0; i < entry.name.size(); ++i) {
    positions.push_back(start + i);
  }
  return positions;
}

// The extension of a file name ("" for none), for sorting.
std::string Extension(const std::string& name) {
  std::string::size_type dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? "" : name.substr(dot + 1);
}

}  // namespace

std::vector<PrunedEntry> PruneMissing(TextCollection& list,
                                      const Survey& survey, EntryLines rule) {
  // Each entry's lines, and the indented ones the rule leaves below it, as
  // the list stands: once an entry below is gone, the indented lines it
  // left would seem to be this one's.
  std::vector<PrunedEntry> removed;
  std::vector<int> ends;
  for (int index : survey.missing) {
    const SurveyedLine& line = survey.lines[static_cast<std::size_t>(index)];
    const int end = EntryLinesEnd(list, line.line + 1, list.ItemCount(), rule);
    const int indented_end =
        rule == EntryLines::kIndented
            ? end
            : EntryLinesEnd(list, end, list.ItemCount(), EntryLines::kIndented);
    removed.push_back({line.name, indented_end - end});
    ends.push_back(end);
  }
  // From the bottom up, so that the lines still to go keep their places.
  for (std::size_t i = removed.size(); i-- > 0;) {
    const int first =
        survey.lines[static_cast<std::size_t>(survey.missing[i])].line;
    list.DropLines(first, ends[i] - first);
  }
  return removed;
}

int FixCase(TextCollection& list, const Survey& survey,
            CharsetConverter* to_list) {
  int count = 0;
  for (int index : survey.other_case) {
    const SurveyedLine& line = survey.lines[static_cast<std::size_t>(index)];
    std::string file_name =
        survey.files[static_cast<std::size_t>(line.file)].name;
    if (to_list != nullptr) file_name = to_list->Convert(file_name, nullptr);
    std::string text = LineAt(list, line.line);
    const EntryName entry = ParseEntryName(text.c_str());
    // The file's name in the spread form has no dot gap: compare the bytes.
    if (file_name.size() != entry.name.size() ||
        FoldedName(file_name) != FoldedName(entry.name)) {
      continue;
    }
    std::vector<std::size_t> positions = NamePositions(entry);
    for (std::size_t i = 0; i < positions.size(); ++i) {
      text[positions[i]] = file_name[i];
    }
    list.ReplaceLine(line.line, list.NewLine(text.c_str()));
    ++count;
  }
  return count;
}

namespace {

// The order of entries that --sort gives: by `key`, ascending or, with
// `reverse`, descending; entries of files not there last by date or size.
class EntryOrder {
 public:
  EntryOrder(const Survey& survey, SortKey key, bool reverse)
      : survey_(survey), key_(key), reverse_(reverse) {}

  bool operator()(const SurveyedLine* a, const SurveyedLine* b) const {
    switch (key_) {
      case SortKey::kName:
        return Names(a, b);
      case SortKey::kExtension: {
        std::string ea = Extension(FoldedName(a->name));
        std::string eb = Extension(FoldedName(b->name));
        if (ea != eb) return Ordered(ea < eb, false);
        return Names(a, b);
      }
      case SortKey::kDate:
      case SortKey::kSize: {
        const DirectoryEntry* fa = File(a);
        const DirectoryEntry* fb = File(b);
        // Files not there go last, whichever way the rest is sorted.
        if ((fa == nullptr) != (fb == nullptr)) return fb == nullptr;
        if (fa == nullptr) return false;
        auto va = key_ == SortKey::kDate ? fa->modified
                                         : static_cast<std::int64_t>(fa->size);
        auto vb = key_ == SortKey::kDate ? fb->modified
                                         : static_cast<std::int64_t>(fb->size);
        return Ordered(va < vb, va == vb);
      }
    }
    return false;
  }

 private:
  bool Ordered(bool smaller, bool equal) const {
    if (equal) return false;
    return reverse_ ? !smaller : smaller;
  }
  bool Names(const SurveyedLine* a, const SurveyedLine* b) const {
    std::string na = FoldedName(a->name);
    std::string nb = FoldedName(b->name);
    return Ordered(na < nb, na == nb);
  }
  const DirectoryEntry* File(const SurveyedLine* line) const {
    return line->file >= 0 ? &survey_.files[static_cast<std::size_t>(line->file)]
                           : nullptr;
  }

  const Survey& survey_;
  SortKey key_;
  bool reverse_;
};

// Sorts the entries of the group of lines `start` .. `end` - 1 among the
// lines that stay. True when the order changed.
bool SortGroup(TextCollection& list, int start, int end,
               const std::map<int, const SurveyedLine*>& by_line,
               const EntryOrder& order) {
  // The group as blocks: an entry with its lines, or a line that stays.
  struct Block {
    int first;
    int end;
    const SurveyedLine* entry;  // null: a line that stays where it is
  };
  std::vector<Block> blocks;
  for (int i = start; i < end;) {
    auto found = by_line.find(i);
    if (found == by_line.end()) {
      blocks.push_back({i, i + 1, nullptr});
      ++i;
      continue;
    }
    // An indented line is the entry's even without -i: left behind, it
    // would end up describing the entry sorted in above it.
    int block_end = EntryLinesEnd(list, i + 1, end, EntryLines::kIndented);
    blocks.push_back({i, block_end, found->second});
    i = block_end;
  }
  std::vector<Block> entries;
  for (const Block& block : blocks) {
    if (block.entry != nullptr) entries.push_back(block);
  }
  std::vector<Block> sorted = entries;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](const Block& a, const Block& b) {
                     return order(a.entry, b.entry);
                   });
  bool same = true;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    same = same && sorted[i].first == entries[i].first;
  }
  if (same) return false;
  // The lines in their new order: the lines that stay in their places
  // among the blocks, the entries' blocks in sorted order.
  std::vector<OwnedLine> taken;
  for (int i = start; i < end; ++i) {
    taken.push_back(list.ReplaceLine(i, OwnedLine()));
  }
  int at = start;
  std::size_t next = 0;
  for (const Block& block : blocks) {
    const Block& source = block.entry != nullptr ? sorted[next++] : block;
    for (int i = source.first; i < source.end; ++i) {
      list.ReplaceLine(at++,
                       std::move(taken[static_cast<std::size_t>(i - start)]));
    }
  }
  return true;
}

}  // namespace

int SortGroups(TextCollection& list, const Survey& survey, SortKey key,
               bool reverse, bool indented) {
  // What each entry line sorts by.
  std::map<int, const SurveyedLine*> by_line;
  for (const SurveyedLine& line : survey.lines) {
    if (line.file_entry) by_line[line.line] = &line;
  }
  const EntryOrder order(survey, key, reverse);
  int changed = 0;
  for (int from = 0;;) {
    GroupRange group = FindGroup(list, from, indented);
    if (group.start >= list.ItemCount()) break;
    from = group.end;
    if (SortGroup(list, group.start, group.end, by_line, order)) ++changed;
  }
  return changed;
}

}  // namespace fbrenew
