// Test helpers: a temporary directory that removes itself, and whole-file
// reads and writes of exact bytes.
#ifndef FBRENEW_TESTS_TESTUTIL_TEMP_DIR_H_
#define FBRENEW_TESTS_TESTUTIL_TEMP_DIR_H_

#include <string>

namespace fbrenew {

class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string File(const std::string& name) const;

 private:
  std::string path_;
};

// Writes `bytes` to `path`, replacing it.
void WriteFileBytes(const std::string& path, const std::string& bytes);
// The bytes of `path`; "<missing>" when it cannot be read.
std::string ReadFileBytes(const std::string& path);
// True when `path` exists.
bool FileExists(const std::string& path);
// The names in directory `path`, sorted, "." and ".." left out.
std::string ListDirectory(const std::string& path);

}  // namespace fbrenew

#endif  // FBRENEW_TESTS_TESTUTIL_TEMP_DIR_H_
