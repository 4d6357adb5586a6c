// The options before the list file, and the lines of a commands file.
#include "driver/options.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/commands_file.h"

namespace fbrenew {
namespace {

// Checks how options before the list file are parsed, and how a commands file is split into words.
// ParseOptions is fed LocateCommandLine's view of an argument list that starts with the program
// name. The test then compares the outcome, the error text, the list file's index and every
// Options field. SplitCommandsFile is checked on mixed line ends, comments, blank lines and
// quoting. Each case runs under SCOPED_TRACE, so a failure names its input.
TEST(Options, ShortLongJoinedAndValued) {
  struct Case {
    // The loop puts "fbrenew" in front of these, so every index below counts the program name as
    // 0.
    std::vector<std::string> words;  // after the program name
    OptionsOutcome outcome;
    // Index of the list file's word in the full arguments: for {"-f", "cmds.txt", "x"}, "x" sits
    // at 1 + 2 = 3.
    int next;  // the list file's word
    // Null means has_commands_file must be false and commands_file is not compared.
    const char* commands_file;  // null: none
    bool dry_run, backup, quiet;
    // 30 is what every case without --wait expects, so it is the value Options starts with.
    double wait;
    const char* error;
  };
  // "--" and a lone "-" both end option parsing, so "--", "-n" puts the list at 2. Failed cases
  // still expect the flags set before the error, as "-ny" leaves dry_run true.
  const Case cases[] = {
      {{"files.bbs", "-n"}, OptionsOutcome::kRun, 1, nullptr, false, false,
       false, 30, ""},
      {{"-n", "-b", "-q", "files.bbs"}, OptionsOutcome::kRun, 4, nullptr, true,
       true, true, 30, ""},
      {{"-nbq", "files.bbs"}, OptionsOutcome::kRun, 2, nullptr, true, true,
       true, 30, ""},
      {{"--dry-run", "--backup", "--quiet", "x"}, OptionsOutcome::kRun, 4,
       nullptr, true, true, true, 30, ""},
      {{"-f", "cmds.txt", "x"}, OptionsOutcome::kRun, 3, "cmds.txt", false,
       false, false, 30, ""},
      {{"-fcmds.txt", "x"}, OptionsOutcome::kRun, 2, "cmds.txt", false, false,
       false, 30, ""},
      {{"-nf", "-", "x"}, OptionsOutcome::kRun, 3, "-", true, false, false, 30,
       ""},
      {{"--commands=c", "x"}, OptionsOutcome::kRun, 2, "c", false, false,
       false, 30, ""},
      {{"--wait", "0", "x"}, OptionsOutcome::kRun, 3, nullptr, false, false,
       false, 0, ""},
      {{"--wait=2.5", "x"}, OptionsOutcome::kRun, 2, nullptr, false, false,
       false, 2.5, ""},
      {{"--", "-n", "x"}, OptionsOutcome::kRun, 2, nullptr, false, false,
       false, 30, ""},
      {{"-"}, OptionsOutcome::kRun, 1, nullptr, false, false, false, 30, ""},
      {{"-n", "--help"}, OptionsOutcome::kHelp, 0, nullptr, true, false,
       false, 30, ""},
      {{"--version", "x"}, OptionsOutcome::kVersion, 0, nullptr, false, false,
       false, 30, ""},
      {{"-y", "files.bbs"}, OptionsOutcome::kUsageError, 0, nullptr, false,
       false, false, 30, "unknown option '-y'"},
      {{"-ny"}, OptionsOutcome::kUsageError, 0, nullptr, true, false, false,
       30, "unknown option '-ny'"},
      {{"--dry-run=yes"}, OptionsOutcome::kUsageError, 0, nullptr, false,
       false, false, 30, "unknown option '--dry-run=yes'"},
      {{"-f"}, OptionsOutcome::kUsageError, 0, nullptr, false, false, false,
       30, "-f needs a value"},
      {{"--wait"}, OptionsOutcome::kUsageError, 0, nullptr, false, false,
       false, 30, "--wait needs a value"},
      {{"--wait", "-1", "x"}, OptionsOutcome::kUsageError, 0, nullptr, false,
       false, false, 30, "--wait needs a number of seconds, not '-1'"},
      {{"--wait=soon", "x"}, OptionsOutcome::kUsageError, 0, nullptr, false,
       false, false, 30, "--wait needs a number of seconds, not 'soon'"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"fbrenew"};
    arguments.insert(arguments.end(), c.words.begin(), c.words.end());
    std::string trace;
    // Brackets make an empty word or trailing blanks visible in a failure, e.g. "[-nf][-][x]".
    for (const std::string& word : c.words) trace += "[" + word + "]";
    SCOPED_TRACE(trace);
    Options options;
    int next = 0;
    std::string error;
    EXPECT_EQ(c.outcome,
              ParseOptions(LocateCommandLine(arguments), &options, &next, &error));
    EXPECT_EQ(c.error, error);
    // next and wait are compared only for kRun, because help, version and usage errors leave them
    // unchecked.
    if (c.outcome == OptionsOutcome::kRun) {
      EXPECT_EQ(c.next, next);
    }
    EXPECT_EQ(c.commands_file != nullptr, options.has_commands_file);
    if (c.commands_file != nullptr) {
      EXPECT_EQ(c.commands_file, options.commands_file);
    }
    EXPECT_EQ(c.dry_run, options.dry_run);
    EXPECT_EQ(c.backup, options.backup);
    EXPECT_EQ(c.quiet, options.quiet);
    if (c.outcome == OptionsOutcome::kRun) {
      EXPECT_EQ(c.wait, options.wait_seconds);
    }
  }
}

TEST(CommandsFile, LinesWordsCommentsAndLineEnds) {
  std::vector<CommandsFileLine> lines = SplitCommandsFile(
      "; a comment\r\n"
      "NODELIST.001  NODELIST.008 day 8\r\n"
      "\n"
      " \t \n"
      "   ;indented comment\n"
      "/3 a\tb.zip  x \n"
      "A.ZIP\rB\n"
      "last without end");
  ASSERT_EQ(4u, lines.size());
  EXPECT_EQ(2, lines[0].line_number);
  EXPECT_EQ((std::vector<std::string>{"NODELIST.001", "NODELIST.008", "day", "8"}),
            lines[0].words);
  EXPECT_EQ(6, lines[1].line_number);
  // Tabs separate words as blanks do.
  EXPECT_EQ((std::vector<std::string>{"/3", "a", "b.zip", "x"}), lines[1].words);
  // A CR that ends no line stays in its word.
  EXPECT_EQ((std::vector<std::string>{"A.ZIP\rB"}), lines[2].words);
  EXPECT_EQ(8, lines[3].line_number);
  EXPECT_EQ((std::vector<std::string>{"last", "without", "end"}), lines[3].words);
  // Empty input gives no lines at all, not one empty line.
  EXPECT_TRUE(SplitCommandsFile("").empty());
}

TEST(CommandsFile, QuotesKeepBlanksInOneWord) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
    // A line's error sits beside its words; the unclosed-quote case expects no words with it.
    const char* error;
  };
  // A quoted part joins the text touching it: say" "so becomes one word "say so", and "" becomes
  // an empty word. A leading byte-order mark is dropped from the first word.
  const Case cases[] = {
      {"/ \"MY FILE.ZIP\" A file", {"/", "MY FILE.ZIP", "A", "file"}, ""},
      {"OLD.ZIP \"NEW\tONE.ZIP\"", {"OLD.ZIP", "NEW\tONE.ZIP"}, ""},
      {"/ A.ZIP The \"best\" game", {"/", "A.ZIP", "The", "best", "game"}, ""},
      {"/ A.ZIP say\" \"so", {"/", "A.ZIP", "say so"}, ""},
      {"/ A.ZIP \"\"", {"/", "A.ZIP", ""}, ""},
      {"/ \"MY FILE.ZIP A file", {}, "a double quote is not closed"},
      {"\xEF\xBB\xBFOLD.ZIP", {"OLD.ZIP"}, ""},  // a byte-order mark
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<CommandsFileLine> lines = SplitCommandsFile(c.line);
    // Every case is a single line, so exactly one CommandsFileLine must come back, even when it
    // carries an error.
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(c.words, lines[0].words);
    EXPECT_EQ(c.error, lines[0].error);
  }
}

}  // namespace
}  // namespace fbrenew
