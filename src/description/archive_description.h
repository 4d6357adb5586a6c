// The description an uploader put inside an archive: the FILE_ID.DIZ (or,
// without one, the DESC.SDI) at the top of the archive, as raw bytes for
// CleanDescriptionText. Which archive formats can be read depends on the
// build: libarchive's on Linux (archive_description_libarchive.cc), ZIP
// through zlib on Windows (archive_description_zip.cc).
//
// ReadArchiveDescription is the search itself, in the calling process, on
// bytes it can read at any offset. A run reads archives through a
// DescriptionReader (description_reader.h), which adds the limits on time
// and memory that an uploaded archive needs.
#ifndef FBRENEW_DESCRIPTION_ARCHIVE_DESCRIPTION_H_
#define FBRENEW_DESCRIPTION_ARCHIVE_DESCRIPTION_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace fbrenew {

// The bytes of an archive, read at any offset: a file (OpenArchiveFile), or
// bytes in memory in the tests. This module reads archives only through it.
class ArchiveSource {
 public:
  virtual ~ArchiveSource() = default;
  // The archive's size in bytes.
  virtual std::uint64_t Size() const = 0;
  // Reads up to `size` bytes from `offset` into `buffer`: the count read
  // (fewer than asked only at the end), 0 at or past the end, or -1 on a
  // read error with *reason set.
  virtual long ReadAt(std::uint64_t offset, char* buffer, std::size_t size,
                      std::string* reason) = 0;
};

enum class ArchiveDescriptionStatus {
  kFound,          // `text` holds the raw bytes of FILE_ID.DIZ (else DESC.SDI)
  kNoDescription,  // a readable archive without either member
  // The description member is there, but encrypted or stored with a
  // compression method this build cannot read; `reason` says which.
  kUnreadable,
  // The search went past its budget of decompressed bytes, time or memory
  // (`reason` says which) before it found or ruled out a description.
  kOverBudget,
  kNotAnArchive,  // the bytes are no archive format this build reads
  // An archive, but damaged, truncated or unreadable part-way; or a read
  // error.
  kDamaged,
  kCannotOpen,  // the file cannot be opened: `reason` is the system's
  // The archive reader itself is missing (libarchive is not installed), or
  // could not be started.
  kNoReader,
};

struct ArchiveDescription {
  ArchiveDescriptionStatus status = ArchiveDescriptionStatus::kNoDescription;
  std::string text;    // raw member bytes (not cleaned), for kFound
  std::string member;  // the member's name as stored in the archive, for kFound
                       // and kUnreadable
  std::string reason;  // why, for every status but kFound and kNoDescription
};

// A description that was not found, with `status` and why.
inline ArchiveDescription DescriptionFailure(ArchiveDescriptionStatus status,
                                             std::string reason) {
  ArchiveDescription result;
  result.status = status;
  result.reason = std::move(reason);
  return result;
}

// A member's bytes beyond this many are left out: a description is a few
// lines.
constexpr std::size_t kMaxArchiveDescriptionBytes = 64 * 1024;

// What the search for one archive's description may spend. A run spends
// each archive's budget anew, so that one bad upload among many costs no
// more than this and the others are still read.
struct DescriptionBudget {
  // Bytes decompressed: the data of the members read, and the decompressed
  // stream of a compressed tar (whose members must be decompressed to be
  // passed over). Ample for a FILE_ID.DIZ after a few hundred megabytes of
  // program; a bomb (a sparse or highly compressed member, whose declared
  // size may be 2^62 bytes) stops here.
  std::uint64_t decompressed_bytes = std::uint64_t{256} << 20;
  // Processor time, in seconds: what decompressing costs.
  double cpu_seconds = 1.0;
  // Time on the clock, in seconds: also waiting for a slow disk.
  double wall_seconds = 10.0;
  // Memory the decompressors may take (a 7-Zip or xz archive may declare a
  // dictionary of 4 GiB); the largest that common packers use is 64 MiB.
  std::uint64_t memory_bytes = std::uint64_t{256} << 20;
};

// Looks for FILE_ID.DIZ, else DESC.SDI, among the archive's members: only at
// the top of the archive (a leading "./" is allowed, no other directory
// part), a regular file, its name in any case. FILE_ID.DIZ wins wherever it
// stands; of several members of one name the first counts. A ZIP archive is
// read through its directory, and then only the chosen member's data; a
// 7-Zip archive's directory is read without its data, but the members
// before the chosen one are decompressed (within the budget); other formats
// are read from the start, and the reading stops at FILE_ID.DIZ (damage
// found before then makes the result kDamaged even when a DESC.SDI was
// read, since a FILE_ID.DIZ might have followed). The
// member's data is checked (CRC) where the format carries a check.
//
// Only the budget's decompressed bytes and (on Windows, where nothing else
// bounds it) its time are kept to here: the memory and the processor time
// of a decompressor are bounded by the process the search runs in (see
// DescriptionReader). For kDamaged after a read error, `reason` is the
// source's reason.
ArchiveDescription ReadArchiveDescription(ArchiveSource& source,
                                          const DescriptionBudget& budget);

// Opens the file at `path` as an ArchiveSource: true for a regular file,
// else false with the system's reason ("No such file or directory", "Is a
// directory", "not a regular file").
bool OpenArchiveFile(const std::string& path,
                     std::unique_ptr<ArchiveSource>* file, std::string* reason);

// The formats ReadArchiveDescription reads, for messages and documentation:
// "ZIP, 7-Zip, RAR, LHA, tar, cab" on Linux, "ZIP" on Windows.
const char* ArchiveFormatsRead();

}  // namespace fbrenew

#endif  // FBRENEW_DESCRIPTION_ARCHIVE_DESCRIPTION_H_
