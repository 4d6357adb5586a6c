#include "upkeep/list_survey.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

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

bool IsCounted(const DirectoryEntry& file, const SurveyOptions& options) {
  if (file.name.empty() || file.name[0] == '.') return false;
  std::string folded = FoldedName(file.name);
  if (folded == FoldedName(options.list_name) ||
      folded == FoldedName(BackupName(options.list_name))) {
    return false;
  }
  for (const std::string& pattern : options.ignore) {
    if (MatchesNamePattern(pattern, file.name)) return false;
  }
  return true;
}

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

Survey SurveyList(TextCollection& list, std::vector<DirectoryEntry> files,
                  const SurveyOptions& options) {
  Survey survey;
  survey.files = std::move(files);
  std::unordered_map<std::string, std::vector<int>> by_name;
  for (std::size_t i = 0; i < survey.files.size(); ++i) {
    survey.counted.push_back(IsCounted(survey.files[i], options));
    by_name[FoldedName(survey.files[i].name)].push_back(static_cast<int>(i));
  }
  std::vector<bool> named(survey.files.size(), false);
  std::map<std::string, std::vector<int>> entries_by_name;

  const int count = list.ItemCount();
  for (int i = 0; i < count; ++i) {
    const char* text = LineAt(list, i);
    if (KindOf(text) != LineKind::kEntry) continue;
    SurveyedLine line;
    line.line = i;
    line.entry = ParseEntryName(text);
    line.name = line.entry.name;
    if (options.to_directory != nullptr) {
      line.name = options.to_directory->Convert(line.name, nullptr);
    }
    auto found = by_name.find(FoldedName(line.name));
    if (found != by_name.end()) {
      // The file of the very name, else the first in other case.
      line.file = found->second.front();
      line.other_case = true;
      for (int file : found->second) {
        if (survey.files[static_cast<std::size_t>(file)].name == line.name) {
          line.file = file;
          line.other_case = false;
          break;
        }
      }
    }
    // A line that begins with a tab is a text line with no name at all: a
    // comment or a description set off by a tab, never a file's entry.
    line.file_entry =
        !line.entry.name.empty() &&
        (line.file >= 0 || line.entry.quoted || line.entry.spread ||
         HasExtension(line.entry.name) || ColumnAfterName(text, line.entry));
    const int index = static_cast<int>(survey.lines.size());
    if (!line.file_entry) {
      line.text = options.to_directory != nullptr
                      ? options.to_directory->Convert(text, nullptr)
                      : std::string(text);
      survey.not_entries.push_back(index);
    } else {
      if (line.file < 0) survey.missing.push_back(index);
      if (line.other_case) survey.other_case.push_back(index);
      if (line.file >= 0) {
        for (int file : found->second) named[static_cast<std::size_t>(file)] = true;
      }
      entries_by_name[FoldedName(line.name)].push_back(index);
    }
    survey.lines.push_back(std::move(line));
  }

  for (auto& entries : entries_by_name) {
    if (entries.second.size() > 1) survey.duplicates.push_back(entries.second);
  }
  std::sort(survey.duplicates.begin(), survey.duplicates.end());
  for (std::size_t i = 0; i < survey.files.size(); ++i) {
    if (survey.counted[i] && !named[i]) {
      survey.unlisted.push_back(static_cast<int>(i));
    }
  }
  std::sort(survey.unlisted.begin(), survey.unlisted.end(),
            [&survey](int a, int b) {
              const std::string& x = survey.files[static_cast<std::size_t>(a)].name;
              const std::string& y = survey.files[static_cast<std::size_t>(b)].name;
              std::string fx = FoldedName(x);
              std::string fy = FoldedName(y);
              return fx != fy ? fx < fy : x < y;
            });
  return survey;
}

}  // namespace fbrenew
