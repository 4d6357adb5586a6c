// The words of the command line: each argument after the program name is one
// word, taken whole.
#include "driver/command_line.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fbrenew {
namespace {

std::string Show(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += "[" + argument + "]";
  return text;
}

// Every word 1..WordCount+2 as WordAt gives it with a large maximum.
std::vector<std::string> WordsOf(const CommandLine& line) {
  std::vector<std::string> words;
  char buffer[512];
  for (int n = 1; n <= line.WordCount() + 2; ++n) {
    words.push_back(line.WordAt(buffer, n, sizeof buffer - 1));
  }
  return words;
}

TEST(CommandLine, EachArgumentIsOneWholeWord) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> words;  // then two empty words beyond the count
  };
  const Case cases[] = {
      {{"fbrenew", "files.bbs", "old", "new"}, {"files.bbs", "old", "new"}},
      // Blanks inside an argument belong to it: a quoted path stays one word.
      {{"fbrenew", "My Files/files.bbs", " old  new "},
       {"My Files/files.bbs", " old  new "}},
      {{"fbrenew", "a\tb"}, {"a\tb"}},
      // Quotes the shell left in place are characters of the word.
      {{"fbrenew", "\"my file\"", "x"}, {"\"my file\"", "x"}},
      // Empty arguments are empty words: nothing shifts.
      {{"fbrenew", "", "a", "", "b"}, {"", "a", "", "b"}},
      {{"fbrenew"}, {}},
      {{}, {}},
      // Bytes over 127 and control characters are word characters.
      {{"fbrenew", "\xE9t\xE9\r\n"}, {"\xE9t\xE9\r\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.arguments));
    CommandLine line = LocateCommandLine(c.arguments);
    EXPECT_EQ(static_cast<int>(c.words.size()), line.WordCount());
    std::vector<std::string> expected = c.words;
    expected.push_back("");
    expected.push_back("");
    EXPECT_EQ(expected, WordsOf(line));
    for (std::size_t n = 1; n <= c.words.size(); ++n) {
      EXPECT_EQ(c.words[n - 1], line.Word(static_cast<int>(n))) << "word " << n;
    }
  }
}

TEST(CommandLine, WordZeroIsTheProgramName) {
  CommandLine line = LocateCommandLine({"/usr/bin/fbrenew", "files.bbs"});
  char buffer[64];
  for (int n : {0, -1, -32768}) {
    EXPECT_STREQ("/usr/bin/fbrenew", line.WordAt(buffer, n, 63)) << n;
    EXPECT_STREQ("/usr/bin/", line.WordAt(buffer, n, 9)) << n;
    EXPECT_EQ("/usr/bin/fbrenew", line.Word(n)) << n;
  }
  // The program name is taken whole, blanks and all.
  CommandLine spaced = LocateCommandLine({"my fbrenew", "x"});
  EXPECT_STREQ("my fbrenew", spaced.WordAt(buffer, 0, 63));
  EXPECT_EQ(1, spaced.WordCount());
  EXPECT_STREQ("x", spaced.WordAt(buffer, 1, 63));
}

TEST(CommandLine, WordAtCutsToTheMaximumAndEndsWithNul) {
  std::string long_word(150, 'w');
  long_word[100] = 'X';  // the 101st character
  long_word[101] = 'Y';
  CommandLine line = LocateCommandLine({"fbrenew", long_word, "abc"});
  struct Case {
    int n;
    std::size_t maximum;
    std::string expected;
  };
  const Case cases[] = {
      {1, 101, long_word.substr(0, 101)},
      {1, 150, long_word},
      {1, 200, long_word},
      {1, 0, ""},
      {2, 2, "ab"},
      {2, 3, "abc"},
      {2, 4, "abc"},
      {3, 5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("word " + std::to_string(c.n) + " maximum " +
                 std::to_string(c.maximum));
    // The buffer holds maximum + 1 bytes; the byte after it must stay.
    std::vector<char> buffer(c.maximum + 2, '#');
    char* result = line.WordAt(buffer.data(), c.n, c.maximum);
    EXPECT_EQ(buffer.data(), result);
    EXPECT_EQ(c.expected, std::string(buffer.data()));
    EXPECT_EQ('#', buffer[c.maximum + 1]);
  }
}

TEST(CommandLine, AnUnlocatedCommandLineHasNoWords) {
  CommandLine line;
  EXPECT_EQ(0, line.WordCount());
  char buffer[16];
  for (int n : {-1, 0, 1, 2}) {
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_STREQ("", line.WordAt(buffer, n, 15)) << n;
    EXPECT_EQ("", line.Word(n)) << n;
  }
}

}  // namespace
}  // namespace fbrenew
