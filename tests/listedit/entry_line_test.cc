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
    bool utf8 = false;
  };
  const std::string long_name = "TEMPERATURE_SYSTEM.INO";
  const std::string huge_name(300, 'N');
  std::string cyrillic;  // 300 letters of two bytes
  for (int i = 0; i < 300; ++i) cyrillic += "\xD0\x96";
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
      // A UTF-8 list counts characters and never cuts one: a single-byte
      // list counts bytes.
      {"X.ZIP", {cyrillic},
       "X.ZIP        " + cyrillic.substr(0, 2 * (201 - 13)), false, true},
      {"X.ZIP", {"\xD0\x96" + std::string(201 - 14, 'd')},
       "X.ZIP        \xD0\x96" + std::string(201 - 14, 'd'), true, true},
      {"X.ZIP", {"\xD0\x96" + std::string(201 - 14, 'd')},
       "X.ZIP        \xD0\x96" + std::string(201 - 15, 'd'), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 30));
    std::string line;
    EXPECT_EQ(c.whole, ComposeEntryLine(c.name, c.words, c.utf8, &line));
    EXPECT_EQ(c.line, line);
  }
}

}  // namespace
}  // namespace fbrenew
