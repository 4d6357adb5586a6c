// The list file on disk: its bytes read into lines and the lines written
// back, the limits that refuse a file, what a missing or unreadable file
// leaves, and the atomic replacement of the file on save.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "collection/option_collection.h"
#include "testutil/lines.h"
#include "testutil/temp_dir.h"

namespace fbrenew {
namespace {

using std::string_literals::operator""s;

std::string Repeat(const std::string& text, int times) {
  std::string result;
  result.reserve(text.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

mode_t ModeOf(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode;
}

// Loads `path`, expects the load refused with `error`, and expects that not
// even an explicit change lets the empty list over the file, nor leaves a
// temporary file in `directory`.
void ExpectRefusedAndNeverWritten(const std::string& path,
                                  const std::string& directory,
                                  const std::string& error,
                                  const std::string& name) {
  SCOPED_TRACE(name);
  OptionCollection list(16, 16, path.c_str());
  EXPECT_EQ(LoadStatus::kFailed, list.load_status());
  EXPECT_EQ(error, list.load_error());
  EXPECT_EQ(0, list.ItemCount());
  EXPECT_FALSE(list.clean());
  EXPECT_FALSE(list.Loaded());

  list.AddLine("new");
  list.set_clean(false);
  EXPECT_EQ(SaveStatus::kFailed, list.WriteListFile());
  EXPECT_FALSE(list.clean());
  EXPECT_EQ("files.bbs\n", ListDirectory(directory));
}

const std::string kLongest(65534, 'x');
const std::string kTooLong(65535, 'x');

TEST(ListFileTest, BytesBecomeLinesAndLinesBecomeBytes) {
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
      {"LF lines", "abc\ndef\n", {"abc", "def"}, "abc\r\ndef"},
      {"LF LF", "abc\n\n", {"abc", "<null>"}, "abc\r\n"},
      {"CR lines", "abc\rdef\r", {"abc", "def"}, "abc\r\ndef"},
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
    ScopedTempDir dir;
    std::string path = dir.File("files.bbs");
    WriteFileBytes(path, c.bytes);
    OptionCollection list(16, 16, path.c_str());
    std::ostringstream report;
    list.SetReportStream(&report);
    EXPECT_EQ(LoadStatus::kLoaded, list.load_status()) << c.name;
    EXPECT_TRUE(list.clean()) << c.name;
    EXPECT_TRUE(list.Loaded()) << c.name;
    EXPECT_EQ(1, list.LoadCount()) << c.name;
    EXPECT_EQ("", list.load_error()) << c.name;
    EXPECT_EQ(c.lines, Lines(list)) << c.name;

    list.set_clean(false);
    EXPECT_EQ(SaveStatus::kWritten, list.WriteListFile()) << c.name;
    EXPECT_TRUE(list.clean()) << c.name;
    EXPECT_EQ(c.saved, ReadFileBytes(path)) << c.name;
    // The save wrote runs of lines from where they were read: the lines
    // are as they were.
    EXPECT_EQ(c.lines, Lines(list)) << c.name;
    EXPECT_EQ("files.bbs\n", ListDirectory(dir.path())) << c.name;
    EXPECT_EQ("", report.str()) << c.name;

    // What was saved reads and saves back to the same bytes.
    OptionCollection again(16, 16, path.c_str());
    again.set_clean(false);
    EXPECT_EQ(SaveStatus::kWritten, again.WriteListFile()) << c.name;
    EXPECT_EQ(c.saved, ReadFileBytes(path)) << c.name;
  }
}

// The save writes runs of loaded lines from the buffer they were read into,
// joining them again where they are neighbours. Whatever the edits did to
// the lines around them, the file must hold exactly the lines, and the
// lines must be as they were after the save.
TEST(ListFileTest, SaveAfterEditsWritesExactlyTheLines) {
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
  ScopedTempDir dir;
  std::string path = dir.File("files.bbs");
  for (const std::string& fixture : fixtures) {
    for (int trial = 0; trial < 40; ++trial) {
      SCOPED_TRACE(testing::PrintToString(fixture) + " trial " +
                   std::to_string(trial));
      WriteFileBytes(path, fixture);
      OptionCollection list(16, 16, path.c_str());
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
      ASSERT_EQ(SaveStatus::kWritten, list.WriteListFile());
      EXPECT_EQ(expected, ReadFileBytes(path));
      EXPECT_EQ(lines, Lines(list));
    }
  }
}

TEST(ListFileTest, LineLongerThanTheLongestRefusesTheFile) {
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
    ScopedTempDir dir;
    std::string path = dir.File("files.bbs");
    WriteFileBytes(path, c.bytes);
    ExpectRefusedAndNeverWritten(path, dir.path(), c.error, c.name);
    EXPECT_EQ(c.bytes, ReadFileBytes(path)) << c.name;
  }
}

TEST(ListFileTest, MostLinesTheCollectionHoldsIsRead) {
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
    ScopedTempDir dir;
    std::string path = dir.File("files.bbs");
    OptionCollection list(16, 16, path.c_str());
    std::ostringstream report;
    list.SetReportStream(&report);
    WriteFileBytes(path, c.bytes);
    EXPECT_EQ(LoadStatus::kLoaded, list.ReadListFile()) << c.name;
    EXPECT_EQ(16380, list.ItemCount()) << c.name;
    EXPECT_EQ("", report.str()) << c.name;
  }
}

TEST(ListFileTest, MoreLinesThanTheCollectionHoldsRefusesTheFile) {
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
    ScopedTempDir dir;
    std::string path = dir.File("files.bbs");
    // Created before the file exists, so that the report stream is in place
    // for the load that counts.
    OptionCollection list(16, 16, path.c_str());
    std::ostringstream report;
    list.SetReportStream(&report);
    WriteFileBytes(path, c.bytes);
    EXPECT_EQ(LoadStatus::kFailed, list.ReadListFile()) << c.name;
    EXPECT_EQ("more than 16380 lines", list.load_error()) << c.name;
    EXPECT_EQ("Option Collection Error: Collection Overflow info:16380\r\n",
              report.str())
        << c.name;
    EXPECT_EQ(0, list.ItemCount()) << c.name;
    EXPECT_FALSE(list.clean()) << c.name;

    list.set_clean(false);
    EXPECT_EQ(SaveStatus::kFailed, list.WriteListFile()) << c.name;
    EXPECT_EQ(c.bytes, ReadFileBytes(path)) << c.name;
    EXPECT_EQ("files.bbs\n", ListDirectory(dir.path())) << c.name;
  }
}

TEST(ListFileTest, MostLinesRoundTripByteForByte) {
  ScopedTempDir dir;
  std::string path = dir.File("files.bbs");
  std::string bytes = Repeat("line\r\n", 16379);  // and an empty last line
  WriteFileBytes(path, bytes);
  OptionCollection list(16, 16, path.c_str());
  ASSERT_EQ(16380, list.ItemCount());
  list.set_clean(false);
  EXPECT_EQ(SaveStatus::kWritten, list.WriteListFile());
  EXPECT_EQ(bytes, ReadFileBytes(path));
}

TEST(ListFileTest, RefusedFileCanBeReadAgainOnceItFits) {
  ScopedTempDir dir;
  std::string path = dir.File("files.bbs");
  WriteFileBytes(path, kTooLong);
  OptionCollection list(16, 16, path.c_str());
  ASSERT_EQ(LoadStatus::kFailed, list.load_status());
  WriteFileBytes(path, "a\r\nb");
  EXPECT_EQ(LoadStatus::kLoaded, list.ReadListFile());
  EXPECT_EQ(2, list.LoadCount());
  EXPECT_EQ("", list.load_error());
  EXPECT_TRUE(list.clean());
  list.AddLine("c");
  list.set_clean(false);
  EXPECT_EQ(SaveStatus::kWritten, list.WriteListFile());
  EXPECT_EQ("a\r\nb\r\nc", ReadFileBytes(path));
}

TEST(ListFileTest, ReadListFileReplacesEveryLine) {
  ScopedTempDir dir;
  std::string path = dir.File("files.bbs");
  WriteFileBytes(path, "a\r\nb");
  OptionCollection list(16, 16, path.c_str());
  list.AddLine("added");
  list.set_clean(false);
  WriteFileBytes(path, "c");
  EXPECT_EQ(LoadStatus::kLoaded, list.ReadListFile());
  EXPECT_EQ((std::vector<std::string>{"c"}), Lines(list));
  EXPECT_TRUE(list.clean());
  EXPECT_EQ(2, list.LoadCount());
}

TEST(ListFileTest, MissingFileGivesAnEmptyChangedListCreatedOnSave) {
  ScopedTempDir dir;
  std::string path = dir.File("files.bbs");
  OptionCollection list(16, 16, path.c_str());
  EXPECT_EQ(LoadStatus::kMissing, list.load_status());
  EXPECT_EQ(0, list.ItemCount());
  EXPECT_FALSE(list.clean());
  EXPECT_FALSE(list.Loaded());
  EXPECT_EQ(1, list.LoadCount());
  EXPECT_EQ("", ListDirectory(dir.path()));

  EXPECT_EQ(SaveStatus::kWritten, list.WriteListFile());
  EXPECT_TRUE(list.clean());
  EXPECT_EQ("", ReadFileBytes(path));
  EXPECT_EQ("files.bbs\n", ListDirectory(dir.path()));
}

TEST(ListFileTest, SavedLinesAreJoinedByCrLf) {
  struct Case {
    const char* name;
    std::vector<const char*> lines;
    std::string saved;
  };
  const Case cases[] = {
      {"one line", {"only"}, "only"},
      {"null line in the middle", {"a", nullptr, "b"}, "a\r\n\r\nb"},
      {"null last line", {"a", nullptr}, "a\r\n"},
      {"null first line", {nullptr, "b"}, "\r\nb"},
      {"two null lines", {nullptr, nullptr}, "\r\n"},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    std::string path = dir.File("files.bbs");
    OptionCollection list(16, 16, path.c_str());
    for (const char* line : c.lines) list.AddLine(line);
    EXPECT_EQ(SaveStatus::kWritten, list.WriteListFile()) << c.name;
    EXPECT_EQ(c.saved, ReadFileBytes(path)) << c.name;
  }
}

TEST(ListFileTest, EmptyFileIsCleanAndSavesItsNewLines) {
  ScopedTempDir dir;
  std::string path = dir.File("files.bbs");
  WriteFileBytes(path, "");
  OptionCollection list(16, 16, path.c_str());
  EXPECT_EQ(LoadStatus::kLoaded, list.load_status());
  EXPECT_TRUE(list.clean());
  EXPECT_EQ(0, list.ItemCount());
  list.AddLine("new");
  list.AddLine("lines");
  list.set_clean(false);
  EXPECT_EQ(SaveStatus::kWritten, list.WriteListFile());
  EXPECT_EQ("new\r\nlines", ReadFileBytes(path));
}

TEST(ListFileTest, EmptyNameLoadsNothingAndSavesNothing) {
  for (const char* name : {"", static_cast<const char*>(nullptr)}) {
    OptionCollection list(16, 16, name);
    EXPECT_EQ(nullptr, list.FileName()) << Text(name);
    EXPECT_EQ(0, list.LoadCount()) << Text(name);
    EXPECT_TRUE(list.clean()) << Text(name);
    EXPECT_FALSE(list.Loaded()) << Text(name);
    list.AddLine("line");
    list.set_clean(false);
    EXPECT_EQ(SaveStatus::kUnchanged, list.WriteListFile()) << Text(name);
    EXPECT_FALSE(list.clean()) << Text(name);

    // An explicit load behaves as for a missing file.
    list.set_clean(true);
    EXPECT_EQ(LoadStatus::kMissing, list.ReadListFile()) << Text(name);
    EXPECT_EQ(1, list.LoadCount()) << Text(name);
    EXPECT_EQ(0, list.ItemCount()) << Text(name);
    EXPECT_FALSE(list.clean()) << Text(name);
  }
}

TEST(ListFileTest, FileThatCannotBeReadIsNeverWritten) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* error;
  };
  const Case cases[] = {
      {"directory", [](const std::string& path) { mkdir(path.c_str(), 0755); },
       "Is a directory"},
      {"FIFO", [](const std::string& path) { mkfifo(path.c_str(), 0644); },
       "not a regular file"},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    std::string path = dir.File("files.bbs");
    c.make(path);
    mode_t type = ModeOf(path) & S_IFMT;
    ASSERT_NE(0u, type) << c.name;

    ExpectRefusedAndNeverWritten(path, dir.path(), c.error, c.name);
    EXPECT_EQ(type, ModeOf(path) & S_IFMT) << c.name;
  }
}

TEST(ListFileTest, SocketIsNotARegularFile) {
  // Made here rather than borrowed from /dev: what a system keeps there
  // differs from machine to machine.
  ScopedTempDir dir;
  std::string path = dir.File("files.bbs");
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address),
                    sizeof address));
  ASSERT_TRUE(S_ISSOCK(ModeOf(path)));
  ExpectRefusedAndNeverWritten(path, dir.path(), "not a regular file",
                               "socket");
  close(listener);
}

TEST(ListFileTest, UnreadableFileIsNeverWritten) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
  ScopedTempDir dir;
  std::string path = dir.File("files.bbs");
  WriteFileBytes(path, "a\r\nb");
  chmod(path.c_str(), 0200);
  OptionCollection list(16, 16, path.c_str());
  EXPECT_EQ(LoadStatus::kFailed, list.load_status());
  EXPECT_EQ("Permission denied", list.load_error());
  EXPECT_FALSE(list.clean());
  list.AddLine("new");
  EXPECT_EQ(SaveStatus::kFailed, list.WriteListFile());
  chmod(path.c_str(), 0600);
  EXPECT_EQ("a\r\nb", ReadFileBytes(path));
  EXPECT_EQ("files.bbs\n", ListDirectory(dir.path()));
}

TEST(ListFileTest, SaveIntoReadOnlyDirectoryFails) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into any directory";
  ScopedTempDir dir;
  std::string path = dir.File("files.bbs");
  WriteFileBytes(path, "a");
  OptionCollection list(16, 16, path.c_str());
  chmod(dir.path().c_str(), 0500);
  list.AddLine("b");
  list.set_clean(false);
  EXPECT_EQ(SaveStatus::kFailed, list.WriteListFile());
  EXPECT_EQ("Permission denied", list.save_error());
  EXPECT_FALSE(list.clean());
  chmod(dir.path().c_str(), 0700);
  EXPECT_EQ("a", ReadFileBytes(path));
  EXPECT_EQ("files.bbs\n", ListDirectory(dir.path()));
}

TEST(ListFileTest, SaveIntoMissingDirectoryFails) {
  ScopedTempDir dir;
  std::string path = dir.File("nosuch/files.bbs");
  OptionCollection list(16, 16, path.c_str());
  EXPECT_EQ(LoadStatus::kMissing, list.load_status());
  list.AddLine("line");
  EXPECT_EQ(SaveStatus::kFailed, list.WriteListFile());
  EXPECT_EQ("No such file or directory", list.save_error());
  EXPECT_FALSE(list.clean());
  EXPECT_EQ((std::vector<std::string>{"line"}), Lines(list));
  EXPECT_EQ("", ListDirectory(dir.path()));
}

TEST(ListFileTest, CleanListTouchesNoFile) {
  ScopedTempDir dir;
  std::string path = dir.File("files.bbs");
  WriteFileBytes(path, "a\r\nb");
  OptionCollection list(16, 16, path.c_str());
  ASSERT_TRUE(list.clean());
  // Changed on disk behind the list's back: a clean list leaves it be.
  WriteFileBytes(path, "other");
  EXPECT_EQ(SaveStatus::kUnchanged, list.WriteListFile());
  EXPECT_EQ("other", ReadFileBytes(path));
  // Deleted meanwhile: not created again.
  unlink(path.c_str());
  EXPECT_EQ(SaveStatus::kUnchanged, list.WriteListFile());
  EXPECT_FALSE(FileExists(path));
  EXPECT_EQ("", ListDirectory(dir.path()));
}

TEST(ListFileTest, SecondSaveWithoutChangeDoesNothing) {
  ScopedTempDir dir;
  std::string path = dir.File("files.bbs");
  OptionCollection list(16, 16, path.c_str());
  list.AddLine("a");
  EXPECT_EQ(SaveStatus::kWritten, list.WriteListFile());
  WriteFileBytes(path, "edited elsewhere");
  EXPECT_EQ(SaveStatus::kUnchanged, list.WriteListFile());
  EXPECT_EQ("edited elsewhere", ReadFileBytes(path));
}

TEST(ListFileTest, SaveThroughSymlinkUpdatesTheTargetAndKeepsTheLink) {
  struct Case {
    const char* name;
    const char* target_bytes;  // null: the link dangles
    std::string saved;
  };
  const Case cases[] = {
      {"existing target", "a\r\nb", "a\r\nb\r\nc"},
      {"dangling link", nullptr, "c"},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    std::string target = dir.File("real.bbs");
    std::string link = dir.File("files.bbs");
    if (c.target_bytes != nullptr) WriteFileBytes(target, c.target_bytes);
    ASSERT_EQ(0, symlink("real.bbs", link.c_str())) << c.name;

    OptionCollection list(16, 16, link.c_str());
    list.AddLine("c");
    list.set_clean(false);
    EXPECT_EQ(SaveStatus::kWritten, list.WriteListFile()) << c.name;
    EXPECT_EQ(c.saved, ReadFileBytes(target)) << c.name;
    EXPECT_TRUE(S_ISLNK(ModeOf(link))) << c.name;
    char linked[64] = {};
    EXPECT_EQ(8, readlink(link.c_str(), linked, sizeof linked - 1)) << c.name;
    EXPECT_STREQ("real.bbs", linked) << c.name;
    EXPECT_EQ("files.bbs\nreal.bbs\n", ListDirectory(dir.path())) << c.name;
  }
}

TEST(ListFileTest, SaveKeepsThePermissionBits) {
  for (mode_t mode : {0640, 0600, 0604, 0444}) {
    ScopedTempDir dir;
    std::string path = dir.File("files.bbs");
    WriteFileBytes(path, "a");
    ASSERT_EQ(0, chmod(path.c_str(), mode));
    OptionCollection list(16, 16, path.c_str());
    list.AddLine("b");
    list.set_clean(false);
    EXPECT_EQ(SaveStatus::kWritten, list.WriteListFile()) << std::oct << mode;
    EXPECT_EQ(mode, ModeOf(path) & 07777) << std::oct << mode;
    EXPECT_EQ("a\r\nb", ReadFileBytes(path)) << std::oct << mode;
  }
}

TEST(ListFileTest, CreatedFileFollowsTheUmask) {
  mode_t old_mask = umask(027);
  ScopedTempDir dir;
  std::string path = dir.File("files.bbs");
  OptionCollection list(16, 16, path.c_str());
  list.AddLine("a");
  SaveStatus status = list.WriteListFile();
  umask(old_mask);
  EXPECT_EQ(SaveStatus::kWritten, status);
  EXPECT_EQ(0640u, ModeOf(path) & 07777);
}

TEST(ListFileTest, LongFileNameIsUsedWhole) {
  ScopedTempDir dir;
  std::string name(120, 'n');
  std::string path = dir.File(name);
  // The file that the name's first 79 characters would name, when that lies
  // in the directory: it must stay untouched.
  std::string cut = path.substr(0, 79);
  bool cut_in_dir = cut.size() > dir.path().size() + 1;
  if (cut_in_dir) WriteFileBytes(cut, "cut");
  WriteFileBytes(path, "long\r\nname");

  OptionCollection list(16, 16, path.c_str());
  EXPECT_EQ(LoadStatus::kLoaded, list.load_status());
  EXPECT_EQ((std::vector<std::string>{"long", "name"}), Lines(list));
  EXPECT_STREQ(path.c_str(), list.FileName());
  list.AddLine("more");
  list.set_clean(false);
  EXPECT_EQ(SaveStatus::kWritten, list.WriteListFile());
  EXPECT_EQ("long\r\nname\r\nmore", ReadFileBytes(path));
  if (cut_in_dir) {
    EXPECT_EQ("cut", ReadFileBytes(cut));
  }
}

TEST(ListFileTest, LongFileNameIsCreatedWhole) {
  ScopedTempDir dir;
  std::string name = std::string(100, 'a') + ".bbs";
  std::string path = dir.File(name);
  OptionCollection list(16, 16, path.c_str());
  EXPECT_EQ(LoadStatus::kMissing, list.load_status());
  list.AddLine("x");
  EXPECT_EQ(SaveStatus::kWritten, list.WriteListFile());
  EXPECT_EQ(name + "\n", ListDirectory(dir.path()));
  EXPECT_EQ("x", ReadFileBytes(path));
}

// Saving fetches each line through the overridable ItemAt.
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

TEST(ListFileTest, SaveFetchesLinesThroughItemAt) {
  ScopedTempDir dir;
  std::string path = dir.File("files.bbs");
  WriteFileBytes(path, "first\r\nsecond");
  UpperFirstLine list(16, 16, path.c_str());
  list.set_clean(false);
  EXPECT_EQ(SaveStatus::kWritten, list.WriteListFile());
  EXPECT_EQ("FIRST\r\nsecond", ReadFileBytes(path));
}

}  // namespace
}  // namespace fbrenew
