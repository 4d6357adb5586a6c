// libFuzzer target for what the program reads besides the list: an
// uploader's archive (the ZIP reader of the Windows program), the text of
// a description, and a commands file. Crashes, leaks and undefined behaviour
// are found by the sanitizers; the invariants below by abort().
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "charset/charset.h"
#include "description/description_text.h"
#include "description/zip_description.h"
#include "driver/commands_file.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

// The input's bytes, at most `piece` bytes a read.
class Pieces : public fbrenew::ArchiveSource {
 public:
  Pieces(const std::string& bytes, std::size_t piece)
      : bytes_(bytes), piece_(piece) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  long ReadAt(std::uint64_t offset, char* buffer, std::size_t size,
              std::string*) override {
    if (offset >= bytes_.size()) return 0;
    std::size_t at = static_cast<std::size_t>(offset);
    std::size_t n = std::min({size, piece_, bytes_.size() - at});
    std::memcpy(buffer, bytes_.data() + at, n);
    given_ += n;
    return static_cast<long>(n);
  }
  std::uint64_t given() const { return given_; }

 private:
  const std::string& bytes_;
  std::size_t piece_;
  std::uint64_t given_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // The input as an archive, read in pieces of a size the input chooses,
  // within a budget of a few times its size.
  Pieces source(bytes, size == 0 ? 1 : data[0] % 7 + 1);
  fbrenew::DescriptionBudget budget;
  budget.decompressed_bytes = 1 << 20;
  fbrenew::ArchiveDescription found = fbrenew::ReadZipDescription(source, budget);
  if (found.status == fbrenew::ArchiveDescriptionStatus::kFound) {
    Require(found.text.size() <= fbrenew::kMaxArchiveDescriptionBytes);
  }
  // The bytes read: the end record's search, the directory and one member.
  Require(source.given() <= 2 * size + 2 * 65536);

  // The input as a description: clean lines, within the limits, whether
  // it is taken as a DOS code page or as UTF-8.
  for (fbrenew::TextEncoding encoding :
       {fbrenew::TextEncoding::kSingleByte, fbrenew::TextEncoding::kUtf8}) {
    fbrenew::DescriptionText text = fbrenew::CleanDescriptionText(bytes, encoding);
    Require(text.lines.size() <=
            static_cast<std::size_t>(fbrenew::kMaxDescriptionLines));
    for (const std::string& line : text.lines) {
      Require(line.find_first_of("\r\n\x1A\x1B") == std::string::npos);
      Require(line.empty() || line.back() != ' ');
      if (encoding == fbrenew::TextEncoding::kSingleByte) {
        Require(line.size() <= fbrenew::kMaxDescriptionWidth);
        continue;
      }
      // No C1 control is left, and a character counts one column.
      std::size_t columns = 0;
      for (std::size_t i = 0; i < line.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        Require(!(c == 0xC2 && i + 1 < line.size() &&
                  static_cast<unsigned char>(line[i + 1]) >= 0x80 &&
                  static_cast<unsigned char>(line[i + 1]) <= 0x9F));
        if ((c & 0xC0) != 0x80) ++columns;
      }
      Require(columns <= fbrenew::kMaxDescriptionWidth);
    }
    if (!text.lines.empty()) {
      Require(!text.lines.front().empty() && !text.lines.back().empty());
    }
  }
  // Cleaned as UTF-8, any text is UTF-8.
  for (const std::string& line :
       fbrenew::CleanDescriptionText(bytes, fbrenew::TextEncoding::kUtf8).lines) {
    Require(fbrenew::IsValidUtf8(line));
  }

  // The input as a commands file: each line has words, or an error and
  // none; no word holds a line end or a quote, and a blank or a tab only
  // where the line had quotes.
  for (const fbrenew::CommandsFileLine& line : fbrenew::SplitCommandsFile(bytes)) {
    Require(line.error.empty() != line.words.empty());
    for (const std::string& word : line.words) {
      Require(word.find_first_of("\n\"") == std::string::npos);
      Require(!word.empty() || bytes.find('"') != std::string::npos);
      Require(word.find_first_of(" \t") == std::string::npos ||
              bytes.find('"') != std::string::npos);
    }
  }
  return 0;
}
