// A file system for tests that passes every call on to another one (the
// real one, on real files) except the step it is told to make fail: the
// in-process way to a full disk, a failing flush or a refused rename, on
// every platform the tests build for.
#ifndef FBRENEW_TESTS_TESTUTIL_FAULTY_FILE_SYSTEM_H_
#define FBRENEW_TESTS_TESTUTIL_FAULTY_FILE_SYSTEM_H_

#include <cstddef>
#include <memory>
#include <string>

#include "filesystem/file_system.h"

namespace fbrenew {

class FaultyFileSystem : public FileSystem {
 public:
  enum class Step {
    kNone,
    kLock,     // LockList
    kOpen,     // opening the locked list for reading
    kRead,     // one Read of the list
    kCreate,   // CreateNewVersion
    kWrite,    // one Write of the new version
    kSync,
    kClose,
    kBackup,
    kReplace,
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
  bool CreateNewVersion(const std::string& path, std::unique_ptr<NewFile>* file,
                        std::string* reason) override;
  int RemoveLeftovers(const std::string& path) override;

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
  int calls_[10] = {};
};

}  // namespace fbrenew

#endif  // FBRENEW_TESTS_TESTUTIL_FAULTY_FILE_SYSTEM_H_
