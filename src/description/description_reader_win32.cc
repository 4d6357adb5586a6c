// DescriptionReader on Windows: the ZIP reader runs in the program itself.
// It needs no process of its own to be held within the budget: zlib's
// inflate keeps its memory to a 32 KiB window whatever the archive says,
// the reader's own buffers are of fixed size, and the reader counts the
// decompressed bytes and watches the clock as it goes (ReadZipDescription).
// A job object would bound a child process the same way, at the cost of a
// second program to ship or start.
#include "description/description_reader.h"

#include <memory>
#include <new>
#include <string>

namespace fbrenew {
namespace {

class InProcessDescriptionReader : public DescriptionReader {
 public:
  explicit InProcessDescriptionReader(const DescriptionBudget& budget)
      : budget_(budget) {}

  ArchiveDescription Read(const std::string& path) override {
    ArchiveDescription result;
    std::unique_ptr<ArchiveSource> file;
    if (!OpenArchiveFile(path, &file, &result.reason)) {
      result.status = ArchiveDescriptionStatus::kCannotOpen;
      return result;
    }
    return ReadArchiveDescription(*file, budget_);
  }

 private:
  DescriptionBudget budget_;
};

}  // namespace

DescriptionReader::~DescriptionReader() = default;

std::unique_ptr<DescriptionReader> DescriptionReader::Open(
    const DescriptionBudget& budget) {
  return std::make_unique<InProcessDescriptionReader>(budget);
}

}  // namespace fbrenew
