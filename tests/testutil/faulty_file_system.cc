/*
 * Wraps another FileSystem so that a test can make one chosen call fail. Every faultable call
 * first asks Fails, which counts calls per step and reports a fault only on the nth call of the
 * step set by FailAt. Locks, readable files and writable files that the real system hands out are
 * wrapped in classes holding the same FaultyFileSystem, so reads, writes, flushes and closes made
 * through them are counted and can fail too. A failing write may first pass part of its data on to
 * the real file.
 */
#include "testutil/faulty_file_system.h"

#include <utility>
#include <vector>

namespace fbrenew {
namespace {

using Step = FaultyFileSystem::Step;

// Passes reads on, counting each one as a kRead step.
class FaultyReadableFile : public ReadableFile {
 public:
  FaultyReadableFile(FaultyFileSystem& faults, std::unique_ptr<ReadableFile> real)
      : faults_(faults), real_(std::move(real)) {}
  long Read(char* buffer, std::size_t size, std::string* reason) override {
    // Fails counts this call even when kRead is not the step set to fail.
    if (faults_.Fails(Step::kRead, reason)) return -1;
    // Small reads, so that a fault can strike part-way through a list.
    return real_->Read(buffer, size < 4096 ? size : 4096, reason);
  }
  std::uint64_t SizeHint() const override { return real_->SizeHint(); }

 private:
  FaultyFileSystem& faults_;
  std::unique_ptr<ReadableFile> real_;
};

class FaultyListLock : public ListLock {
 public:
  FaultyListLock(FaultyFileSystem& faults, std::unique_ptr<ListLock> real)
      : faults_(faults), real_(std::move(real)) {}
  const std::string& target() const override { return real_->target(); }
  // The kOpen check comes before the real open, so a faulted open never reaches the real lock.
  FileStatus OpenList(std::unique_ptr<ReadableFile>* file,
                      std::string* reason) override {
    if (faults_.Fails(Step::kOpen, reason)) return FileStatus::kOtherError;
    std::unique_ptr<ReadableFile> real;
    FileStatus status = real_->OpenList(&real, reason);
    if (status == FileStatus::kOkay) {
      // Only a successful open is wrapped; otherwise `file` is left as it was.
      file->reset(new FaultyReadableFile(faults_, std::move(real)));
    }
    return status;
  }
  void LetGoOfList() override { real_->LetGoOfList(); }

 private:
  FaultyFileSystem& faults_;
  std::unique_ptr<ListLock> real_;
};

class FaultyWritableFile : public WritableFile {
 public:
  FaultyWritableFile(FaultyFileSystem& faults,
                     std::unique_ptr<WritableFile> real)
      : faults_(faults), real_(std::move(real)) {}
  bool Write(const char* data, std::size_t size, std::string* reason) override {
    // The fault's reason is kept apart, so that if the partial real write fails, its own reason is
    // the one reported.
    std::string failure;
    if (faults_.Fails(Step::kWrite, &failure)) {
      // With bytes_first 10 and a 4-byte write, all 4 bytes go on before the fault; with
      // bytes_first 0 nothing is written.
      std::size_t first = faults_.bytes_first() < size ? faults_.bytes_first() : size;
      if (first != 0 && !real_->Write(data, first, reason)) return false;
      *reason = failure;
      return false;
    }
    return real_->Write(data, size, reason);
  }
  bool WritePieces(const ByteSpan* pieces, std::size_t count,
                   std::string* reason) override {
    std::string failure;
    if (faults_.Fails(Step::kWrite, &failure)) {
      // The pieces as far as the first bytes_first bytes go.
      std::vector<ByteSpan> first;
      std::size_t left = faults_.bytes_first();
      for (std::size_t i = 0; i < count && left > 0; ++i) {
        std::size_t size = pieces[i].size < left ? pieces[i].size : left;
        first.push_back({pieces[i].data, size});
        left -= size;
      }
      if (!first.empty() &&
          !real_->WritePieces(first.data(), first.size(), reason)) {
        return false;
      }
      *reason = failure;
      return false;
    }
    return real_->WritePieces(pieces, count, reason);
  }
  bool Flush(const std::string& model, std::string* reason) override {
    if (faults_.Fails(Step::kSync, reason)) return false;
    return real_->Flush(model, reason);
  }
  FileStatus Keep(const std::string& name, std::string* reason) override {
    if (faults_.Fails(Step::kKeep, reason)) return FileStatus::kOtherError;
    return real_->Keep(name, reason);
  }
  bool Close(std::string* reason) override {
    if (faults_.Fails(Step::kClose, reason)) return false;
    return real_->Close(reason);
  }

 private:
  FaultyFileSystem& faults_;
  std::unique_ptr<WritableFile> real_;
};

}  // namespace

// calls_ is not cleared, so `nth` counts from every call made since construction, including those
// before FailAt.
void FaultyFileSystem::FailAt(Step step, int nth, std::string reason,
                              std::size_t bytes_first) {
  step_ = step;
  nth_ = nth;
  reason_ = std::move(reason);
  bytes_first_ = bytes_first;
  fired_ = false;
}

// Only the exact nth call fails, so a fault strikes once and later calls of the same step pass.
// Before FailAt, nth_ is 0 and never matches a count, which starts at 1.
bool FaultyFileSystem::Fails(Step step, std::string* reason) {
  // calls_ is indexed by the Step value, one slot per step.
  int count = ++calls_[static_cast<int>(step)];
  if (step != step_ || count != nth_) return false;
  fired_ = true;
  *reason = reason_;
  return true;
}

LockStatus FaultyFileSystem::LockList(const std::string& path,
                                      double wait_seconds,
                                      std::unique_ptr<ListLock>* lock,
                                      std::string* reason) {
  if (Fails(Step::kLock, reason)) return LockStatus::kFailed;
  std::unique_ptr<ListLock> real;
  LockStatus status = real_.LockList(path, wait_seconds, &real, reason);
  if (status == LockStatus::kLocked) {
    lock->reset(new FaultyListLock(*this, std::move(real)));
  }
  return status;
}

// Opening a file has no step of its own, but reads through the wrapped file are counted as kRead.
FileStatus FaultyFileSystem::OpenForReading(const std::string& path,
                                            std::unique_ptr<ReadableFile>* file,
                                            std::string* reason) {
  std::unique_ptr<ReadableFile> real;
  FileStatus status = real_.OpenForReading(path, &real, reason);
  if (status == FileStatus::kOkay) {
    file->reset(new FaultyReadableFile(*this, std::move(real)));
  }
  return status;
}

FileStatus FaultyFileSystem::CreateTemporary(
    const std::string& name, std::unique_ptr<WritableFile>* file,
    std::string* reason) {
  if (Fails(Step::kCreate, reason)) return FileStatus::kOtherError;
  std::unique_ptr<WritableFile> real;
  FileStatus status = real_.CreateTemporary(name, &real, reason);
  if (status == FileStatus::kOkay) {
    file->reset(new FaultyWritableFile(*this, std::move(real)));
  }
  return status;
}

// Each Rename counts as one kReplace, whatever is renamed.
FileStatus FaultyFileSystem::Rename(const std::string& from,
                                    const std::string& to, bool replace,
                                    std::string* reason) {
  if (Fails(Step::kReplace, reason)) return FileStatus::kOtherError;
  return real_.Rename(from, to, replace, reason);
}

FileStatus FaultyFileSystem::LinkOrCopy(const std::string& from,
                                        const std::string& to,
                                        std::string* reason) {
  if (Fails(Step::kBackup, reason)) return FileStatus::kOtherError;
  return real_.LinkOrCopy(from, to, reason);
}

}  // namespace fbrenew
