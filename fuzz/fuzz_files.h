// Helpers shared by the fuzz targets: a scratch directory of the process's
// own, on a memory file system when there is one (the saves flush every
// file), and whole-file reads and writes.
#ifndef FBRENEW_FUZZ_FUZZ_FILES_H_
#define FBRENEW_FUZZ_FUZZ_FILES_H_

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fbrenew {

// Created on first use; removed when the process ends, once the target has
// removed its files.
inline const std::string& ScratchDirectory() {
  static const std::string path = [] {
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "";
    if (base.empty()) {
      const char* tmp = std::getenv("TMPDIR");
      base = tmp != nullptr && *tmp != 0 ? tmp : "/tmp";
    }
    std::string pattern = base + "/fbrenew-fuzz-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (mkdtemp(buffer.data()) == nullptr) {
      std::perror("fbrenew fuzz: mkdtemp");
      std::abort();
    }
    static std::string made = buffer.data();
    // The targets remove their files after each input.
    std::atexit([] { rmdir(made.c_str()); });
    return made;
  }();
  return path;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr ||
      std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
      std::fclose(file) != 0) {
    std::perror("fbrenew fuzz: write");
    std::abort();
  }
}

inline std::string ReadBytes(const std::string& path) {
  std::string bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return "<missing>";
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    bytes.append(buffer, n);
  }
  std::fclose(file);
  return bytes;
}

}  // namespace fbrenew

#endif  // FBRENEW_FUZZ_FUZZ_FILES_H_
