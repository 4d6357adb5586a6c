// How a list writes its continuation lines.
#include "listedit/continuation.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fbrenew {
namespace {

// A collection holding `lines` (an empty text as null).
class Lines {
 public:
  // Reports go to a stream the object owns, so collection messages stay out of the test output;
  // the lines are added in order, which makes the list's line i the case's lines[i].
  explicit Lines(const std::vector<std::string>& lines) : list_(16, 16) {
    list_.SetReportStream(&reports_);
    for (const std::string& line : lines) list_.AddLine(line.c_str());
  }
  TextCollection& list() { return list_; }

 private:
  std::ostringstream reports_;
  TextCollection list_;
};

// Each case builds a fresh list, derives its style with ListContinuationStyle and checks what that
// style writes for a word and for no text. With no '|' line to learn from, the bar form falls back
// to thirteen blanks and "| ", and the indented form to thirteen blanks alone.
TEST(Continuation, TheListsOwnStyle) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    bool indented;
    std::string line;  // for "text"
    std::string empty;  // for ""
  };
  const Case cases[] = {
      {"no continuation lines", {"A.ZIP a", "B.ZIP b"}, false,
       "             | text", "             |"},
      {"column 32", {"A.ZIP a", std::string(31, ' ') + "| more", "|"}, false,
       std::string(31, ' ') + "| text", std::string(31, ' ') + "|"},
      {"the commonest form wins",
       {"A.ZIP", "|x", "  |  y", "  |  z", "|w"}, false, "  |  text", "  |"},
      {"a tie goes to the first form", {"A.ZIP", "|x", "  | y"}, false,
       "|text", "|"},
      {"bare bars say nothing", {"A.ZIP", "   |", "   |   "}, false,
       "             | text", "             |"},
      {"indented: the commonest column",
       {"A.ZIP", "    four", "        eight", "        eight", "  | bar"},
       true, "        text", ""},
      {"indented, none yet", {"A.ZIP a"}, true, "             text", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lines lines(c.lines);
    // For empty text the bar form keeps only the prefix up to the bar and drops the blank after
    // it, while the indented form writes nothing at all.
    ContinuationStyle style = ListContinuationStyle(lines.list(), c.indented);
    EXPECT_EQ(c.line, ContinuationLine(style, "text"));
    EXPECT_EQ(c.empty, ContinuationLine(style, ""));
  }
}

}  // namespace
}  // namespace fbrenew
