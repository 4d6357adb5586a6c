// What a survey found, as a sysop reads it (one line per finding, then one
// line per list) and as a program reads it (JSON).
#ifndef FBRENEW_UPKEEP_SURVEY_REPORT_H_
#define FBRENEW_UPKEEP_SURVEY_REPORT_H_

#include <string>
#include <vector>

#include "upkeep/list_survey.h"

namespace fbrenew {

// "1 entry", "2 entries": `count` and the word for that many.
std::string Plural(int count, const char* one, const char* many);

// One line per finding, in the order of the list's lines,
// "LIST:LINE: KIND NAME" (missing, case, duplicate, and with `verbose` the
// lines that are not an entry, "LIST:LINE: not an entry TEXT" with the
// line's whole text), then the unlisted ones, "LIST: unlisted
// NAME", then a summary line for the list. Lines end with LF.
std::string SurveyText(const std::string& list, const Survey& survey,
                       bool verbose);

// The survey as one JSON object: {"list": ..., "directory": ...,
// "entries": N, "files": N, "missing": [{"name", "line"}], "unlisted":
// [...], "case": [{"name", "file", "line"}], "duplicates": [{"name",
// "lines": [...]}], "not_entries": [{"line", "text"}]}. Lines count from 1.
std::string SurveyJson(const std::string& list, const std::string& directory,
                       const Survey& survey);

// The JSON document of a run: {"lists": [...]} and, when asked, "dupes".
std::string JsonDocument(const std::vector<std::string>& lists,
                         const std::string& dupes, bool with_dupes);

// `name` as a console line may show it: a control byte other than a tab (a
// line break, an escape) becomes '?', so that a file's name cannot forge a report line or
// drive the terminal.
std::string ShownName(const std::string& name);

// `text` as a JSON string, quotes included. Bytes that are not UTF-8 (a
// list in a DOS code page read without -C) become U+FFFD.
std::string JsonString(const std::string& text);

}  // namespace fbrenew

#endif  // FBRENEW_UPKEEP_SURVEY_REPORT_H_
