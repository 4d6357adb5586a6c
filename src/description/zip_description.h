// ReadArchiveDescription for ZIP archives alone, through zlib: the Windows
// build's reader, where libarchive is not at hand. Its tests and its fuzz
// target build it on Linux too.
#ifndef FBRENEW_DESCRIPTION_ZIP_DESCRIPTION_H_
#define FBRENEW_DESCRIPTION_ZIP_DESCRIPTION_H_

#include "description/archive_description.h"

namespace fbrenew {

// ReadArchiveDescription's contract, for ZIP. The archive is read front to
// back through its local headers, up to the central directory; members
// stored (method 0) or deflated (method 8) can be read. Anything that does
// not start with a local header (or, for an empty archive, the end record)
// is kNotAnArchive. kDamaged for: a cut-short archive, a bad header, a CRC
// or size mismatch, an encrypted or otherwise unreadable description
// member, and a skipped member whose end cannot be found (sizes after the
// data, and neither stored with its size in the header nor deflated).
ArchiveDescription ReadZipDescription(const ArchiveReader& reader);

}  // namespace fbrenew

#endif  // FBRENEW_DESCRIPTION_ZIP_DESCRIPTION_H_
