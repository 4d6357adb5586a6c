#include "upkeep/list_survey.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <functional>

#include "charset/charset.h"
#include "filesystem/replacement.h"
#include "listedit/line_kind.h"
#include "upkeep/name_pattern.h"

namespace fbrenew {
namespace {

// True when the text after the name starts with two blanks or a tab: the
// look of a name column.
bool ColumnAfterName(const char* line, const EntryName& entry) {
  std::size_t end = entry.text;
  // Where the name field ended: back over the blanks before the text.
  std::size_t at = end;
  while (at > 0 && (line[at - 1] == ' ' || line[at - 1] == '\t')) --at;
  std::size_t blanks = end - at;
  if (blanks == 0) return false;
  if (std::memchr(line + at, '\t', blanks) != nullptr) return true;
  return blanks >= 2;
}

bool HasExtension(const std::string& name) {
  std::string::size_type dot = name.find('.', 1);
  return dot != std::string::npos && dot + 1 < name.size();
}

// What does not count as a file of the area: dot names, the run's lists
// and their backups, and names the sysop ignores.
class NotCounted {
 public:
  explicit NotCounted(const SurveyOptions& options) : options_(options) {
    for (const std::string& list : options.list_names) {
      lists_.push_back(FoldedName(list));
      lists_.push_back(FoldedName(BackupName(list)));
    }
  }

  bool operator()(const DirectoryEntry& file, const std::string& folded) const {
    if (file.name.empty() || file.name[0] == '.') return true;
    if (std::find(lists_.begin(), lists_.end(), folded) != lists_.end()) {
      return true;
    }
    for (const std::string& pattern : options_.ignore) {
      if (MatchesNamePattern(pattern, file.name)) return true;
    }
    return false;
  }

 private:
  const SurveyOptions& options_;
  std::vector<std::string> lists_;  // folded
};

// Names folded alike, found by their folded form: each name's first
// holder, and a chain from each holder to the next of the same name. An
// open table of holder numbers: a list's worth of names is found without a
// node or an allocation per name.
class NameChains {
 public:
  explicit NameChains(std::size_t count)
      : keys_(count), next_(count, -1), last_(count, -1) {
    std::size_t size = 16;
    while (size < 2 * count) size *= 2;
    slots_.assign(size, -1);
  }
  // Adds holder `index` under `folded`, which must outlive the chains.
  void Add(std::string_view folded, int index) {
    const auto holder = static_cast<std::size_t>(index);
    keys_[holder] = folded;
    std::size_t slot = Find(folded);
    const int head = slots_[slot];
    if (head < 0) {
      slots_[slot] = index;
      last_[holder] = index;
      return;
    }
    next_[static_cast<std::size_t>(last_[static_cast<std::size_t>(head)])] =
        index;
    last_[static_cast<std::size_t>(head)] = index;
  }
  // The first holder of `folded`, or -1.
  int First(std::string_view folded) const { return slots_[Find(folded)]; }
  int Next(int index) const { return next_[static_cast<std::size_t>(index)]; }

 private:
  // The slot of `folded`: its first holder's, or the empty one it would take.
  std::size_t Find(std::string_view folded) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = std::hash<std::string_view>()(folded) & mask;
    for (;;) {
      const int holder = slots_[slot];
      if (holder < 0 || keys_[static_cast<std::size_t>(holder)] == folded) {
        return slot;
      }
      slot = (slot + 1) & mask;
    }
  }

  std::vector<int> slots_;             // first holders; -1: empty
  std::vector<std::string_view> keys_;  // by holder
  std::vector<int> next_;
  std::vector<int> last_;  // for a first holder: the last of its chain
};

}  // namespace

std::string FoldedName(const std::string& name) {
  std::string folded = name;
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return folded;
}

int Survey::file_entries() const {
  return static_cast<int>(std::count_if(
      lines.begin(), lines.end(),
      [](const SurveyedLine& line) { return line.file_entry; }));
}

int Survey::counted_files() const {
  return static_cast<int>(std::count(counted.begin(), counted.end(), true));
}

bool Survey::Clean() const {
  return missing.empty() && other_case.empty() && duplicates.empty() &&
         unlisted.empty();
}

namespace {

// One survey, step by step: the directory's names indexed, each entry line
// held against them, then what the whole list says (names listed twice,
// files no entry names).
class Surveyor {
 public:
  Surveyor(std::vector<DirectoryEntry> files, int line_count,
           const SurveyOptions& options)
      : options_(options),
        files_by_name_(files.size()),
        entries_by_name_(static_cast<std::size_t>(line_count)) {
    survey_.files = std::move(files);
    const std::size_t count = survey_.files.size();
    // Folded once: every later lookup and comparison uses these.
    folded_files_.resize(count);
    survey_.counted.resize(count);
    named_.assign(count, false);
    const NotCounted not_counted(options);
    for (std::size_t i = 0; i < count; ++i) {
      folded_files_[i] = FoldedName(survey_.files[i].name);
      survey_.counted[i] = !not_counted(survey_.files[i], folded_files_[i]);
      files_by_name_.Add(folded_files_[i], static_cast<int>(i));
    }
    // Reserved whole, so that the chains' views into them stay good.
    folded_entries_.reserve(static_cast<std::size_t>(line_count));
    entry_lines_.reserve(static_cast<std::size_t>(line_count));
    survey_.lines.reserve(static_cast<std::size_t>(line_count));
  }

  // Holds line `index` of the list, `text`, against the directory.
  void EntryLine(int index, const char* text);

  Survey Finish();

 private:
  const SurveyOptions& options_;
  Survey survey_;
  std::vector<std::string> folded_files_;
  NameChains files_by_name_;
  std::vector<bool> named_;  // by file: some entry names it
  // The files' entries: their folded names, and their places in lines.
  std::vector<std::string> folded_entries_;
  std::vector<int> entry_lines_;
  NameChains entries_by_name_;
};

void Surveyor::EntryLine(int index, const char* text) {
  SurveyedLine line;
  line.line = index;
  EntryName entry = ParseEntryName(text);
  line.name = options_.to_directory != nullptr
                  ? options_.to_directory->Convert(entry.name, nullptr)
                  : std::move(entry.name);
  std::string folded = FoldedName(line.name);
  const int first = files_by_name_.First(folded);
  if (first >= 0) {
    // The file of the very name, else the first in other case.
    line.file = first;
    line.other_case = true;
    for (int file = first; file >= 0; file = files_by_name_.Next(file)) {
      if (survey_.files[static_cast<std::size_t>(file)].name == line.name) {
        line.file = file;
        line.other_case = false;
        break;
      }
    }
  }
  // A line that begins with a tab is a text line with no name at all: a
  // comment or a description set off by a tab, never a file's entry.
  line.file_entry =
      !line.name.empty() &&
      (line.file >= 0 || entry.quoted || entry.spread ||
       HasExtension(line.name) || ColumnAfterName(text, entry));
  const int at = static_cast<int>(survey_.lines.size());
  if (!line.file_entry) {
    line.text = options_.to_directory != nullptr
                    ? options_.to_directory->Convert(text, nullptr)
                    : std::string(text);
    survey_.not_entries.push_back(at);
  } else {
    if (line.file < 0) survey_.missing.push_back(at);
    if (line.other_case) survey_.other_case.push_back(at);
    for (int file = first; file >= 0; file = files_by_name_.Next(file)) {
      named_[static_cast<std::size_t>(file)] = true;
    }
    folded_entries_.push_back(std::move(folded));
    entries_by_name_.Add(folded_entries_.back(),
                         static_cast<int>(entry_lines_.size()));
    entry_lines_.push_back(at);
  }
  survey_.lines.push_back(std::move(line));
}

Survey Surveyor::Finish() {
  // Each name listed more than once, from its first entry on: in the
  // list's order, as the entries are.
  for (std::size_t e = 0; e < entry_lines_.size(); ++e) {
    const int head = static_cast<int>(e);
    if (entries_by_name_.First(folded_entries_[e]) != head ||
        entries_by_name_.Next(head) < 0) {
      continue;
    }
    std::vector<int> group;
    for (int at = head; at >= 0; at = entries_by_name_.Next(at)) {
      group.push_back(entry_lines_[static_cast<std::size_t>(at)]);
    }
    survey_.duplicates.push_back(std::move(group));
  }
  for (std::size_t i = 0; i < survey_.files.size(); ++i) {
    if (survey_.counted[i] && !named_[i]) {
      survey_.unlisted.push_back(static_cast<int>(i));
    }
  }
  std::sort(survey_.unlisted.begin(), survey_.unlisted.end(),
            [&](int a, int b) {
              const std::string& fx = folded_files_[static_cast<std::size_t>(a)];
              const std::string& fy = folded_files_[static_cast<std::size_t>(b)];
              if (fx != fy) return fx < fy;
              return survey_.files[static_cast<std::size_t>(a)].name <
                     survey_.files[static_cast<std::size_t>(b)].name;
            });
  return std::move(survey_);
}

}  // namespace

Survey SurveyList(TextCollection& list, std::vector<DirectoryEntry> files,
                  const SurveyOptions& options) {
  const int count = list.ItemCount();
  Surveyor surveyor(std::move(files), count, options);
  for (int i = 0; i < count; ++i) {
    const char* text = LineAt(list, i);
    if (KindOf(text) == LineKind::kEntry) surveyor.EntryLine(i, text);
  }
  return surveyor.Finish();
}

}  // namespace fbrenew
