// The list file's bytes read into lines and the lines written back through
// a file system (one in memory here, the same on every build): the limits
// that refuse a file, what a missing file leaves, and what a save writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "collection/option_collection.h"
#include "testutil/lines.h"
#include "testutil/memory_file_system.h"

namespace fbrenew {
namespace {

using std::string_literals::operator""s;

std::string Repeat(const std::string& text, int times) {
  std::string result;
  result.reserve(text.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

// Loads `path`, expects the load refused with `error`, and expects that not
// even an explicit change lets the empty list over the file, nor leaves a
// temporary file beside it.
void ExpectRefusedAndNeverWritten(MemoryFileSystem& fs, const std::string& path,
                                  const std::string& error,
                                  const std::string& name) {
  SCOPED_TRACE(name);
  const std::string before = fs.ReadFile(path);
  OptionCollection list(16, 16, path.c_str(), &fs);
  EXPECT_EQ(LoadStatus::kFailed, list.load_status());
  EXPECT_EQ(error, list.load_error());
  EXPECT_EQ(0, list.ItemCount());
  EXPECT_FALSE(list.clean());
  EXPECT_FALSE(list.Loaded());

  list.AddLine("new");
  list.set_clean(false);
  EXPECT_EQ(SaveStatus::kFailed, list.WriteListFile(fs));
  EXPECT_FALSE(list.clean());
  EXPECT_TRUE(fs.ReadFile(path) == before);
  EXPECT_EQ("files.bbs\n", fs.List("."));
}

const std::string kLongest(65534, 'x');
const std::string kTooLong(65535, 'x');

TEST(ListLoadSaveTest, BytesBecomeLinesAndLinesBecomeBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
    std::string saved;
  };
  const Case cases[] = {
      {"no line end", "abc", {"abc"}, "abc"},
      {"CR LF lines",
       "abc\r\ndef\r\n",
       {"abc", "def", "<null>"},
       "abc\r\ndef\r\n"},
      {"final CR LF", "abc\r\n", {"abc", "<null>"}, "abc\r\n"},
      {"blank lines at the end",
       "abc\r\n\r\n",
       {"abc", "<null>", "<null>"},
       "abc\r\n\r\n"},
      // A list whose line ends are all LF (or all CR) keeps them, and its
      // final one.
      {"LF lines", "abc\ndef\n", {"abc", "def"}, "abc\ndef\n"},
      {"LF LF", "abc\n\n", {"abc", "<null>"}, "abc\n\n"},
      {"LF lines, no final one", "abc\ndef", {"abc", "def"}, "abc\ndef"},
      {"CR lines", "abc\rdef\r", {"abc", "def"}, "abc\rdef\r"},
      {"mixed, a final LF", "abc\r\ndef\n", {"abc", "def"},
       "abc\r\ndef\r\n"},
      // One partner byte completes a line end; the next is a line of its own.
      {"LF after CR LF is a blank line",
       "abc\r\n\ndef",
       {"abc", "<null>", "def"},
       "abc\r\n\r\ndef"},
      {"blank lines of a Unix editor in a CR LF list",
       "A\r\n\n\nB\r\n",
       {"A", "<null>", "<null>", "B", "<null>"},
       "A\r\n\r\n\r\nB\r\n"},
      {"CR after LF CR is a blank line",
       "abc\n\r\rdef",
       {"abc", "<null>", "def"},
       "abc\r\n\r\ndef"},
      {"CR at the start", "\rabc", {"abc"}, "abc"},
      {"two CRs at the start", "\r\rabc", {"<null>", "abc"}, "\r\nabc"},
      {"CR CR LF", "abc\r\r\ndef", {"abc", "<null>", "def"}, "abc\r\n\r\ndef"},
      {"NUL ends a line", "abc\0def"s, {"abc", "def"}, "abc\r\ndef"},
      // The lines end at a Ctrl-Z; the bytes from it on are kept as they are.
      {"Ctrl-Z ends the lines", "abc\r\n\x1Axyz", {"abc", "<null>"},
       "abc\r\n\x1Axyz"},
      {"Ctrl-Z after text", "abc\x1A", {"abc"}, "abc\x1A"},
      {"Ctrl-Z first", "\x1Axyz", {}, "\x1Axyz"},
      {"Ctrl-Z padding", "abc\r\n\x1A\x1A\x1A", {"abc", "<null>"},
       "abc\r\n\x1A\x1A\x1A"},
      {"Ctrl-Z inside a line, lines after it",
       "A.ZIP de\x1Ascription\r\nB.ZIP b\r\n",
       {"A.ZIP de"},
       "A.ZIP de\x1Ascription\r\nB.ZIP b\r\n"},
      {"starts with CR LF", "\r\nabc", {"<null>", "abc"}, "\r\nabc"},
      {"only CR LF", "\r\n", {"<null>"}, ""},
      {"empty file", "", {}, ""},
      {"bytes taken as they are",
       "\t a\xFF\x80 \r\n\x7F",
       {"\t a\xFF\x80 ", "\x7F"},
       "\t a\xFF\x80 \r\n\x7F"},
      {"longest line", kLongest, {kLongest}, kLongest},
      {"longest line between others",
       "a\r\n" + kLongest + "\r\nb",
       {"a", kLongest, "b"},
       "a\r\n" + kLongest + "\r\nb"},
      {"longest line before Ctrl-Z", kLongest + "\x1A", {kLongest},
       kLongest + "\x1A"},
      // The CR of the second line end is the 65,536th byte of the file.
      {"CR LF across 64 KiB",
       "a\r\n" + std::string(65532, 'y') + "\r\nb",
       {"a", std::string(65532, 'y'), "b"},
       "a\r\n" + std::string(65532, 'y') + "\r\nb"},
      // The Ctrl-Z is the first byte after 64 KiB.
      {"Ctrl-Z after 64 KiB",
       "a\r\n" + std::string(65533, 'y') + "\x1Azzz",
       {"a", std::string(65533, 'y')},
       "a\r\n" + std::string(65533, 'y') + "\x1Azzz"},
  };
  for (const Case& c : cases) {
  MemoryFileSystem fs;
    std::string path = std::string("files.bbs");
    fs.WriteFile(path, c.bytes);
    OptionCollection list(16, 16, path.c_str(), &fs);
    std::ostringstream report;
    list.SetReportStream(&report);
    EXPECT_EQ(LoadStatus::kLoaded, list.load_status()) << c.name;
    EXPECT_TRUE(list.clean()) << c.name;
    EXPECT_TRUE(list.Loaded()) << c.name;
    EXPECT_EQ(1, list.LoadCount()) << c.name;
    EXPECT_EQ("", list.load_error()) << c.name;
    EXPECT_EQ(c.lines, Lines(list)) << c.name;

    list.set_clean(false);
    EXPECT_EQ(SaveStatus::kWritten, list.WriteListFile(fs)) << c.name;
    EXPECT_TRUE(list.clean()) << c.name;
    EXPECT_EQ(c.saved, fs.ReadFile(path)) << c.name;
    // The save wrote runs of lines from where they were read: the lines
    // are as they were.
    EXPECT_EQ(c.lines, Lines(list)) << c.name;
    EXPECT_EQ("files.bbs\n", fs.List(".")) << c.name;
    EXPECT_EQ("", report.str()) << c.name;

    // What was saved reads and saves back to the same bytes.
    OptionCollection again(16, 16, path.c_str(), &fs);
    again.set_clean(false);
    EXPECT_EQ(SaveStatus::kWritten, again.WriteListFile(fs)) << c.name;
    EXPECT_EQ(c.saved, fs.ReadFile(path)) << c.name;
  }
}

// The save writes runs of loaded lines from the buffer they were read into,
// joining them again where they are neighbours. Whatever the edits did to
// the lines around them, the file must hold exactly the lines, and the
// lines must be as they were after the save.
TEST(ListLoadSaveTest, SaveAfterEditsWritesExactlyTheLines) {
  const std::string fixtures[] = {
      "A.ZIP a\r\nB.ZIP b\r\n\r\nC.ZIP c\r\n| more\r\n\r\n\r\nD.ZIP d\r\nE.ZIP e\r\n",
      "A.ZIP a\r\n\r\nB.ZIP b\r\nC.ZIP c\r\nD.ZIP d",
      "\r\n\r\nA.ZIP a\r\nB.ZIP b\r\n\x1A\x1A\x1A",
      "A.ZIP a\nB.ZIP b\r\nC.ZIP c\r\nD.ZIP d\r\nE.ZIP e\nF.ZIP f\r\n",
      "A.ZIP a\nB.ZIP b\n\nC.ZIP c\nD.ZIP d\n",
      "A.ZIP a\r\nB.ZIP b\n\rC.ZIP c\r\r\nD.ZIP d\0E.ZIP e\r\nF.ZIP f\r"s,
      "\rA.ZIP a\r\nB.ZIP b\r\nC.ZIP c\r\nD.ZIP d\x1A\r\nrest",
  };
  const char* const texts[] = {nullptr, "NEW.ZIP new", "| new more", "X"};
  std::uint32_t seed = 12345;
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(n));
  };
  MemoryFileSystem fs;
  std::string path = std::string("files.bbs");
  for (const std::string& fixture : fixtures) {
    for (int trial = 0; trial < 40; ++trial) {
      SCOPED_TRACE(testing::PrintToString(fixture) + " trial " +
                   std::to_string(trial));
      fs.WriteFile(path, fixture);
      OptionCollection list(16, 16, path.c_str(), &fs);
      ASSERT_EQ(LoadStatus::kLoaded, list.load_status());
      std::string edits;
      for (int edit = 1 + next(3); edit > 0; --edit) {
        int count = list.ItemCount();
        const char* text = texts[next(4)];
        switch (count == 0 ? 0 : next(4)) {
          case 0: {
            int at = next(count + 1);
            list.InsertLine(at, list.NewLine(text));
            edits += " insert " + std::to_string(at);
            break;
          }
          case 1: {
            int at = next(count);
            list.DropLines(at, 1);
            edits += " drop " + std::to_string(at);
            break;
          }
          case 2: {
            int at = next(count);
            list.ReplaceLine(at, list.NewLine(text));
            edits += " replace " + std::to_string(at);
            break;
          }
          default: {
            // A loaded line moves: it is still in the buffer, elsewhere.
            int from = next(count);
            OwnedLine line = list.TakeLine(from);
            int to = next(count);
            list.InsertLine(to, std::move(line));
            edits += " move " + std::to_string(from) + ">" + std::to_string(to);
            break;
          }
        }
      }
      SCOPED_TRACE(edits);
      const std::vector<std::string> lines = Lines(list);
      const std::string expected = list.ListBytes();
      ASSERT_EQ(SaveStatus::kWritten, list.WriteListFile(fs));
      EXPECT_EQ(expected, fs.ReadFile(path));
      EXPECT_EQ(lines, Lines(list));
    }
  }
}

// Many edits over a long list break it into thousands of pieces: written
// as they are, or copied into blocks when there are too many for one write
// (every other line replaced). Either way the bytes are the lines', and the
// lines stay as they were.
TEST(ListLoadSaveTest, SaveAfterManyEditsWritesExactlyTheLines) {
  std::string fixture;
  for (int i = 0; i < 16000; ++i) {
    fixture += "FILE" + std::to_string(10000 + i) + ".ZIP  entry\r\n";
  }
  MemoryFileSystem fs;
  for (int step : {2, 3, 8, 64}) {
    SCOPED_TRACE("every " + std::to_string(step) + " lines");
    fs.WriteFile("files.bbs", fixture);
    OptionCollection list(16, 16, "files.bbs", &fs);
    ASSERT_EQ(LoadStatus::kLoaded, list.load_status());
    for (int at = 1; at < list.ItemCount(); at += step) {
      list.ReplaceLine(at, list.NewLine(("NEW" + std::to_string(at)).c_str()));
      if (at % (4 * step) == 1) list.DropLines(at + 1, 1);
    }
    const std::vector<std::string> lines = Lines(list);
    const std::string expected = list.ListBytes();
    ASSERT_EQ(SaveStatus::kWritten, list.WriteListFile(fs));
    EXPECT_TRUE(expected == fs.ReadFile("files.bbs"));
    EXPECT_TRUE(lines == Lines(list));
  }
}

TEST(ListLoadSaveTest, LineLongerThanTheLongestRefusesTheFile) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  };
  const Case cases[] = {
      {"alone", kTooLong, "line 1 is longer than 65534 characters"},
      {"with a line end", kTooLong + "\r\n",
       "line 1 is longer than 65534 characters"},
      {"third line", "a\r\nb\r\n" + kTooLong + "\r\nc",
       "line 3 is longer than 65534 characters"},
      {"LF file", "a\n" + std::string(70000, 'y') + "\n",
       "line 2 is longer than 65534 characters"},
      {"far longer", std::string(200000, 'z'),
       "line 1 is longer than 65534 characters"},
  };
  for (const Case& c : cases) {
  MemoryFileSystem fs;
    std::string path = std::string("files.bbs");
    fs.WriteFile(path, c.bytes);
    ExpectRefusedAndNeverWritten(fs, path, c.error, c.name);
    EXPECT_EQ(c.bytes, fs.ReadFile(path)) << c.name;
  }
}

TEST(ListLoadSaveTest, MostLinesTheCollectionHoldsIsRead) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"CR LF between lines", Repeat("x\r\n", 16379) + "x"},
      // The LF that ends the last line makes no empty line after it.
      {"LF after every line", Repeat("x\n", 16380)},
      {"empty last line", Repeat("x\r\n", 16379)},
  };
  for (const Case& c : cases) {
  MemoryFileSystem fs;
    std::string path = std::string("files.bbs");
    OptionCollection list(16, 16, path.c_str(), &fs);
    std::ostringstream report;
    list.SetReportStream(&report);
    fs.WriteFile(path, c.bytes);
    EXPECT_EQ(LoadStatus::kLoaded, list.ReadListFile(fs)) << c.name;
    EXPECT_EQ(16380, list.ItemCount()) << c.name;
    EXPECT_EQ("", report.str()) << c.name;
  }
}

TEST(ListLoadSaveTest, MoreLinesThanTheCollectionHoldsRefusesTheFile) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      // 16,380 lines and the empty line after the final CR LF.
      {"final CR LF", Repeat("x\r\n", 16380)},
      {"one more line", Repeat("x\r\n", 16380) + "y"},
      {"many more lines", Repeat("x\n", 20000)},
  };
  for (const Case& c : cases) {
  MemoryFileSystem fs;
    std::string path = std::string("files.bbs");
    // Created before the file exists, so that the report stream is in place
    // for the load that counts.
    OptionCollection list(16, 16, path.c_str(), &fs);
    std::ostringstream report;
    list.SetReportStream(&report);
    fs.WriteFile(path, c.bytes);
    EXPECT_EQ(LoadStatus::kFailed, list.ReadListFile(fs)) << c.name;
    EXPECT_EQ("more than 16380 lines", list.load_error()) << c.name;
    EXPECT_EQ("Option Collection Error: Collection Overflow info:16380\r\n",
              report.str())
        << c.name;
    EXPECT_EQ(0, list.ItemCount()) << c.name;
    EXPECT_FALSE(list.clean()) << c.name;

    list.set_clean(false);
    EXPECT_EQ(SaveStatus::kFailed, list.WriteListFile(fs)) << c.name;
    EXPECT_EQ(c.bytes, fs.ReadFile(path)) << c.name;
    EXPECT_EQ("files.bbs\n", fs.List(".")) << c.name;
  }
}

TEST(ListLoadSaveTest, MostLinesRoundTripByteForByte) {
  MemoryFileSystem fs;
  std::string path = std::string("files.bbs");
  std::string bytes = Repeat("line\r\n", 16379);  // and an empty last line
  fs.WriteFile(path, bytes);
  OptionCollection list(16, 16, path.c_str(), &fs);
  ASSERT_EQ(16380, list.ItemCount());
  list.set_clean(false);
  EXPECT_EQ(SaveStatus::kWritten, list.WriteListFile(fs));
  EXPECT_EQ(bytes, fs.ReadFile(path));
}

TEST(ListLoadSaveTest, RefusedFileCanBeReadAgainOnceItFits) {
  MemoryFileSystem fs;
  std::string path = std::string("files.bbs");
  fs.WriteFile(path, kTooLong);
  OptionCollection list(16, 16, path.c_str(), &fs);
  ASSERT_EQ(LoadStatus::kFailed, list.load_status());
  fs.WriteFile(path, "a\r\nb");
  EXPECT_EQ(LoadStatus::kLoaded, list.ReadListFile(fs));
  EXPECT_EQ(2, list.LoadCount());
  EXPECT_EQ("", list.load_error());
  EXPECT_TRUE(list.clean());
  list.AddLine("c");
  list.set_clean(false);
  EXPECT_EQ(SaveStatus::kWritten, list.WriteListFile(fs));
  EXPECT_EQ("a\r\nb\r\nc", fs.ReadFile(path));
}

TEST(ListLoadSaveTest, ReadListFileReplacesEveryLine) {
  MemoryFileSystem fs;
  std::string path = std::string("files.bbs");
  fs.WriteFile(path, "a\r\nb");
  OptionCollection list(16, 16, path.c_str(), &fs);
  list.AddLine("added");
  list.set_clean(false);
  fs.WriteFile(path, "c");
  EXPECT_EQ(LoadStatus::kLoaded, list.ReadListFile(fs));
  EXPECT_EQ((std::vector<std::string>{"c"}), Lines(list));
  EXPECT_TRUE(list.clean());
  EXPECT_EQ(2, list.LoadCount());
}

TEST(ListLoadSaveTest, MissingFileGivesAnEmptyChangedListCreatedOnSave) {
  MemoryFileSystem fs;
  std::string path = std::string("files.bbs");
  OptionCollection list(16, 16, path.c_str(), &fs);
  EXPECT_EQ(LoadStatus::kMissing, list.load_status());
  EXPECT_EQ(0, list.ItemCount());
  EXPECT_FALSE(list.clean());
  EXPECT_FALSE(list.Loaded());
  EXPECT_EQ(1, list.LoadCount());
  EXPECT_EQ("", fs.List("."));

  EXPECT_EQ(SaveStatus::kWritten, list.WriteListFile(fs));
  EXPECT_TRUE(list.clean());
  EXPECT_EQ("", fs.ReadFile(path));
  EXPECT_EQ("files.bbs\n", fs.List("."));
}

// A new list's lines are joined and ended by CR LF, so that what is
// appended to it later starts a line of its own.
TEST(ListLoadSaveTest, ANewListsLinesAreEndedByCrLf) {
  struct Case {
    const char* name;
    std::vector<const char*> lines;
    std::string saved;
  };
  const Case cases[] = {
      {"one line", {"only"}, "only\r\n"},
      {"null line in the middle", {"a", nullptr, "b"}, "a\r\n\r\nb\r\n"},
      {"null first line", {nullptr, "b"}, "\r\nb\r\n"},
  };
  for (const Case& c : cases) {
  MemoryFileSystem fs;
    std::string path = std::string("files.bbs");
    OptionCollection list(16, 16, path.c_str(), &fs);
    for (const char* line : c.lines) list.AddLine(line);
    EXPECT_EQ(SaveStatus::kWritten, list.WriteListFile(fs)) << c.name;
    EXPECT_EQ(c.saved, fs.ReadFile(path)) << c.name;
  }
}

TEST(ListLoadSaveTest, EmptyFileIsCleanAndSavesItsNewLines) {
  MemoryFileSystem fs;
  std::string path = std::string("files.bbs");
  fs.WriteFile(path, "");
  OptionCollection list(16, 16, path.c_str(), &fs);
  EXPECT_EQ(LoadStatus::kLoaded, list.load_status());
  EXPECT_TRUE(list.clean());
  EXPECT_EQ(0, list.ItemCount());
  list.AddLine("new");
  list.AddLine("lines");
  list.set_clean(false);
  EXPECT_EQ(SaveStatus::kWritten, list.WriteListFile(fs));
  EXPECT_EQ("new\r\nlines\r\n", fs.ReadFile(path));
}

TEST(ListLoadSaveTest, EmptyNameLoadsNothingAndSavesNothing) {
  MemoryFileSystem fs;
  for (const char* name : {"", static_cast<const char*>(nullptr)}) {
    OptionCollection list(16, 16, name, &fs);
    EXPECT_EQ(nullptr, list.FileName()) << Text(name);
    EXPECT_EQ(0, list.LoadCount()) << Text(name);
    EXPECT_TRUE(list.clean()) << Text(name);
    EXPECT_FALSE(list.Loaded()) << Text(name);
    list.AddLine("line");
    list.set_clean(false);
    EXPECT_EQ(SaveStatus::kUnchanged, list.WriteListFile(fs)) << Text(name);
    EXPECT_FALSE(list.clean()) << Text(name);

    // An explicit load behaves as for a missing file.
    list.set_clean(true);
    EXPECT_EQ(LoadStatus::kMissing, list.ReadListFile(fs)) << Text(name);
    EXPECT_EQ(1, list.LoadCount()) << Text(name);
    EXPECT_EQ(0, list.ItemCount()) << Text(name);
    EXPECT_FALSE(list.clean()) << Text(name);
  }
}

TEST(ListLoadSaveTest, SaveIntoMissingDirectoryFails) {
  MemoryFileSystem fs;
  std::string path = std::string("nosuch/files.bbs");
  OptionCollection list(16, 16, path.c_str(), &fs);
  EXPECT_EQ(LoadStatus::kMissing, list.load_status());
  list.AddLine("line");
  EXPECT_EQ(SaveStatus::kFailed, list.WriteListFile(fs));
  EXPECT_EQ("No such file or directory", list.save_error());
  EXPECT_FALSE(list.clean());
  EXPECT_EQ((std::vector<std::string>{"line"}), Lines(list));
  EXPECT_EQ("", fs.List("."));
}

TEST(ListLoadSaveTest, CleanListTouchesNoFile) {
  MemoryFileSystem fs;
  std::string path = std::string("files.bbs");
  fs.WriteFile(path, "a\r\nb");
  OptionCollection list(16, 16, path.c_str(), &fs);
  ASSERT_TRUE(list.clean());
  // Changed on disk behind the list's back: a clean list leaves it be.
  fs.WriteFile(path, "other");
  EXPECT_EQ(SaveStatus::kUnchanged, list.WriteListFile(fs));
  EXPECT_EQ("other", fs.ReadFile(path));
  // Deleted meanwhile: not created again.
  std::string ignored;
  fs.Remove(path, &ignored);
  EXPECT_EQ(SaveStatus::kUnchanged, list.WriteListFile(fs));
  EXPECT_FALSE(fs.Exists(path));
  EXPECT_EQ("", fs.List("."));
}

TEST(ListLoadSaveTest, SecondSaveWithoutChangeDoesNothing) {
  MemoryFileSystem fs;
  std::string path = std::string("files.bbs");
  OptionCollection list(16, 16, path.c_str(), &fs);
  list.AddLine("a");
  EXPECT_EQ(SaveStatus::kWritten, list.WriteListFile(fs));
  fs.WriteFile(path, "edited elsewhere");
  EXPECT_EQ(SaveStatus::kUnchanged, list.WriteListFile(fs));
  EXPECT_EQ("edited elsewhere", fs.ReadFile(path));
}

class UpperFirstLine : public OptionCollection {
 public:
  using OptionCollection::OptionCollection;
  Item ItemAt(int index) override {
    if (index == 0) return first_;
    return OptionCollection::ItemAt(index);
  }

 private:
  char first_[6] = "FIRST";
};

TEST(ListLoadSaveTest, SaveFetchesLinesThroughItemAt) {
  MemoryFileSystem fs;
  std::string path = std::string("files.bbs");
  fs.WriteFile(path, "first\r\nsecond");
  UpperFirstLine list(16, 16, path.c_str(), &fs);
  list.set_clean(false);
  EXPECT_EQ(SaveStatus::kWritten, list.WriteListFile(fs));
  EXPECT_EQ("FIRST\r\nsecond", fs.ReadFile(path));
}

}  // namespace
}  // namespace fbrenew
