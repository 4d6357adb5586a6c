// A file system whose files live in memory, for the tests of logic that
// need files but not a disk: loading and saving lists, edit sessions, the
// replacement of a list, whole-list upkeep. It behaves as the platforms'
// file systems do where the program relies on them (a temporary file goes
// unless kept, renames replace in one step, a second name shares the file,
// a lock held is busy for every other lock of the same file), and runs the
// same on every build. Where the real file system is the point (locks
// between processes, permissions, kills), tests use the real one.
//
// Paths are strings with '/' between their parts; "./x" is "x". The
// directory "." and every directory made with MakeDirectory exist; a file
// can be put only in a directory that exists.
#ifndef FBRENEW_TESTS_TESTUTIL_MEMORY_FILE_SYSTEM_H_
#define FBRENEW_TESTS_TESTUTIL_MEMORY_FILE_SYSTEM_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "filesystem/file_system.h"

namespace fbrenew {

class MemoryFileSystem : public FileSystem {
 public:
  MemoryFileSystem();

  // --- What a test sets up and looks at ----------------------------------
  void MakeDirectory(const std::string& path);
  // Writes a file with `bytes`, replacing what was there.
  void WriteFile(const std::string& path, const std::string& bytes);
  // The file's bytes, links followed; "<missing>" when there is none.
  std::string ReadFile(const std::string& path) const;
  bool Exists(const std::string& path) const;
  // A symbolic link at `path` to `target` (a path, kept as it is).
  void MakeLink(const std::string& path, const std::string& target);
  // A file the user may not write (CheckWritable says kDenied).
  void SetReadOnly(const std::string& path, bool read_only);
  // The names in `directory`, sorted, one per line ("" when none).
  std::string List(const std::string& directory) const;

  // --- FileSystem -----------------------------------------------------------
  LockStatus LockList(const std::string& path, double wait_seconds,
                      std::unique_ptr<ListLock>* lock,
                      std::string* reason) override;
  FileStatus OpenForReading(const std::string& path,
                            std::unique_ptr<ReadableFile>* file,
                            std::string* reason) override;
  FileStatus Stat(const std::string& path, FileInfo* info,
                  std::string* reason) override;
  bool ResolveLinks(const std::string& path, std::string* target,
                    std::string* reason) override;
  FileStatus ReadDirectory(const std::string& path, DirectoryRead read,
                           std::vector<DirectoryEntry>* entries,
                           std::string* reason) override;
  // The time ReadDirectory gives a file (0 unless set).
  void SetModified(const std::string& path, std::int64_t modified);
  FileStatus CheckWritable(const std::string& path,
                           std::string* reason) override;
  FileStatus CreateTemporary(const std::string& name,
                             std::unique_ptr<WritableFile>* file,
                             std::string* reason) override;
  FileStatus Rename(const std::string& from, const std::string& to,
                    bool replace, std::string* reason) override;
  FileStatus LinkOrCopy(const std::string& from, const std::string& to,
                        std::string* reason) override;
  FileStatus Remove(const std::string& path, std::string* reason) override;
  bool RemoveAbandoned(const std::string& path,
                       const std::string& list) override;
  bool FindByPrefix(const std::string& prefix,
                    std::vector<std::string>* paths) override;
  void FlushDirectory(const std::string&) override {}
  std::string DirectoryOf(const std::string& path) const override;
  std::string FileNameOf(const std::string& path) const override;
  std::string Join(const std::string& directory,
                   const std::string& name) const override;
  std::unique_ptr<StopHold> HoldStopSignals() override;

 private:
  friend class MemoryListLock;
  friend class MemoryWritableFile;

  struct Contents {
    std::string bytes;
    std::uint64_t index = 0;
    bool read_only = false;
    std::int64_t modified = 0;
  };
  struct Entry {
    enum class Kind { kFile, kDirectory, kLink } kind = Kind::kFile;
    std::shared_ptr<Contents> contents;  // kFile
    std::string link;                    // kLink: where it leads
  };

  static std::string Normal(const std::string& path);
  const Entry* Find(const std::string& path) const;
  // Follows links from `path`; the final path (which may not exist).
  std::string Follow(const std::string& path) const;
  bool DirectoryExists(const std::string& path) const;
  std::shared_ptr<Contents> NewContents(const std::string& bytes);
  std::string LockKey(const std::string& target) const;

  std::map<std::string, Entry> entries_;
  std::set<std::string> locked_;         // keys of the locks held
  std::set<std::string> open_for_writing_;  // temporary files not yet closed
  std::uint64_t next_index_ = 1;
};

}  // namespace fbrenew

#endif  // FBRENEW_TESTS_TESTUTIL_MEMORY_FILE_SYSTEM_H_
