// Reads the descriptions of uploaded archives for a run, within a budget.
// Archives come from strangers and the program often runs as root from
// cron: a crafted archive must cost no more than DescriptionBudget says,
// and the run goes on with the archive's entry as typed.
//
// One reader serves a whole run: open it once, then ask it for one archive
// after another.
//
//   std::unique_ptr<DescriptionReader> reader = DescriptionReader::Open();
//   for (const std::string& path : archives) {
//     ArchiveDescription found = reader->Read(path);
//     ...
//   }
//
// On Linux the archives are read in a child process that the reader starts
// once and keeps for the run (description_reader_posix.cc): libarchive's
// decompressors run there under an address-space limit and a processor-time
// timer, and the reader gives up on a child that passes the wall-clock
// budget. A child stopped that way is replaced for the next archive. On
// Windows the ZIP reader runs in the program itself
// (description_reader_win32.cc): zlib's memory is bounded by its window, and
// the reader keeps to the byte and time budget as it goes.
#ifndef FBRENEW_DESCRIPTION_DESCRIPTION_READER_H_
#define FBRENEW_DESCRIPTION_DESCRIPTION_READER_H_

#include <memory>
#include <string>

#include "description/archive_description.h"

namespace fbrenew {

class DescriptionReader {
 public:
  // A reader for a run, each archive within `budget`. Never null: a reader
  // that cannot be started says so (kNoReader) for each archive.
  static std::unique_ptr<DescriptionReader> Open(
      const DescriptionBudget& budget = DescriptionBudget());

  DescriptionReader() = default;
  DescriptionReader(const DescriptionReader&) = delete;
  DescriptionReader& operator=(const DescriptionReader&) = delete;
  virtual ~DescriptionReader();

  // The description of the archive at `path` (relative to the current
  // directory), as ReadArchiveDescription finds it; kCannotOpen when the
  // file cannot be opened, kOverBudget when reading it went past the
  // budget. Any number of calls, in any order.
  virtual ArchiveDescription Read(const std::string& path) = 0;
};

}  // namespace fbrenew

#endif  // FBRENEW_DESCRIPTION_DESCRIPTION_READER_H_
