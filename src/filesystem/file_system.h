// The program's one way to the file system: reading files, locking a list
// against other runs, and replacing a list with a new version in one step.
//
// One implementation per platform, chosen by the build
// (file_system_posix.cc, file_system_win32.cc). Everything above this layer
// reaches files only through a FileSystem it is handed, so a test can wrap
// the real one and make any single step fail (see tests/testutil).
#ifndef FBRENEW_FILESYSTEM_FILE_SYSTEM_H_
#define FBRENEW_FILESYSTEM_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace fbrenew {

// Outcome of opening a file: a missing file is not the same as a failure.
enum class FileStatus { kOkay, kNotFound, kOtherError };

// A regular file open for reading, read from its start in order.
class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // Reads up to `size` bytes into `buffer`. Returns the count read, 0 at the
  // end of the file, or -1 on a read error (with `reason` set).
  virtual long Read(char* buffer, std::size_t size, std::string* reason) = 0;
  // The file's size when it was opened: how much to expect, not a promise.
  virtual std::uint64_t SizeHint() const = 0;
};

// What waiting for a list's lock came to.
enum class LockStatus {
  kLocked,  // the lock is held
  kBusy,    // another process held it for the whole wait
  kFailed,  // the list cannot be locked (or read); `reason` says why
};

// A list locked against every other run of the program (and, on POSIX,
// against any process that takes a flock on it). Released when destroyed;
// the system releases it when the process dies, so a killed run never
// holds up the next one.
class ListLock {
 public:
  virtual ~ListLock() = default;
  // The locked list for reading: kOkay with `file` set, or kNotFound when
  // there is no list yet (the lock then holds off every run that would
  // create it).
  virtual FileStatus OpenList(std::unique_ptr<ReadableFile>* file,
                              std::string* reason) = 0;
};

// The new version of a file while it is written, beside the file, under a
// name no other file has. The steps come in this order: Write as often as
// needed, Sync, Close, Replace. Destroying it before Replace succeeded
// removes it and leaves the old file as it was. While it exists, the
// program is not stopped by an interrupt or a hang-up: such a signal takes
// effect once the save is over.
// A piece of bytes to write.
struct ByteSpan {
  const char* data;
  std::size_t size;
};

class NewFile {
 public:
  virtual ~NewFile() = default;
  // Each returns false with `reason` set on failure; after a failure only
  // destruction is left.
  virtual bool Write(const char* data, std::size_t size,
                     std::string* reason) = 0;
  // Writes the pieces one after the other, with as few calls to the system
  // as it allows (the default writes them one by one).
  virtual bool WritePieces(const ByteSpan* pieces, std::size_t count,
                           std::string* reason);
  // Gives the file the old file's permissions (and owner, as root) and
  // flushes it to the disk.
  virtual bool Sync(std::string* reason) = 0;
  virtual bool Close(std::string* reason) = 0;
  // Optional, between Close and Replace: makes the old file's backup (see
  // BackupName, beside the old file) hold the old file byte for byte with
  // its permissions, replacing an older backup in one step. Nothing is done
  // when there is no old file.
  virtual bool KeepBackup(std::string* reason) = 0;
  // Puts the new version in the old file's place in one step and makes the
  // change durable. Once it returns true the new version is the file.
  virtual bool Replace(std::string* reason) = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Locks the list at `path` (a symbolic link is followed: every path to a
  // list shares its lock), waiting up to `wait_seconds` for another holder
  // to let go; 0 does not wait. Creates no file.
  virtual LockStatus LockList(const std::string& path, double wait_seconds,
                              std::unique_ptr<ListLock>* lock,
                              std::string* reason) = 0;

  // Opens `path` for reading. Anything that is not a regular file (a
  // directory, a device, a pipe) is refused with kOtherError.
  virtual FileStatus OpenForReading(const std::string& path,
                                    std::unique_ptr<ReadableFile>* file,
                                    std::string* reason) = 0;

  // Starts a new version of the file at `path`, whose symbolic links are
  // followed to the file they name (which need not exist yet). Refuses a
  // file the user may not write, even where its directory would allow
  // replacing it.
  virtual bool CreateNewVersion(const std::string& path,
                                std::unique_ptr<NewFile>* file,
                                std::string* reason) = 0;

  // Removes what earlier runs killed during a save of the list at `path`
  // left beside it: only temporary files of this program's own naming for
  // this list, and only those no running process holds. Returns how many.
  virtual int RemoveLeftovers(const std::string& path) = 0;
};

// The file system of the platform the program was built for.
FileSystem& SystemFileSystem();

// The name of the backup of a file named `file_name` (no directory part):
// its extension replaced by ".bak" ("files.bbs" -> "files.bak"), ".bak"
// added to a name without one ("FILES" -> "FILES.bak"), and a name that is
// itself a backup kept apart ("x.bak" -> "x.bak.bak").
std::string BackupName(const std::string& file_name);

}  // namespace fbrenew

#endif  // FBRENEW_FILESYSTEM_FILE_SYSTEM_H_
