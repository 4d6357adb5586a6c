/*
 * Learns how a list writes the lines that carry a description on, by counting the forms its own
 * lines take, and builds new lines in the commonest form. ListContinuationStyle reads the whole
 * list once and returns the style that ContinuationLine then applies to each new line of text; a
 * list with no lines of the kind sought keeps the defaults.
 */
#include "listedit/continuation.h"

#include <map>
#include <utility>

#include "listedit/line_kind.h"

namespace fbrenew {
namespace {

const std::string kDefaultIndent(13, ' ');

}  // namespace

ContinuationStyle ListContinuationStyle(TextCollection& list, bool indented) {
  ContinuationStyle style;
  int count = list.ItemCount();
  if (indented) {
    style.bar = false;
    style.before = kDefaultIndent;
    std::map<std::size_t, int> seen;
    int best = 0;
    for (int i = 0; i < count; ++i) {
      const char* line = LineAt(list, i);
      if (KindOf(line) != LineKind::kIndented) continue;
      // The leading spaces count as the indentation; with three indented lines at 13 spaces and
      // two at 2, the style ends up with 13.
      std::size_t width = std::string(line).find_first_not_of(' ');
      int n = ++seen[width];
      // The first width to reach a count wins a tie.
      if (n > best) {
        best = n;
        style.before.assign(width, ' ');
      }
    }
    return style;
  }
  style.before = kDefaultIndent;
  style.after = " ";
  std::map<std::pair<std::string, std::string>, int> seen;
  int best = 0;
  for (int i = 0; i < count; ++i) {
    const char* line = LineAt(list, i);
    if (KindOf(line) != LineKind::kContinuation) continue;
    std::string text = line;
    std::string::size_type bar = text.find('|');
    // The bar's position is the first '|' on the line, and `words` is the first byte after it that
    // is neither blank nor tab.
    std::string::size_type words = text.find_first_not_of(" \t", bar + 1);
    // A bare '|' line shows nothing of what follows the bar.
    if (words == std::string::npos) continue;
    // The form is everything before the bar plus the blanks between bar and text: "             |
    // Text" tallies as 13 spaces before and two after.
    std::pair<std::string, std::string> form(text.substr(0, bar),
                                             text.substr(bar + 1, words - bar - 1));
    int n = ++seen[form];
    if (n > best) {
      best = n;
      style.before = form.first;
      style.after = form.second;
    }
  }
  return style;
}

std::string ContinuationLine(const ContinuationStyle& style,
                             const std::string& text) {
  if (!style.bar) return text.empty() ? std::string() : style.before + text;
  if (text.empty()) return style.before + "|";
  return style.before + "|" + style.after + text;
}

}  // namespace fbrenew
