#include "filesystem/file_system.h"

namespace fbrenew {

bool NewFile::WritePieces(const ByteSpan* pieces, std::size_t count,
                          std::string* reason) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!Write(pieces[i].data, pieces[i].size, reason)) return false;
  }
  return true;
}

std::string BackupName(const std::string& file_name) {
  std::string::size_type dot = file_name.rfind('.');
  // A leading dot starts a hidden name, not an extension.
  if (dot == std::string::npos || dot == 0) return file_name + ".bak";
  std::string extension = file_name.substr(dot);
  bool is_bak = extension.size() == 4 &&
                (extension[1] == 'b' || extension[1] == 'B') &&
                (extension[2] == 'a' || extension[2] == 'A') &&
                (extension[3] == 'k' || extension[3] == 'K');
  if (is_bak) return file_name + ".bak";
  return file_name.substr(0, dot) + ".bak";
}

}  // namespace fbrenew
