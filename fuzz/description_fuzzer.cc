// libFuzzer target for what the program reads besides the list: an
// uploader's archive (the ZIP reader of the Windows program), the text of
// a description, and a commands file. Crashes, leaks and undefined behaviour
// are found by the sanitizers; the invariants below by abort().
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "description/description_text.h"
#include "description/zip_description.h"
#include "driver/commands_file.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // The input as an archive, read in pieces of a size the input chooses.
  std::size_t piece = size == 0 ? 1 : data[0] % 7 + 1;
  std::size_t at = 0;
  fbrenew::ArchiveDescription found = fbrenew::ReadZipDescription(
      [&](char* buffer, std::size_t wanted, std::string*) -> long {
        std::size_t n = size - at < wanted ? size - at : wanted;
        if (n > piece) n = piece;
        std::memcpy(buffer, bytes.data() + at, n);
        at += n;
        return static_cast<long>(n);
      });
  if (found.status == fbrenew::ArchiveDescriptionStatus::kFound) {
    Require(found.text.size() <= fbrenew::kMaxArchiveDescriptionBytes);
  }

  // The input as a description: clean lines, within the limits.
  fbrenew::DescriptionText text = fbrenew::CleanDescriptionText(bytes);
  Require(text.lines.size() <= static_cast<std::size_t>(fbrenew::kMaxDescriptionLines));
  for (const std::string& line : text.lines) {
    Require(line.size() <= fbrenew::kMaxDescriptionWidth);
    Require(line.find_first_of("\r\n\x1A\x1B") == std::string::npos);
    Require(line.empty() || line.back() != ' ');
  }
  if (!text.lines.empty()) {
    Require(!text.lines.front().empty() && !text.lines.back().empty());
  }

  // The input as a commands file: words without blanks or line ends.
  for (const fbrenew::CommandsFileLine& line : fbrenew::SplitCommandsFile(bytes)) {
    Require(!line.words.empty());
    for (const std::string& word : line.words) {
      Require(!word.empty() && word.find_first_of(" \n") == std::string::npos);
    }
  }
  return 0;
}
