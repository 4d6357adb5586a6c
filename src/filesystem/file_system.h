// The program's one way to the file system: the few things it asks of the
// system, each as plain as the system offers it. Opening and reading files,
// locking a list against other runs, creating a temporary file, renaming,
// linking and removing. How a list is replaced in one step with these
// (temporary names, backups, the order of flushes and renames) is written
// once, above this interface, in replacement.h.
//
// One implementation per platform, chosen by the build
// (file_system_posix.cc, file_system_win32.cc); tests use one that keeps
// its files in memory, or wrap the real one to make any single step fail
// (see tests/testutil). Everything above this layer reaches files only
// through a FileSystem it is handed.
#ifndef FBRENEW_FILESYSTEM_FILE_SYSTEM_H_
#define FBRENEW_FILESYSTEM_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fbrenew {

// Outcome of a call on a file: a missing file, a name that is taken, a
// refusal and a file held by another program each differ from a failure.
enum class FileStatus {
  kOkay,
  kNotFound,    // no such file (or directory on the way)
  kExists,      // the name is taken
  kDenied,      // no permission, a read-only file or file system
  kBusy,        // another program has the file open in a way that keeps us
                // out for now (Windows): worth waiting for
  kOtherError,  // anything else; `reason` says what
};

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

// A piece of bytes to write.
struct ByteSpan {
  const char* data;
  std::size_t size;
};

// A file made by CreateTemporary, open for writing. Until Keep, it goes
// away when it is closed or destroyed, and when the process dies. The steps
// come in this order: Write as often as needed, Flush, Keep, Close. After a
// failed step only destruction is left.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  // Each returns false with `reason` set on failure.
  virtual bool Write(const char* data, std::size_t size,
                     std::string* reason) = 0;
  // Writes the pieces one after the other, with as few calls to the system
  // as it allows (the default writes them one by one).
  virtual bool WritePieces(const ByteSpan* pieces, std::size_t count,
                           std::string* reason);
  // Gives the file the permissions of the file at `model` (its owner too, as
  // root; its hidden, system and archive marks on Windows), or a new file's
  // when there is none, and flushes it to the disk.
  virtual bool Flush(const std::string& model, std::string* reason) = 0;
  // Makes the file outlive its handle under `name`: a file made without a
  // name (where the system allows that) is given `name` now, and kExists
  // says that name is taken; a file made under `name` stays.
  virtual FileStatus Keep(const std::string& name, std::string* reason) = 0;
  virtual bool Close(std::string* reason) = 0;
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
  // The file the lock holds: the list's path with its symbolic links
  // followed, as it was when the lock was taken. A save goes there.
  virtual const std::string& target() const = 0;
  // The locked list for reading: kOkay with `file` set, or kNotFound when
  // there is no list yet (the lock then holds off every run that would
  // create it). Another program that is writing the list is waited for, as
  // long as the lock was waited for.
  virtual FileStatus OpenList(std::unique_ptr<ReadableFile>* file,
                              std::string* reason) = 0;
  // Lets go of whatever keeps other programs from writing the list while it
  // is edited (on Windows, its open handle), which would keep the list from
  // being replaced or linked. The lock itself stays.
  virtual void LetGoOfList() {}
};

// What the file system knows of a file, its symbolic links followed.
struct FileInfo {
  bool regular = false;
  bool directory = false;
  std::uint64_t size = 0;
  // Two paths name one file when these are equal.
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
};

// One name in a directory.
struct DirectoryEntry {
  std::string name;  // UTF-8 on Windows; the bytes of the name on POSIX
  bool directory = false;
  // With DirectoryRead::kDetails only (else 0).
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // seconds since 1970 (UTC)
};

// How much ReadDirectory finds out of each name: what it is, or its size and
// time too (which may cost a call to the system for each name).
enum class DirectoryRead { kKinds, kDetails };

// The most names a directory read gives: a download area holds thousands of
// files; more than this is refused rather than held in memory.
constexpr std::size_t kMaxDirectoryEntries = 200000;

// Keeps the signals or console events that ask the program to stop from
// ending it while it exists: they take effect once it is gone.
class StopHold {
 public:
  virtual ~StopHold() = default;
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

  // What `path` names, links followed: kNotFound when nothing.
  virtual FileStatus Stat(const std::string& path, FileInfo* info,
                          std::string* reason) = 0;

  // The names in the directory `path` ("." and ".." left out), what they
  // are (links followed; a name whose link leads nowhere is a file), and as
  // `read` asks their sizes and times, in no particular order. kOtherError
  // with `reason` set for more than kMaxDirectoryEntries names.
  virtual FileStatus ReadDirectory(const std::string& path, DirectoryRead read,
                                   std::vector<DirectoryEntry>* entries,
                                   std::string* reason) = 0;

  // The file `path` finally names, its symbolic links followed (it need not
  // exist yet: a dangling link names the file to create).
  virtual bool ResolveLinks(const std::string& path, std::string* target,
                            std::string* reason) = 0;

  // kOkay when the user may write the file at `path` (or it does not exist);
  // kDenied for a file the user may not write, even where its directory
  // would allow replacing it (root may, as with any file).
  virtual FileStatus CheckWritable(const std::string& path,
                                   std::string* reason) = 0;

  // Creates a new, empty file to be known as `name` (see WritableFile):
  // kExists when `name` is taken. Where the system allows, the file has no
  // name at all until Keep gives it one, so that a killed run leaves nothing.
  virtual FileStatus CreateTemporary(const std::string& name,
                                     std::unique_ptr<WritableFile>* file,
                                     std::string* reason) = 0;

  // Renames `from` to `to` in one step. With `replace`, a file at `to` is
  // replaced; without, kExists when there is one. kBusy when another program
  // has `to` open and will not let go of it yet.
  virtual FileStatus Rename(const std::string& from, const std::string& to,
                            bool replace, std::string* reason) = 0;

  // Gives the file `from` the second name `to` (kExists when taken); where
  // the file system has no such links, `to` is a flushed copy of `from`
  // with its permissions.
  virtual FileStatus LinkOrCopy(const std::string& from, const std::string& to,
                                std::string* reason) = 0;

  // Removes the file `path`.
  virtual FileStatus Remove(const std::string& path, std::string* reason) = 0;

  // Removes `path` when it is a regular file that no running program holds
  // (one a killed run left), or a second name of the list `list`. True when
  // it was removed.
  virtual bool RemoveAbandoned(const std::string& path,
                               const std::string& list) = 0;

  // The names that begin with `prefix` (a path: a directory, then the start
  // of a name), when the system can find them without reading through the
  // whole directory; false when it cannot.
  virtual bool FindByPrefix(const std::string& prefix,
                            std::vector<std::string>* paths) = 0;

  // Flushes the directory `directory` itself to the disk, so that renames in
  // it survive a crash. Best effort: the change it makes durable is done.
  virtual void FlushDirectory(const std::string& directory) = 0;

  // Paths, the system's way: the directory part of `path` ("." for a bare
  // name), its file name, and a file name joined to a directory.
  virtual std::string DirectoryOf(const std::string& path) const = 0;
  virtual std::string FileNameOf(const std::string& path) const = 0;
  virtual std::string Join(const std::string& directory,
                           const std::string& name) const = 0;

  // While the result lives, the program is not stopped by an interrupt,
  // a termination or a hang-up.
  virtual std::unique_ptr<StopHold> HoldStopSignals() = 0;
};

// The file system of the platform the program was built for.
FileSystem& SystemFileSystem();

}  // namespace fbrenew

#endif  // FBRENEW_FILESYSTEM_FILE_SYSTEM_H_
