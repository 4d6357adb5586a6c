// What a survey found, as text lines and as JSON.
#include "upkeep/survey_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "upkeep/test_list.h"

namespace fbrenew {
namespace {

TEST(JsonString, EscapesAndInvalidUtf8) {
  struct Case {
    const char* name;
    std::string text;
    const char* json;
  };
  const Case cases[] = {
      {"plain", "GAME.ZIP", "\"GAME.ZIP\""},
      {"empty", "", "\"\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"a slash stays", "a/b", "\"a/b\""},
      {"control characters", "\t\n\r\x01\x1f\x7f",
       "\"\\t\\u000a\\u000d\\u0001\\u001f\\u007f\""},
      {"a NUL", std::string("a\0b", 3), "\"a\\u0000b\""},
      {"UTF-8 of two, three and four bytes",
       "caf\xC3\xA9 \xE2\x96\x88 \xF0\x9F\x98\x80",
       "\"caf\xC3\xA9 \xE2\x96\x88 \xF0\x9F\x98\x80\""},
      {"a CP437 byte", "caf\x82", "\"caf\\ufffd\""},
      {"a lead byte at the end", "caf\xC3", "\"caf\\ufffd\""},
      {"a lead byte before ASCII",
       "\xC3"
       "a",
       "\"\\ufffda\""},
      {"a sequence cut short", "\xE2\x96 x", "\"\\ufffd\\ufffd x\""},
      {"an overlong form", "\xC0\xAF", "\"\\ufffd\\ufffd\""},
      {"a UTF-16 surrogate", "\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
      {"bytes that start nothing", "\xFF\xFE", "\"\\ufffd\\ufffd\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.json, JsonString(c.text)) << c.name;
  }
}

// One fixture with a finding of each kind.
class SurveyReportTest : public ::testing::Test {
 protected:
  // Five entries (GAME, util, GONE, game, caf), of which two are missing, two in other case and
  // GAME/game listed twice; the title and the tab line are not entries; NEW.ZIP and docs are
  // unlisted.
  SurveyReportTest()
      : list_({"The Renegade BBS Batch Download File Listing", "",
               "GAME.ZIP     A game", "util.zip     Util", "GONE.ZIP     gone",
               "game.zip     again", "\"caf\x82.zip\" not UTF-8",
               "\tA comment set off by a tab"}) {
    survey_ = SurveyList(list_.list(),
                         Files({"GAME.ZIP", "UTIL.ZIP", "NEW.ZIP", "docs/"}),
                         SurveyOptions());
  }

  TestList list_;
  Survey survey_;
};

// Text lines count from 1, so util.zip, at index 3, is files.bbs:4. A duplicate is reported at its
// later line under that line's spelling, after that line's case finding. Unlisted files follow in
// name order without regard to case, and the summary comes last. The CP437 byte is written raw.
TEST_F(SurveyReportTest, TextOneLinePerFindingInTheListsOrderThenUnlisted) {
  const std::string summary =
      "files.bbs: 5 entries, 4 files; 2 missing, 2 unlisted, 2 in other case, "
      "1 listed twice; 2 lines are not entries\n";
  const std::string findings =
      "files.bbs:4: case util.zip\n"
      "files.bbs:5: missing GONE.ZIP\n"
      "files.bbs:6: case game.zip\n"
      "files.bbs:6: duplicate game.zip\n"
      "files.bbs:7: missing caf\x82.zip\n";
  const std::string unlisted =
      "files.bbs: unlisted docs\n"
      "files.bbs: unlisted NEW.ZIP\n";
  EXPECT_EQ(findings + unlisted + summary,
            SurveyText("files.bbs", survey_, false));
  // -v shows the lines that are no entry in their places too, whole.
  EXPECT_EQ(
      "files.bbs:1: not an entry The Renegade BBS Batch Download File "
      "Listing\n" +
          findings +
          "files.bbs:8: not an entry \tA comment set off by a tab\n" +
          unlisted + summary,
      SurveyText("files.bbs", survey_, true));
}

// The summary uses the singular for one entry and one file, but "0 lines are not entries" stays
// plural. Verbose output adds nothing when every line is an entry.
TEST(SurveyText, ASummaryInTheSingular) {
  TestList list({"A.ZIP a"});
  Survey survey = SurveyList(list.list(), Files({"A.ZIP"}), SurveyOptions());
  EXPECT_EQ(
      "x.bbs: 1 entry, 1 file; 0 missing, 0 unlisted, 0 in other case, "
      "0 listed twice; 0 lines are not entries\n",
      SurveyText("x.bbs", survey, true));
}

TEST_F(SurveyReportTest, Json) {
  EXPECT_EQ(
      "{\"list\": \"files.bbs\", \"directory\": \"area\", \"entries\": 5, "
      "\"files\": 4, "
      "\"missing\": [{\"name\": \"GONE.ZIP\", \"line\": 5}, "
      "{\"name\": \"caf\\ufffd.zip\", \"line\": 7}], "
      "\"unlisted\": [\"docs\", \"NEW.ZIP\"], "
      "\"case\": [{\"name\": \"util.zip\", \"file\": \"UTIL.ZIP\", \"line\": "
      "4}, "
      "{\"name\": \"game.zip\", \"file\": \"GAME.ZIP\", \"line\": 6}], "
      "\"duplicates\": [{\"name\": \"GAME.ZIP\", \"lines\": [3, 6]}], "
      "\"not_entries\": [{\"line\": 1, \"text\": \"The Renegade BBS Batch "
      "Download File Listing\"}, "
      "{\"line\": 8, \"text\": \"\\tA comment set off by a tab\"}]}",
      SurveyJson("files.bbs", "area", survey_));
  // JsonDocument wraps the per-list objects in a "lists" array and ends with a newline; the
  // "dupes" key appears only when the flag is true.
  EXPECT_EQ("{\"lists\": [{\"a\": 1}, {\"b\": 2}]}\n",
            JsonDocument({"{\"a\": 1}", "{\"b\": 2}"}, "", false));
  EXPECT_EQ("{\"lists\": [], \"dupes\": {\"names\": []}}\n",
            JsonDocument({}, "{\"names\": []}", true));
}

}  // namespace
}  // namespace fbrenew
