// ReadArchiveDescription for ZIP archives alone, through zlib: the Windows
// build's reader, where libarchive is not at hand. Its tests and its fuzz
// target build it on Linux too.
#ifndef FBRENEW_DESCRIPTION_ZIP_DESCRIPTION_H_
#define FBRENEW_DESCRIPTION_ZIP_DESCRIPTION_H_

#include "description/archive_description.h"

namespace fbrenew {

// ReadArchiveDescription's contract, for ZIP. The archive is read as unzip
// reads it: its end record, its central directory, then the local header
// and the data of the one member chosen; the rest of the archive is never
// read. Members stored (method 0) or deflated (method 8) can be read; an
// encrypted description member, or one compressed otherwise (bzip2, LZMA
// ...), is kUnreadable. Anything that does not start with a local header
// (or, for an empty archive, the end record) is kNotAnArchive. kDamaged
// for: an archive without its end record (cut short), a bad central
// directory or local header, and a CRC or size mismatch of the member read.
// kOverBudget once the member's data passes the budget's decompressed
// bytes, or the reading its processor time (counted on the clock: nothing
// else runs in the reading).
ArchiveDescription ReadZipDescription(ArchiveSource& source,
                                      const DescriptionBudget& budget);

}  // namespace fbrenew

#endif  // FBRENEW_DESCRIPTION_ZIP_DESCRIPTION_H_
