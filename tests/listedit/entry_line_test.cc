// The entry line the program writes for a new file.
#include "listedit/entry_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fbrenew {
namespace {

TEST(ComposeEntryLine, TheNameFieldIsPaddedButNeverCut) {
  struct Case {
    std::string name;
    std::vector<std::string> words;
    std::string line;
    bool whole;  // no description text was dropped
  };
  const std::string long_name = "TEMPERATURE_SYSTEM.INO";
  const std::string huge_name(300, 'N');
  const Case cases[] = {
      {"GAME.ZIP", {"A", "game"}, "GAME.ZIP     A game", true},
      {"NODELIST.008", {"Day", "8"}, "NODELIST.008 Day 8", true},
      {long_name, {"Sketch"}, long_name + " Sketch", true},
      {"", {}, std::string(12, ' '), true},
      {"X.ZIP", {std::string(300, 'd')},
       "X.ZIP        " + std::string(201 - 13, 'd'), false},
      {"X.ZIP", {std::string(201 - 13, 'd'), "more"},
       "X.ZIP        " + std::string(201 - 13, 'd'), false},
      {huge_name, {}, huge_name, true},
      {huge_name, {"word"}, huge_name, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 30));
    std::string line;
    EXPECT_EQ(c.whole, ComposeEntryLine(c.name, c.words, &line));
    EXPECT_EQ(c.line, line);
  }
}

}  // namespace
}  // namespace fbrenew
