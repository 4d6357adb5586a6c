// The Windows build reads ZIP alone: Debian has no libarchive for mingw-w64.
#include "description/archive_description.h"
#include "description/zip_description.h"

namespace fbrenew {

ArchiveDescription ReadArchiveDescription(ArchiveSource& source,
                                          const DescriptionBudget& budget) {
  return ReadZipDescription(source, budget);
}

const char* ArchiveFormatsRead() { return "ZIP"; }

}  // namespace fbrenew
