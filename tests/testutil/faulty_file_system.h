// A file system for tests that passes every call on to another one (the
// real one, on real files) except the step it is told to make fail: the
// in-process way to a full disk, a failing flush or a refused rename, on
// every platform the tests build for.
#ifndef FBRENEW_TESTS_TESTUTIL_FAULTY_FILE_SYSTEM_H_
#define FBRENEW_TESTS_TESTUTIL_FAULTY_FILE_SYSTEM_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "filesystem/file_system.h"

namespace fbrenew {

class FaultyFileSystem : public FileSystem {
 public:
  enum class Step {
    kNone,
    kLock,     // LockList
    kOpen,     // opening the locked list for reading
    kRead,     // one Read of the list
    kCreate,   // CreateTemporary
    kWrite,    // one Write of the new version
    kSync,     // its Flush
    kKeep,     // its Keep
    kClose,
    kBackup,   // LinkOrCopy: the old list's second name
    kReplace,  // one Rename
  };

  explicit FaultyFileSystem(FileSystem& real) : real_(real) {}

  // Makes call number `nth` (from 1) of `step` fail with `reason`. A failing
  // write first passes `bytes_first` bytes of its data on, as a disk that
  // fills up part-way does.
  void FailAt(Step step, int nth, std::string reason,
              std::size_t bytes_first = 0);

  // True when the fault was reached.
  bool fired() const { return fired_; }
  // Calls of `step` so far.
  int calls(Step step) const { return calls_[static_cast<int>(step)]; }

  LockStatus LockList(const std::string& path, double wait_seconds,
                      std::unique_ptr<ListLock>* lock,
                      std::string* reason) override;
  FileStatus OpenForReading(const std::string& path,
                            std::unique_ptr<ReadableFile>* file,
                            std::string* reason) override;
  FileStatus CreateTemporary(const std::string& name,
                             std::unique_ptr<WritableFile>* file,
                             std::string* reason) override;
  FileStatus Rename(const std::string& from, const std::string& to,
                    bool replace, std::string* reason) override;
  FileStatus LinkOrCopy(const std::string& from, const std::string& to,
                        std::string* reason) override;

  // Passed on as they are.
  FileStatus Stat(const std::string& path, FileInfo* info,
                  std::string* reason) override {
    return real_.Stat(path, info, reason);
  }
  bool ResolveLinks(const std::string& path, std::string* target,
                    std::string* reason) override {
    return real_.ResolveLinks(path, target, reason);
  }
  FileStatus ReadDirectory(const std::string& path, DirectoryRead read,
                           std::vector<DirectoryEntry>* entries,
                           std::string* reason) override {
    return real_.ReadDirectory(path, read, entries, reason);
  }
  FileStatus CheckWritable(const std::string& path,
                           std::string* reason) override {
    return real_.CheckWritable(path, reason);
  }
  FileStatus Remove(const std::string& path, std::string* reason) override {
    return real_.Remove(path, reason);
  }
  bool RemoveAbandoned(const std::string& path,
                       const std::string& list) override {
    return real_.RemoveAbandoned(path, list);
  }
  bool FindByPrefix(const std::string& prefix,
                    std::vector<std::string>* paths) override {
    return real_.FindByPrefix(prefix, paths);
  }
  void FlushDirectory(const std::string& directory) override {
    real_.FlushDirectory(directory);
  }
  std::string DirectoryOf(const std::string& path) const override {
    return real_.DirectoryOf(path);
  }
  std::string FileNameOf(const std::string& path) const override {
    return real_.FileNameOf(path);
  }
  std::string Join(const std::string& directory,
                   const std::string& name) const override {
    return real_.Join(directory, name);
  }
  std::unique_ptr<StopHold> HoldStopSignals() override {
    return real_.HoldStopSignals();
  }

  // For the wrappers: counts a call of `step` and says whether it fails.
  bool Fails(Step step, std::string* reason);
  std::size_t bytes_first() const { return bytes_first_; }
  FileSystem& real() { return real_; }

 private:
  FileSystem& real_;
  Step step_ = Step::kNone;
  int nth_ = 0;
  std::string reason_;
  std::size_t bytes_first_ = 0;
  bool fired_ = false;
  int calls_[11] = {};
};

}  // namespace fbrenew

#endif  // FBRENEW_TESTS_TESTUTIL_FAULTY_FILE_SYSTEM_H_
