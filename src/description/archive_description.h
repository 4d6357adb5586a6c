// The description an uploader put inside an archive: the FILE_ID.DIZ (or,
// without one, the DESC.SDI) at the top of the archive, as raw bytes for
// CleanDescriptionText. Which archive formats can be read depends on the
// build: libarchive's on Linux (archive_description_libarchive.cc), ZIP
// through zlib on Windows (archive_description_zip.cc).
#ifndef FBRENEW_DESCRIPTION_ARCHIVE_DESCRIPTION_H_
#define FBRENEW_DESCRIPTION_ARCHIVE_DESCRIPTION_H_

#include <cstddef>
#include <functional>
#include <string>

namespace fbrenew {

// Reads up to `size` bytes of the archive into `buffer`: the count read, 0 at
// its end, or -1 on a read error with *reason set. The caller owns the file;
// this module never opens files. The reader is called in order from the
// archive's first byte on, never again after it returned 0 or -1.
using ArchiveReader =
    std::function<long(char* buffer, std::size_t size, std::string* reason)>;

enum class ArchiveDescriptionStatus {
  kFound,          // `text` holds the raw bytes of FILE_ID.DIZ (else DESC.SDI)
  kNoDescription,  // a readable archive without either member
  kNotAnArchive,   // the bytes are no archive format this build reads
  // An archive, but damaged, truncated or unreadable part-way; or a read
  // error.
  kDamaged,
  // The archive reader itself is missing (libarchive is not installed).
  kNoReader,
};

struct ArchiveDescription {
  ArchiveDescriptionStatus status = ArchiveDescriptionStatus::kNoDescription;
  std::string text;    // raw member bytes (not cleaned), for kFound
  std::string member;  // the member's name as stored in the archive, for kFound
  std::string reason;  // why, for kNotAnArchive and kDamaged: "not an archive"
};

// A member's bytes beyond this many are left out: a description is a few
// lines.
constexpr std::size_t kMaxArchiveDescriptionBytes = 64 * 1024;

// Looks for FILE_ID.DIZ, else DESC.SDI, among the archive's members: only at
// the top of the archive (a leading "./" is allowed, no other directory
// part), a regular file, its name in any case. FILE_ID.DIZ wins wherever it
// stands; of several members of one name the first counts. The reading
// stops at FILE_ID.DIZ; damage found before then makes the result kDamaged
// even when a DESC.SDI was read, since a FILE_ID.DIZ might have followed.
// The member's data is checked (CRC) where the format carries a check.
// For kDamaged after a read error, `reason` is the reader's reason.
ArchiveDescription ReadArchiveDescription(const ArchiveReader& reader);

// The formats ReadArchiveDescription reads, for messages and documentation:
// "ZIP, 7-Zip, RAR, LHA, tar, cab" on Linux, "ZIP" on Windows.
const char* ArchiveFormatsRead();

}  // namespace fbrenew

#endif  // FBRENEW_DESCRIPTION_ARCHIVE_DESCRIPTION_H_
