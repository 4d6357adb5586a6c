// Descriptions as sysops keep them, on the built program: several lines from
// a file (-d) or from the FILE_ID.DIZ of an archive made by the test
// (--diz), written in the list's own continuation style or as indented lines
// (-i), kept on a rename (-k), and in the list's character set (-C).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/program_runner.h"
#include "testutil/temp_dir.h"
#include "testutil/test_archives.h"
#include "testutil/tools.h"

namespace fbrenew {
namespace {

const char kBanner[] = "FBRENEW V1.0 : Files.BBS update utility by Tarvick.\r\n";

// Makes the ZIP archive `zip` in `dir` holding `members` (name, bytes) with
// the zip command, as an uploader's packer would.
void MakeZip(const ScopedTempDir& dir, const std::string& zip,
             const std::vector<std::pair<std::string, std::string>>& members) {
  ScopedTempDir staging;
  std::string names;
  for (const auto& member : members) {
    WriteFileBytes(staging.File(member.first), member.second);
    names += " '" + member.first + "'";
  }
  RunOptions options;
  options.wrapper = {"sh", "-c",
                     "exec zip -q -X '" + dir.File(zip) + "'" + names, "#"};
  RunResult made = RunProgram({}, staging.path(), options);
  ASSERT_EQ(0, made.status) << made.err;
}

// A list whose '|' lines stand at column 32, as in a hand-made list.
const char kBarList[] =
    "GAME.ZIP     An old game\r\n"
    "                               | with a second line\r\n"
    "UTIL.ZIP     A utility\r\n";

TEST(E2eDescriptions, ADescriptionFileGivesContinuationLinesInTheListsStyle) {
  struct Case {
    const char* name;
    const char* before;
    std::vector<std::string> words;  // after "files.bbs"
    const char* after;
  };
  const std::string kFile = "A new game\r\nwith three\r\nlines of text\r\n";
  const Case cases[] = {
      {"the list's own style", kBarList, {"/", "NEW.ZIP"},
       "GAME.ZIP     An old game\r\n"
       "                               | with a second line\r\n"
       "UTIL.ZIP     A utility\r\n"
       "NEW.ZIP      A new game\r\n"
       "                               | with three\r\n"
       "                               | lines of text\r\n"},
      {"no continuation lines yet: under the description column",
       "GAME.ZIP     An old game\r\n", {"GAME.ZIP", "NEW.ZIP"},
       "NEW.ZIP      A new game\r\n"
       "             | with three\r\n"
       "             | lines of text\r\n"},
      {"with description words, every line goes below",
       "GAME.ZIP     An old game\r\n", {"GAME.ZIP", "NEW.ZIP", "typed", "text"},
       "NEW.ZIP      typed text\r\n"
       "             | A new game\r\n"
       "             | with three\r\n"
       "             | lines of text\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteFileBytes(dir.File("files.bbs"), c.before);
    WriteFileBytes(dir.File("desc.txt"), kFile);
    std::vector<std::string> arguments = {"-d", "desc.txt", "files.bbs"};
    arguments.insert(arguments.end(), c.words.begin(), c.words.end());
    RunResult run = RunProgram(arguments, dir.path());
    EXPECT_EQ(1, run.status) << run.err;
    EXPECT_EQ("", run.err);
    EXPECT_EQ(c.after, ReadFileBytes(dir.File("files.bbs")));
    // A later replace of the entry takes every one of those lines away.
    RunResult again =
        RunProgram({"files.bbs", "NEW.ZIP", "NEWER.ZIP", "x"}, dir.path());
    EXPECT_EQ(1, again.status);
    EXPECT_EQ(std::string::npos,
              ReadFileBytes(dir.File("files.bbs")).find("lines of text"));
  }
}

TEST(E2eDescriptions, ADescriptionFromStandardInput) {
  ScopedTempDir dir;
  RunResult run = RunProgram({"-d", "-", "files.bbs", "/", "NEW.ZIP"}, dir.path(),
                             "first line\nsecond line\n");
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("NEW.ZIP      first line\r\n             | second line\r\n",
            ReadFileBytes(dir.File("files.bbs")));
}

TEST(E2eDescriptions, AFileIdDizIsCleanedAsBbsToolsDo) {
  // ANSI colours, a TAB, trailing blanks, 30 lines, a SAUCE record after a
  // Ctrl-Z.
  std::string diz =
      "\x1B[1;33mGREAT GAME\x1B[0m v1.0  \r\n"
      "\tby\tSomeone   \r\n";
  for (int i = 3; i <= 30; ++i) diz += "line " + std::to_string(i) + "\r\n";
  diz += "\x1ASAUCE00 title of the record";
  ScopedTempDir dir;
  MakeZip(dir, "GAME.ZIP", {{"FILE_ID.DIZ", diz}, {"GAME.EXE", "MZ..."}});
  WriteFileBytes(dir.File("files.bbs"), "OLD.ZIP old\r\n");
  RunResult run =
      RunProgram({"--diz", "GAME.ZIP", "files.bbs", "/", "GAME.ZIP"}, dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("fbrenew: files.bbs: description cut: only the first 25 lines are "
            "kept\n",
            run.err);
  std::string expected =
      "OLD.ZIP old\r\n"
      "GAME.ZIP     GREAT GAME v1.0\r\n"
      "             |         by      Someone\r\n";
  for (int i = 3; i <= 25; ++i) {
    expected += "             | line " + std::to_string(i) + "\r\n";
  }
  EXPECT_EQ(expected, ReadFileBytes(dir.File("files.bbs")));
}

TEST(E2eDescriptions, ArchivesWithoutADescriptionOrNoArchivesAtAll) {
  ScopedTempDir dir;
  MakeZip(dir, "PLAIN.ZIP", {{"README.TXT", "no description here"}});
  WriteFileBytes(dir.File("TEXT.ZIP"), "this is not an archive at all\r\n");
  MakeZip(dir, "GOOD.ZIP", {{"FILE_ID.DIZ", std::string(4000, 'd')}});
  // A byte of the description's compressed data changed.
  std::string damaged = ReadFileBytes(dir.File("GOOD.ZIP"));
  damaged[30 + 11 + 3] = static_cast<char>(damaged[30 + 11 + 3] ^ 0x55);
  WriteFileBytes(dir.File("DAMAGED.ZIP"), damaged);
  const std::string list = "OLD.ZIP old\r\n";
  struct Case {
    const char* archive;
    int status;
    const char* err;
    const char* after;
  };
  const Case cases[] = {
      {"PLAIN.ZIP", 1,
       "fbrenew: PLAIN.ZIP: no FILE_ID.DIZ or DESC.SDI in the archive: the "
       "entry is as typed\n",
       "OLD.ZIP old\r\nNEW.ZIP      as typed\r\n"},
      {"TEXT.ZIP", 2, nullptr, nullptr},
      {"DAMAGED.ZIP", 2, nullptr, nullptr},
      {"MISSING.ZIP", 2, "fbrenew: MISSING.ZIP: No such file or directory\n",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    WriteFileBytes(dir.File("files.bbs"), list);
    RunResult run = RunProgram({"--diz", c.archive, "files.bbs", "/", "NEW.ZIP",
                                "as", "typed"},
                               dir.path());
    EXPECT_EQ(c.status, run.status);
    if (c.err != nullptr) {
      EXPECT_EQ(c.err, run.err);
    }
    if (c.status == 2) {
      EXPECT_EQ(0u, run.err.rfind(std::string("fbrenew: ") + c.archive + ": ", 0))
          << run.err;
    }
    EXPECT_EQ(c.after != nullptr ? c.after : list,
              ReadFileBytes(dir.File("files.bbs")));
  }
}

// A list whose descriptions run on in plain indented lines, as the BFDS
// area's list does.
const char kIndentedList[] =
    "2all.zip  12/15/2010 06:34 PM  11258 Bytes\r\n"
    "                                 2all v1.00\r\n"
    "                                 ----- a converter -----\r\n"
    "                                 for all archivers\r\n"
    "4btmutil.zip  12/16/2010 08:17 PM  6005 Bytes\r\n"
    "                                 4DOS BTM's\r\n";

TEST(E2eDescriptions, IndentedDescriptionsGoWithTheirEntryUnderIndented) {
  ScopedTempDir dir;
  WriteFileBytes(dir.File("files.bbs"), kIndentedList);
  WriteFileBytes(dir.File("desc.txt"), "2all v2.00\nnow with more\n");
  RunResult run = RunProgram({"-i", "-d", "desc.txt", "files.bbs", "2all.zip",
                              "2all200.zip", "12/12/2026"},
                             dir.path());
  EXPECT_EQ(1, run.status) << run.err;
  EXPECT_EQ(
      "2all200.zip  12/12/2026\r\n"
      "                                 2all v2.00\r\n"
      "                                 now with more\r\n"
      "4btmutil.zip  12/16/2010 08:17 PM  6005 Bytes\r\n"
      "                                 4DOS BTM's\r\n",
      ReadFileBytes(dir.File("files.bbs")));
  // Without -i the indented lines are the list's text lines, as before.
  WriteFileBytes(dir.File("files.bbs"), kIndentedList);
  run = RunProgram({"files.bbs", "2all.zip"}, dir.path());
  EXPECT_EQ(std::string(kIndentedList).substr(44),
            ReadFileBytes(dir.File("files.bbs")));
}

TEST(E2eDescriptions, TheBfdsListWithIndentedDescriptions) {
  const std::string sample =
      ReadFileBytes(std::string(FBRENEW_SAMPLES_DIR) +
                    "/Kurt-Elliott-1-BFDS-FILES.BBS-excerpt");
  if (sample == "<missing>") GTEST_SKIP() << "no samples here";
  ScopedTempDir dir;
  WriteFileBytes(dir.File("files.bbs"), sample);
  WriteFileBytes(dir.File("desc.txt"), "4DOS BTM utilities v2\nnew release\n");
  RunResult run = RunProgram({"-i", "-d", "desc.txt", "files.bbs",
                              "4btmutil.zip", "4btmut2.zip",
                              "12/12/2026 10:00 AM  7000 Bytes"},
                             dir.path());
  EXPECT_EQ(1, run.status) << run.err;
  // The entry and every indented line below it give way to the new entry
  // and its two lines at the list's column; nothing else changes.
  std::string::size_type start = sample.find("4btmutil.zip");
  ASSERT_NE(std::string::npos, start);
  std::string::size_type end = sample.find("\r\n", start) + 2;
  while (sample[end] == ' ') end = sample.find("\r\n", end) + 2;
  std::string expected =
      sample.substr(0, start) +
      "4btmut2.zip  12/12/2026 10:00 AM  7000 Bytes\r\n"
      "                                 4DOS BTM utilities v2\r\n"
      "                                 new release\r\n" +
      sample.substr(end);
  EXPECT_TRUE(expected == ReadFileBytes(dir.File("files.bbs")));
}

TEST(E2eDescriptions, KeepDescriptionRenamesAnEntry) {
  ScopedTempDir dir;
  WriteFileBytes(dir.File("files.bbs"), kBarList);
  RunResult run =
      RunProgram({"-k", "files.bbs", "GAME.ZIP", "GAME2.ZIP"}, dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("GAME2.ZIP    An old game\r\n"
            "                               | with a second line\r\n"
            "UTIL.ZIP     A utility\r\n",
            ReadFileBytes(dir.File("files.bbs")));
  // A new description given with -k replaces the old one as usual.
  run = RunProgram({"-k", "files.bbs", "GAME2.ZIP", "GAME3.ZIP", "new"},
                   dir.path());
  EXPECT_EQ("GAME3.ZIP    new\r\nUTIL.ZIP     A utility\r\n",
            ReadFileBytes(dir.File("files.bbs")));
}

TEST(E2eDescriptions, TheListsCharacterSet) {
  ScopedTempDir dir;
  // The same typed text: UTF-8 from a Linux shell; on Windows the console's
  // code page, here 1252, which the system hands over as UTF-16.
  const bool windows = TestingWindowsBuild();
  const std::string cafe = windows ? "caf\xE9" : "caf\xC3\xA9";
  std::vector<std::string> arguments = {"files.bbs", "/", "CAFE.ZIP", cafe};
  // Windows writes the OEM code page (437 here) unless told otherwise.
  if (!windows) arguments.insert(arguments.begin(), {"-C", "cp437"});
  RunResult run = RunProgram(arguments, dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("", run.err);
  EXPECT_EQ("CAFE.ZIP     caf\x82\r\n", ReadFileBytes(dir.File("files.bbs")));
  // A character CP437 lacks becomes '?', with a warning.
  const std::string euro = windows ? "5\x80" : "5\xE2\x82\xAC";
  run = RunProgram({"--charset=cp437", "files.bbs", "/", "EURO.ZIP", euro},
                   dir.path());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("fbrenew: files.bbs: 1 character not in cp437 written as '?'\n",
            run.err);
  EXPECT_EQ("CAFE.ZIP     caf\x82\r\nEURO.ZIP     5?\r\n",
            ReadFileBytes(dir.File("files.bbs")));
  run = RunProgram({"-C", "cp999", "files.bbs", "/", "X.ZIP"}, dir.path());
  EXPECT_EQ(2, run.status);
  EXPECT_EQ("fbrenew: usage: unknown character set 'cp999'\n", run.err);
}

TEST(E2eDescriptions, AFileIdDizIsCp437AndConvertedToTheListsCharset) {
  ScopedTempDir dir;
  // A CP437 box and an e-acute.
  MakeZip(dir, "ART.ZIP", {{"file_id.diz", "\xDB\xB2 caf\x82 \xB2\xDB\r\n"}});
  RunResult run = RunProgram(
      {"-C", "utf-8", "--diz", "ART.ZIP", "files.bbs", "/", "ART.ZIP"},
      dir.path());
  EXPECT_EQ(1, run.status) << run.err;
  EXPECT_EQ("ART.ZIP      \xE2\x96\x88\xE2\x96\x93 caf\xC3\xA9 "
            "\xE2\x96\x93\xE2\x96\x88\r\n",
            ReadFileBytes(dir.File("files.bbs")));
}

// Uploads crafted to cost far more than they are. Each is given up within
// the budget, with a warning, and the entry goes in as typed: the run ends
// in about a second at most, in well under 300 MiB.
TEST(E2eDescriptions, ACraftedArchiveCostsNoMoreThanTheBudget) {
  struct Case {
    const char* file;
    std::string bytes;
    const char* reason;
    bool windows;  // also read by the Windows build, which reads ZIP alone
  };
  ScopedTempDir dir;
  const bool windows = TestingWindowsBuild();
  const std::uint64_t kZeros = std::uint64_t{320} << 20;
  std::vector<Case> cases = {
      // A FILE_ID.DIZ of 300 MiB of zeros, deflated.
      {"ZEROS.ZIP",
       WriteTestArchive(dir.File("ZEROS.ZIP"), "zip", "",
                        {{"FILE_ID.DIZ", "", false, false, 300 << 20}}),
       "over 256 MiB to decompress", true},
  };
  if (!windows) {
    cases.push_back({"SPARSE.TAR", SparseDizTar(std::uint64_t{1} << 62),
                     "over 256 MiB to decompress", false});
    cases.push_back({"STREAMS.TBZ", ZeroStreamsTarBz2(66),
                     "over 1 second of processor time", false});
    cases.push_back({"DICT.TXZ", BigDictionaryTarXz(kZeros, 37),
                     "over 256 MiB of memory", false});
    cases.push_back({"DICT.7Z", BigDictionary7z(kZeros, 40),
                     "over 256 MiB of memory", false});
  }
  RunOptions options;
  // The program as it was would take a year on the sparse member.
  options.wrapper = {"timeout", "-s", "KILL", "60"};
#ifdef FBRENEW_TEST_SANITIZED
  // A decompressor's allocation past the limit is refused, not reported.
  options.environment = {"ASAN_OPTIONS=allocator_may_return_null=1"};
#endif
  const std::string list = "OLD.ZIP old\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteFileBytes(dir.File(c.file), c.bytes);
    WriteFileBytes(dir.File("files.bbs"), list);
    RunResult run = RunProgram(
        {"--diz", c.file, "files.bbs", "/", "NEW.ZIP", "as", "typed"},
        dir.path(), options);
    EXPECT_EQ(1, run.status) << run.err;
    EXPECT_EQ(list + "NEW.ZIP      as typed\r\n",
              ReadFileBytes(dir.File("files.bbs")));
#ifndef FBRENEW_TEST_SANITIZED
    // Sanitizers slow the decompressors: another part of the budget may run
    // out first, and they keep memory of their own.
    EXPECT_EQ(std::string("fbrenew: ") + c.file + ": description not read (" +
                  c.reason + "): the entry is as typed\n",
              run.err);
    // Each takes at most a second of the reader's processor time; the rest
    // is the program's start and the reader's.
    EXPECT_LT(run.seconds, 3.0);
    if (!windows) {
      EXPECT_LT(run.max_rss_kib, 300 * 1024);
    }
#else
    EXPECT_EQ(0u, run.err.find(std::string("fbrenew: ") + c.file +
                               ": description not read (over "))
        << run.err;
#endif
  }
}

// A ZIP is read through its central directory: the FILE_ID.DIZ after 32 MB
// of other members costs a few kilobytes of reading, not the archive.
TEST(E2eDescriptions, AZipIsReadThroughItsDirectory) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "counts the reading of a Linux process";
  ScopedTempDir dir;
  std::vector<TestMember> members;
  for (int i = 0; i < 4; ++i) {
    members.push_back({"PART" + std::to_string(i) + ".BIN", Noise(8 << 20), true});
  }
  members.push_back({"FILE_ID.DIZ", "The description, last\r\n"});
  WriteTestArchive(dir.File("BIG.ZIP"), "zip", "", members);
  WriteFileBytes(dir.File("files.bbs"), "");
  RunOptions options;
  // The shell waits for the program, and its reading then counts the
  // program's and that of the program's own children.
  options.wrapper = {"sh", "-c",
                     "\"$@\"; status=$?; grep '^rchar:' /proc/$$/io >&2; "
                     "exit $status",
                     "sh"};
  RunResult run = RunProgram({"--diz", "BIG.ZIP", "files.bbs", "/", "BIG.ZIP"},
                             dir.path(), options);
  EXPECT_EQ(1, run.status) << run.err;
  EXPECT_EQ("BIG.ZIP      The description, last\r\n",
            ReadFileBytes(dir.File("files.bbs")));
  std::string::size_type at = run.err.find("rchar: ");
  ASSERT_NE(std::string::npos, at) << run.err;
  EXPECT_LT(std::stoull(run.err.substr(at + 7)), 1u << 20) << run.err;
}

// A description the build cannot decompress, or may not: a warning that
// says why, and the entry as typed.
TEST(E2eDescriptions, AnEncryptedOrUnreadableFileIdDiz) {
  SKIP_WITHOUT_TOOL("zip", "zip");
  ScopedTempDir dir;
  ScopedTempDir staging;
  WriteFileBytes(staging.File("FILE_ID.DIZ"), std::string(80, 'd') + "\r\n");
  struct Case {
    const char* archive;
    const char* zip_options;
    const char* err;  // null: the description is read
  };
  const bool windows = TestingWindowsBuild();
  const Case cases[] = {
      {"SECRET.ZIP", "-P secret",
       "fbrenew: SECRET.ZIP: FILE_ID.DIZ is encrypted: the entry is as typed\n"},
      {"BZIP2.ZIP", "-Z bzip2",
       windows ? "fbrenew: BZIP2.ZIP: FILE_ID.DIZ is compressed with bzip2 "
                 "(method 12), which this build cannot read: the entry is as "
                 "typed\n"
               : nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    RunOptions zip;
    zip.wrapper = {"sh", "-c",
                   std::string("exec zip -q -X ") + c.zip_options + " '" +
                       dir.File(c.archive) + "' FILE_ID.DIZ",
                   "#"};
    ASSERT_EQ(0, RunProgram({}, staging.path(), zip).status);
    WriteFileBytes(dir.File("files.bbs"), "");
    RunResult run = RunProgram(
        {"--diz", c.archive, "files.bbs", "/", "NEW.ZIP", "as", "typed"},
        dir.path());
    EXPECT_EQ(1, run.status) << run.err;
    if (c.err != nullptr) {
      EXPECT_EQ(c.err, run.err);
      EXPECT_EQ("NEW.ZIP      as typed\r\n",
                ReadFileBytes(dir.File("files.bbs")));
    } else {
      EXPECT_EQ("", run.err);
      EXPECT_EQ("NEW.ZIP      as typed\r\n             | " +
                    std::string(80, 'd') + "\r\n",
                ReadFileBytes(dir.File("files.bbs")));
    }
  }
}

// A description file is read only as far as 25 lines can need: an endless
// one is no trouble, and a large one costs no more than a small one.
TEST(E2eDescriptions, ADescriptionFileIsReadOnlyAsFarAsItMatters) {
  ScopedTempDir dir;
  // 20 MB of lines of 100 euro signs, which CP437 lacks.
  std::string line;
  for (int i = 0; i < 100; ++i) line += "\xE2\x82\xAC";
  line += "\n";
  std::string big;
  while (big.size() < (20u << 20)) big += line;
  WriteFileBytes(dir.File("big.txt"), big);
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* shell;  // the standard input, made by the shell
    std::string err;
    std::string after;
  };
  const Case cases[] = {
      {"endless standard input",
       {"-d", "-", "files.bbs", "/", "NEW.ZIP", "as", "typed"},
       "exec \"$@\" </dev/zero",
       "fbrenew: standard input: longer than 64 KiB: the rest was not read\n",
       "NEW.ZIP      as typed\r\n"},
      {"20 MB to convert",
       {"-C", "cp437", "-d", "big.txt", "files.bbs", "/", "NEW.ZIP"},
       "exec \"$@\"",
       "fbrenew: big.txt: longer than 64 KiB: the rest was not read\n"
       "fbrenew: files.bbs: description cut: only the first 25 lines are "
       "kept\n"
       "fbrenew: files.bbs: 2500 characters not in cp437 written as '?'\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(dir.File("files.bbs"), "");
    RunOptions options;
    options.wrapper = {"timeout", "-s", "KILL", "60", "sh", "-c", c.shell, "sh"};
    RunResult run = RunProgram(c.arguments, dir.path(), options);
    EXPECT_EQ(1, run.status) << run.err;
    EXPECT_EQ(c.err, run.err);
    EXPECT_LT(run.seconds, 2.0);
#ifndef FBRENEW_TEST_SANITIZED
    // A sanitizer's own memory comes on top.
    if (!TestingWindowsBuild()) {
      EXPECT_LT(run.max_rss_kib, 64 * 1024);
    }
#endif
    std::string after = ReadFileBytes(dir.File("files.bbs"));
    if (!c.after.empty()) {
      EXPECT_EQ(c.after, after);
    } else {
      EXPECT_EQ(std::string("NEW.ZIP      ") + std::string(100, '?'),
                after.substr(0, 113));
      EXPECT_EQ(std::string::npos, after.find("\xE2"));
    }
  }
}

// Terminal codes go from a description as a terminal would take them: the
// 8-bit ones (C1) too where the text is UTF-8, and only there: in CP437 the
// byte 0x9B is a character. A UTF-8 byte-order mark is no part of the text.
TEST(E2eDescriptions, DescriptionFilesInUtf8) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string file;
    std::string entry;
  };
  const std::string kC1 =
      "\xC2\x9B" "2J\xC2\x9B" "1;31mHello\xC2\x9B" "0m "
      "\xC2\x9D" "0;evil title\x07World\xC2\x9D" "8;;http://x\xC2\x9C!";
  const Case cases[] = {
      {"C1 codes, -C utf-8", {"-C", "utf-8"}, kC1, "Hello World!"},
      // Without -C, UTF-8 text is written as typed words are: as it is on
      // Linux, in the console's code page on Windows.
      {"C1 codes, UTF-8 without -C", {}, kC1 + " caf\xC3\xA9",
       TestingWindowsBuild() ? "Hello World! caf\x82"
                             : "Hello World! caf\xC3\xA9"},
      {"a CP437 text keeps its 0x9B", {}, "5 \x9B, 5 \x9B\xDB",
       "5 \x9B, 5 \x9B\xDB"},
      // The file is taken as UTF-8 or not as a whole.
      {"a CP437 text with a line that reads as UTF-8", {},
       "caf\x82\r\n\xC3\xA9t\xC3\xA9",
       "caf\x82\r\n             | \xC3\xA9t\xC3\xA9"},
      // An overlong form of a C1 code is no character.
      {"an overlong CSI, -C utf-8", {"-C", "utf-8"}, "a\xE0\x82\x9B" "2Jb",
       "a???2Jb"},
      {"a byte-order mark", {}, "\xEF\xBB\xBF" "First line",
       "First line"},
      {"a byte-order mark, -C cp437", {"-C", "cp437"},
       "\xEF\xBB\xBF" "caf\xC3\xA9", "caf\x82"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteFileBytes(dir.File("desc.txt"), c.file);
    std::vector<std::string> arguments = c.options;
    for (const char* word : {"-d", "desc.txt", "files.bbs", "/", "NEW.ZIP"}) {
      arguments.push_back(word);
    }
    RunResult run = RunProgram(arguments, dir.path());
    EXPECT_EQ(1, run.status) << run.err;
    EXPECT_EQ("", run.err);
    EXPECT_EQ("NEW.ZIP      " + c.entry + "\r\n",
              ReadFileBytes(dir.File("files.bbs")));
  }
}

// A FILE_ID.DIZ is in the list's own code page where -C names a DOS one
// (a Russian area's DIZ is CP866 like its list), else in CP437, unless
// --diz-charset says otherwise.
TEST(E2eDescriptions, TheCharacterSetOfAFileIdDiz) {
  SKIP_WITHOUT_TOOL("zip", "zip");
  // "Игра" (a game) in CP866, in Windows-1251 and in UTF-8.
  const std::string cp866 = "\x88\xA3\xE0\xA0";
  const std::string cp1251 = "\xC8\xE3\xF0\xE0";
  const std::string utf8 = "\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0";
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string diz;
    std::string entry;
  };
  const Case cases[] = {
      {"the list's DOS code page", {"-C", "cp866"}, cp866, cp866},
      {"said by --diz-charset", {"-C", "cp866", "--diz-charset", "cp1251"},
       cp1251, cp866},
      {"UTF-8 into a UTF-8 list", {"-C", "utf-8", "--diz-charset", "utf-8"},
       utf8 + "\xC2\x9B" "1mX", utf8 + "X"},
      {"CP437 for a list in no DOS code page", {"-C", "utf-8"}, "caf\x82",
       "caf\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    MakeZip(dir, "GAME.ZIP", {{"FILE_ID.DIZ", c.diz + "\r\n"}});
    std::vector<std::string> arguments = c.options;
    for (const char* word : {"--diz", "GAME.ZIP", "files.bbs", "/", "GAME.ZIP"}) {
      arguments.push_back(word);
    }
    RunResult run = RunProgram(arguments, dir.path());
    EXPECT_EQ(1, run.status) << run.err;
    EXPECT_EQ("", run.err);
    EXPECT_EQ("GAME.ZIP     " + c.entry + "\r\n",
              ReadFileBytes(dir.File("files.bbs")));
  }
  ScopedTempDir dir;
  RunResult run = RunProgram({"--diz-charset", "cp999", "--diz", "GAME.ZIP",
                              "files.bbs", "/", "GAME.ZIP"},
                             dir.path());
  EXPECT_EQ(2, run.status);
  EXPECT_EQ("fbrenew: usage: unknown character set 'cp999'\n", run.err);
}

TEST(E2eDescriptions, UsageErrors) {
  ScopedTempDir dir;
  WriteFileBytes(dir.File("cmds.txt"), "/ A.ZIP\n");
  struct Case {
    std::vector<std::string> arguments;
    const char* err;
  };
  const Case cases[] = {
      {{"-d", "a", "--diz", "b", "files.bbs", "/", "X.ZIP"},
       "fbrenew: usage: -d and --diz: one description at a time\n"},
      {{"-d", "a", "-f", "cmds.txt", "files.bbs"},
       "fbrenew: usage: -d and --diz describe the edit on the command line, "
       "not -f's\n"},
  };
  for (const Case& c : cases) {
    RunResult run = RunProgram(c.arguments, dir.path());
    EXPECT_EQ(2, run.status);
    EXPECT_EQ(c.err, run.err);
  }
  EXPECT_EQ("cmds.txt\n", ListDirectory(dir.path()));
}

// Text from a commands file gives the list the bytes the same words give
// when typed: on Windows a UTF-8 file is converted to the console's code
// page as typed words are; on Linux bytes stay as they are. A name the
// list's character set cannot hold is refused, and paths in messages are in
// the console's code page.
TEST(E2eDescriptions, CommandsFileTextAsTypedAndNamesTheListCannotHold) {
  const bool windows = TestingWindowsBuild();
  ScopedTempDir dir;
  WriteFileBytes(dir.File("cmds.txt"), "/ CAFE.ZIP caf\xC3\xA9\n");
  RunResult run = RunProgram({"-f", "cmds.txt", "files.bbs"}, dir.path());
  EXPECT_EQ(1, run.status) << run.err;
  EXPECT_EQ(windows ? "CAFE.ZIP     caf\x82\r\n" : "CAFE.ZIP     caf\xC3\xA9\r\n",
            ReadFileBytes(dir.File("files.bbs")));

  // Cyrillic in CP437: as '?' it would be another name.
  const std::string cyrillic = "\xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB.zip";
  WriteFileBytes(dir.File("cmds.txt"), "/ " + cyrillic + " x\n");
  run = RunProgram({"-C", "cp437", "-f", "cmds.txt", "files.bbs"}, dir.path());
  EXPECT_EQ(2, run.status);
  EXPECT_EQ("fbrenew: cmds.txt:1: the name " + cyrillic +
                " cannot be written in cp437\n",
            run.err);
  if (!windows) {
    run = RunProgram({"-C", "cp437", "files.bbs", "/", cyrillic}, dir.path());
    EXPECT_EQ(2, run.status);
    EXPECT_EQ("fbrenew: files.bbs: the name " + cyrillic +
                  " cannot be written in cp437\n",
              run.err);
  }
  EXPECT_EQ(windows ? "CAFE.ZIP     caf\x82\r\n" : "CAFE.ZIP     caf\xC3\xA9\r\n",
            ReadFileBytes(dir.File("files.bbs")));

  // The typed path "café/files.bbs" (in the wine test locale's code page
  // 1252 on Windows), whose directory is missing.
  const std::string path = windows ? "caf\xE9/files.bbs" : "caf\xC3\xA9/files.bbs";
  run = RunProgram({path, "/", "A.ZIP"}, dir.path());
  EXPECT_EQ(2, run.status);
  EXPECT_EQ(std::string("fbrenew: ") +
                (windows ? "caf\x82/files.bbs" : "caf\xC3\xA9/files.bbs") +
                ": No such file or directory\n",
            run.err);
}

}  // namespace
}  // namespace fbrenew
