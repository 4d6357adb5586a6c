/*
 * Classifies list lines by their first character after blanks and tabs; KindOf falls back here
 * when the first byte alone cannot decide.
 */
#include "listedit/line_kind.h"

#include "strutil/cstring.h"

namespace fbrenew {

const char* SkipBlanks(const char* line) {
  if (line == nullptr) return EmptyCString;
  while (*line == ' ' || *line == '\t') ++line;
  return line;
}

bool IsEmptyLine(const char* line) { return line == nullptr || *line == 0; }

bool BeginsWithBlank(const char* line) {
  return line != nullptr && line[0] == ' ';
}

LineKind KindOfSlowly(const char* line) {
  switch (*SkipBlanks(line)) {
    case 0:
      return LineKind::kBlank;
    case '-':
      return LineKind::kSeparator;
    case '|':
      return LineKind::kContinuation;
    default:
      // A leading tab, though skipped above, still gives an entry line.
      return BeginsWithBlank(line) ? LineKind::kIndented : LineKind::kEntry;
  }
}

}  // namespace fbrenew
