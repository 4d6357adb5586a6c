/*
 * Gives WritePieces its default for every WritableFile: each piece goes through Write in order,
 * stopping at the first failure.
 */
#include "filesystem/file_system.h"

namespace fbrenew {

bool WritableFile::WritePieces(const ByteSpan* pieces, std::size_t count,
                               std::string* reason) {
  for (std::size_t i = 0; i < count; ++i) {
    // On failure the pieces before it stay written, and `reason` is whatever Write set.
    if (!Write(pieces[i].data, pieces[i].size, reason)) return false;
  }
  return true;
}

}  // namespace fbrenew
