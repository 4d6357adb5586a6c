/*
 * Turns a Survey into its two report forms: SurveyText writes lines for a sysop, SurveyJson one
 * JSON object per list, and JsonDocument wraps those objects, with an optional dupes value, for
 * the whole run. Names pass through ShownName for console text and through JsonString for JSON, so
 * control bytes and invalid UTF-8 are not written out as they are. ArrayOf joins pieces without
 * encoding them, so each caller encodes its items first.
 */
#include "upkeep/survey_report.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "charset/charset.h"

namespace fbrenew {

// A count of 1 takes the one word; 0 and every other count take the many word, as in "0 entries".
std::string Plural(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

namespace {

// Items are pasted as they are, so each must already be valid JSON; an empty vector gives "[]".
std::string ArrayOf(const std::vector<std::string>& items) {
  std::string json = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) json += ", ";
    json += items[i];
  }
  return json + "]";
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string json = "\"";
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // One whole UTF-8 character, or U+FFFD for a byte that starts none.
      std::size_t length = (c & 0xE0) == 0xC0   ? 2
                           : (c & 0xF0) == 0xE0 ? 3
                           : (c & 0xF8) == 0xF0 ? 4
                                                : 1;
      // The bounds test comes first, so a sequence cut short by the end of the text is replaced
      // rather than read past the string.
      if (length > 1 && i + length <= text.size() &&
          IsValidUtf8(std::string_view(text).substr(i, length))) {
        json.append(text, i, length);
        i += length;
      } else {
        json += "\\ufffd";
        ++i;
      }
      continue;
    }
    switch (c) {
      case '"':
        json += "\\\"";
        break;
      case '\\':
        json += "\\\\";
        break;
      case '\t':
        json += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          json += escaped;
        } else {
          json += static_cast<char>(c);
        }
    }
    ++i;
  }
  return json + "\"";
}

std::string ShownName(const std::string& name) {
  std::string shown = name;
  for (char& c : shown) {
    unsigned char byte = static_cast<unsigned char>(c);
    // Only bytes below 0x20 (tab aside) and 0x7F change; bytes from 0x80 up pass through, so
    // multibyte names keep their characters.
    if ((byte < 0x20 && c != '\t') || byte == 0x7F) c = '?';
  }
  return shown;
}

std::string SurveyText(const std::string& list, const Survey& survey,
                       bool verbose) {
  std::vector<std::pair<int, std::string>> findings;  // (line, text)
  // A line that is no file's entry has no file name to show: it is shown
  // whole, as it reads (a title, or a comment that begins with a tab).
  auto add = [&](int index, const std::string& what) {
    const SurveyedLine& line = survey.lines[static_cast<std::size_t>(index)];
    const std::string& shown = line.file_entry ? line.name : line.text;
    // The shown line counts from 1, so a line at index 0 prints as "LIST:1:".
    findings.push_back({line.line, list + ":" + std::to_string(line.line + 1) +
                                       ": " + what + " " + ShownName(shown) + "\n"});
  };
  for (int index : survey.missing) add(index, "missing");
  for (int index : survey.other_case) add(index, "case");
  if (verbose) {
    for (int index : survey.not_entries) add(index, "not an entry");
  }
  // group[0] is skipped, so the first listing stands and only later ones are reported: a group of
  // three gives two findings.
  for (const std::vector<int>& group : survey.duplicates) {
    for (std::size_t i = 1; i < group.size(); ++i) add(group[i], "duplicate");
  }
  // Because the sort is stable, a line found in several kinds keeps the order they were added in:
  // missing, case, not an entry, duplicate.
  std::stable_sort(findings.begin(), findings.end(),
                   [](const std::pair<int, std::string>& a,
                      const std::pair<int, std::string>& b) {
                     return a.first < b.first;
                   });
  std::string text;
  for (const auto& finding : findings) text += finding.second;
  // Unlisted files have no line, so they follow all line findings, in the survey's order.
  for (int file : survey.unlisted) {
    text += list + ": unlisted " +
            ShownName(survey.files[static_cast<std::size_t>(file)].name) + "\n";
  }
  // "listed twice" counts duplicate groups, not the extra lines inside them.
  text += list + ": " + Plural(survey.file_entries(), "entry", "entries") +
          ", " + Plural(survey.counted_files(), "file", "files") + "; " +
          std::to_string(survey.missing.size()) + " missing, " +
          std::to_string(survey.unlisted.size()) + " unlisted, " +
          std::to_string(survey.other_case.size()) + " in other case, " +
          std::to_string(survey.duplicates.size()) + " listed twice; " +
          Plural(static_cast<int>(survey.not_entries.size()),
                 "line is not an entry", "lines are not entries") +
          "\n";
  return text;
}

std::string SurveyJson(const std::string& list, const std::string& directory,
                       const Survey& survey) {
  auto line_of = [&](int index) {
    return survey.lines[static_cast<std::size_t>(index)].line + 1;
  };
  auto name_of = [&](int index) {
    return JsonString(survey.lines[static_cast<std::size_t>(index)].name);
  };
  std::vector<std::string> missing;
  for (int index : survey.missing) {
    missing.push_back("{\"name\": " + name_of(index) +
                      ", \"line\": " + std::to_string(line_of(index)) + "}");
  }
  std::vector<std::string> unlisted;
  for (int file : survey.unlisted) {
    unlisted.push_back(JsonString(survey.files[static_cast<std::size_t>(file)].name));
  }
  std::vector<std::string> other_case;
  for (int index : survey.other_case) {
    const SurveyedLine& line = survey.lines[static_cast<std::size_t>(index)];
    other_case.push_back(
        "{\"name\": " + name_of(index) + ", \"file\": " +
        JsonString(survey.files[static_cast<std::size_t>(line.file)].name) +
        ", \"line\": " + std::to_string(line_of(index)) + "}");
  }
  std::vector<std::string> duplicates;
  for (const std::vector<int>& group : survey.duplicates) {
    std::vector<std::string> lines;
    for (int index : group) lines.push_back(std::to_string(line_of(index)));
    // Unlike the text report, "lines" holds every listing, the first one included, and the name is
    // taken from the first listing.
    duplicates.push_back("{\"name\": " + name_of(group.front()) +
                         ", \"lines\": " + ArrayOf(lines) + "}");
  }
  std::vector<std::string> not_entries;
  for (int index : survey.not_entries) {
    not_entries.push_back("{\"line\": " + std::to_string(line_of(index)) +
                          ", \"text\": " +
                          JsonString(survey.lines[static_cast<std::size_t>(index)]
                                         .text) +
                          "}");
  }
  return "{\"list\": " + JsonString(list) +
         ", \"directory\": " + JsonString(directory) +
         ", \"entries\": " + std::to_string(survey.file_entries()) +
         ", \"files\": " + std::to_string(survey.counted_files()) +
         ", \"missing\": " + ArrayOf(missing) +
         ", \"unlisted\": " + ArrayOf(unlisted) +
         ", \"case\": " + ArrayOf(other_case) +
         ", \"duplicates\": " + ArrayOf(duplicates) +
         ", \"not_entries\": " + ArrayOf(not_entries) + "}";
}

std::string JsonDocument(const std::vector<std::string>& lists,
                         const std::string& dupes, bool with_dupes) {
  std::string json = "{\"lists\": " + ArrayOf(lists);
  // dupes is pasted raw, so it must already be a JSON value; without with_dupes the key is left
  // out altogether.
  if (with_dupes) json += ", \"dupes\": " + dupes;
  return json + "}\n";
}

}  // namespace fbrenew
