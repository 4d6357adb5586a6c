// The program on copies of real files.bbs lists kept beside the project:
// a replace and an add on each, and nothing but the edited lines changes.
#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/program_runner.h"
#include "testutil/lines.h"
#include "testutil/temp_dir.h"

namespace fbrenew {
namespace {

const char kEntry[] = "NEWFILE.ZIP  New file";

std::vector<std::string> SampleFiles() {
  std::vector<std::string> names;
  if (DIR* dir = opendir(FBRENEW_SAMPLES_DIR)) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name[0] != '.' && name != "SOURCES.md") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The lines of a list as the program reads them (these samples hold no NUL,
// Ctrl-Z or lone CR): the final line end of an LF file ends its last line,
// that of a CR LF file an empty last line.
std::vector<std::string> Lines(const std::string& bytes, bool crlf) {
  std::string end = crlf ? "\r\n" : "\n";
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  for (;;) {
    std::string::size_type found = bytes.find(end, start);
    if (found == std::string::npos) break;
    lines.push_back(bytes.substr(start, found - start));
    start = found + end.size();
  }
  if (crlf || start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

// `lines` written back as the program writes the list `original`: in its
// own line ends, keeping an LF list's final LF.
std::string JoinAs(const std::vector<std::string>& lines,
                   const std::string& original, bool crlf) {
  std::string end = crlf ? "\r\n" : "\n";
  std::string bytes;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) bytes += end;
    bytes += lines[i];
  }
  if (!crlf && !original.empty() && original.back() == '\n') bytes += end;
  return bytes;
}

bool IsContinuation(const std::string& line) {
  std::string::size_type first = line.find_first_not_of(" \t");
  return first != std::string::npos && line[first] == '|';
}

class E2eSamples : public ::testing::Test {
 protected:
  void SetUp() override {
    samples_ = SampleFiles();
    if (samples_.empty()) GTEST_SKIP() << "no samples in " FBRENEW_SAMPLES_DIR;
  }
  std::vector<std::string> samples_;
};

TEST_F(E2eSamples, ReplaceChangesOnlyTheEntryAndItsContinuations) {
  for (const std::string& name : samples_) {
    SCOPED_TRACE(name);
    std::string original =
        ReadFileBytes(std::string(FBRENEW_SAMPLES_DIR) + "/" + name);
    bool crlf = original.find("\r\n") != std::string::npos;
    std::vector<std::string> lines = Lines(original, crlf);

    // The first line that starts with a file name: a letter or digit.
    std::size_t k = 0;
    while (k < lines.size() && !(lines[k].size() > 0 && isalnum(
                                     static_cast<unsigned char>(lines[k][0])))) {
      ++k;
    }
    ASSERT_LT(k, lines.size());
    std::string old_name = lines[k].substr(0, lines[k].find(' '));

    std::vector<std::string> expected = lines;
    expected[k] = kEntry;
    while (k + 1 < expected.size() && IsContinuation(expected[k + 1])) {
      expected.erase(expected.begin() + static_cast<long>(k) + 1);
    }

    // Plain indented lines below the entry stay, with a warning.
    std::size_t indented = 0;
    while (k + 1 + indented < expected.size()) {
      const std::string& line = expected[k + 1 + indented];
      if (line.empty() || line[0] != ' ' ||
          line.find_first_not_of(" \t") == std::string::npos) {
        break;
      }
      ++indented;
    }
    std::string warning;
    if (indented > 0) {
      warning = "fbrenew: files.bbs: " + std::to_string(indented) +
                " indented line" + (indented == 1 ? "" : "s") + " below " +
                old_name + " kept in the list (-i takes them along)\n";
    }

    ScopedTempDir dir;
    WriteFileBytes(dir.File("files.bbs"), original);
    RunResult result = RunProgram(
        {"files.bbs", old_name, "NEWFILE.ZIP", "New", "file"}, dir.path());
    EXPECT_EQ(1, result.status) << result.err;
    EXPECT_EQ(warning, result.err);
    // Byte for byte the list, in its own line ends, but for the entry.
    EXPECT_TRUE(JoinAs(expected, original, crlf) ==
                ReadFileBytes(dir.File("files.bbs")));
  }
}

TEST_F(E2eSamples, AddInsertsExactlyOneLine) {
  for (const std::string& name : samples_) {
    for (const char* group : {"/", "/S", "/2", "/S-1"}) {
      SCOPED_TRACE(name + " " + group);
      std::string original =
          ReadFileBytes(std::string(FBRENEW_SAMPLES_DIR) + "/" + name);
      bool crlf = original.find("\r\n") != std::string::npos;
      std::vector<std::string> lines = Lines(original, crlf);

      ScopedTempDir dir;
      WriteFileBytes(dir.File("files.bbs"), original);
      RunResult result = RunProgram(
          {"files.bbs", group, "NEWFILE.ZIP", "New", "file"}, dir.path());
      EXPECT_EQ(1, result.status) << result.err;
      std::string after = ReadFileBytes(dir.File("files.bbs"));
      std::vector<std::string> after_lines = Lines(after, crlf);
      ASSERT_EQ(lines.size() + 1, after_lines.size());
      auto inserted = std::find(after_lines.begin(), after_lines.end(),
                                std::string(kEntry));
      ASSERT_NE(after_lines.end(), inserted);
      after_lines.erase(inserted);
      EXPECT_EQ(lines, after_lines);
      // Only the entry and its line end, in the list's own line ends.
      EXPECT_EQ(original.size() + sizeof kEntry - 1 + (crlf ? 2 : 1),
                after.size());
    }
  }
}

}  // namespace
}  // namespace fbrenew
