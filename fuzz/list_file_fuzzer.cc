// Fuzzes the list file's reader and writer through real files. For any bytes:
// - loading never crashes, and yields lines free of CR, LF, NUL and Ctrl-Z;
// - the lines saved as a new list are written with CR LF after each line;
// - loading that file gives the same lines again and an empty last line
//   (the one its final CR LF ends), but for a list of empty lines only,
//   which reads back as it was (its first CR is taken as the partner of a
//   line end before the first line, the final one makes up for it);
// - a file with CR LF between its lines and no NUL, lone CR or LF, or Ctrl-Z
//   comes back byte for byte, unless it is nothing but CR LF pairs; so does
//   one whose line ends are all LF, with no NUL, CR or Ctrl-Z.
// Half of the inputs are put behind 64 KiB of plain lines, so that they
// straddle the end of the reader's first block.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "collection/option_collection.h"
#include "fuzz/fuzz_files.h"

namespace fbrenew {
namespace {

[[noreturn]] void Fail(const char* what, const std::string& input) {
  std::fprintf(stderr, "list file fuzzer: %s (input of %zu bytes)\n", what,
               input.size());
  std::abort();
}

std::vector<std::string> LinesOf(OptionCollection& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.ItemCount(); ++i) {
    const char* line = static_cast<const char*>(list.ItemAt(i));
    lines.push_back(line != nullptr ? line : "");
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string bytes;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i != 0) bytes += "\r\n";
    bytes += lines[i];
  }
  return bytes;
}

bool AllEmpty(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (!line.empty()) return false;
  }
  return true;
}

// CR LF between lines, and no NUL, lone CR or LF, or Ctrl-Z.
bool IsPlainCrLfFile(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == 0 || c == 0x1A) return false;
    if (c == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) {
      return false;
    }
    if (c == '\n' && (i == 0 || bytes[i - 1] != '\r')) return false;
  }
  return true;
}

// LF line ends only, and no NUL, CR or Ctrl-Z.
bool IsPlainLfFile(const std::string& bytes) {
  if (bytes.find('\n') == std::string::npos) return false;
  return bytes.find_first_of(std::string("\r\0\x1A", 3)) == std::string::npos;
}

bool OnlyCrLfPairs(const std::string& bytes) {
  if (bytes.empty()) return false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != (i % 2 == 0 ? '\r' : '\n')) return false;
  }
  return bytes.size() % 2 == 0;
}

}  // namespace
}  // namespace fbrenew

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace fbrenew;
  // An odd first byte puts the rest of the input just past 64 KiB of plain
  // lines, the last of which may be cut anywhere, even between its CR and
  // LF: the reader's blocks then end inside the fuzzed bytes.
  std::string input;
  if (size > 0 && (data[0] & 1) != 0) {
    // 64 lines of 1,024 bytes, less 0 to 127 bytes: a cut of one byte
    // falls between CR and LF.
    const std::size_t filler = 65536 - (data[0] >> 1);
    const std::string line = "FILLER.ZIP " + std::string(1011, 'x') + "\r\n";
    while (input.size() < filler) input += line;
    input.resize(filler);
    ++data;
    --size;
  }
  input.append(reinterpret_cast<const char*>(data), size);
  const std::string first = ScratchDirectory() + "/first.bbs";
  const std::string second = ScratchDirectory() + "/second.bbs";
  WriteBytes(first, input);
  unlink(second.c_str());
  std::ostringstream reports;

  std::vector<std::string> lines;
  {
    OptionCollection list(16, 16, first.c_str(), &SystemFileSystem());
    list.SetReportStream(&reports);
    if (list.load_status() == LoadStatus::kFailed) {
      // Only for a line over 65,534 characters or more than 16,380 lines;
      // such a list is never written back.
      if (list.ItemCount() != 0 || list.clean())
        Fail("failed load kept", input);
      if (list.WriteListFile(SystemFileSystem()) != SaveStatus::kFailed) {
        Fail("a list that failed to load was saved", input);
      }
      unlink(first.c_str());
      return 0;
    }
    if (list.load_status() != LoadStatus::kLoaded || !list.clean()) {
      Fail("an existing file did not load", input);
    }
    lines = LinesOf(list);
    // Written back as it is.
    list.set_clean(false);
    if (list.WriteListFile(SystemFileSystem()) != SaveStatus::kWritten) {
      Fail("the list could not be saved back", input);
    }
    const std::string resaved = ReadBytes(first);
    if (IsPlainCrLfFile(input) && !OnlyCrLfPairs(input) && resaved != input) {
      Fail("a CR LF file did not come back byte for byte", input);
    }
    if (IsPlainLfFile(input) && resaved != input) {
      Fail("an LF file did not come back byte for byte", input);
    }
  }
  for (const std::string& line : lines) {
    if (line.find_first_of(std::string("\r\n\0\x1A", 4)) != std::string::npos) {
      Fail("a line holds a line end or Ctrl-Z", input);
    }
  }

  // Saved under another name: a missing file loads empty and not clean.
  {
    OptionCollection copy(16, 16, second.c_str(), &SystemFileSystem());
    copy.SetReportStream(&reports);
    if (copy.load_status() != LoadStatus::kMissing || copy.clean()) {
      Fail("a missing file did not load as missing", input);
    }
    for (const std::string& line : lines) copy.AddLine(line.c_str());
    if (copy.WriteListFile(SystemFileSystem()) != SaveStatus::kWritten || !copy.clean()) {
      Fail("the save failed", input);
    }
  }
  const std::string saved = ReadBytes(second);
  if (saved != Joined(lines) + (lines.empty() ? "" : "\r\n")) {
    Fail("the saved bytes are not the lines", input);
  }

  std::vector<std::string> again;
  {
    OptionCollection reloaded(16, 16, second.c_str(), &SystemFileSystem());
    reloaded.SetReportStream(&reports);
    if (reloaded.load_status() != LoadStatus::kLoaded) {
      Fail("the saved file did not load", input);
    }
    again = LinesOf(reloaded);
  }
  std::vector<std::string> expected = lines;
  if (!AllEmpty(lines)) expected.push_back("");
  if (again != expected) Fail("the saved file reads back as other lines", input);
  if (!reports.str().empty()) Fail("a collection error was reported", input);
  unlink(first.c_str());
  unlink(second.c_str());
  return 0;
}
