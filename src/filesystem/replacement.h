// Replacing a list with its new version in one step, so that the list is
// always either the complete old one or the complete new one, and what
// killed runs left beside it is cleared away. Written once for every
// platform over the primitives of file_system.h.
//
// The calling sequence:
//   Replacement::Start   a temporary file beside the list, under the lock
//   Write / WritePieces  the new version's bytes
//   Commit               flush it, give it its name, close it, keep the old
//                        list as its backup when asked, rename it over the
//                        list, flush the directory
// Destroying a Replacement before Commit succeeded removes the temporary
// file and leaves the list as it was. While one exists the program is not
// stopped by an interrupt, a termination or a hang-up: such a signal takes
// effect once the save is over.
#ifndef FBRENEW_FILESYSTEM_REPLACEMENT_H_
#define FBRENEW_FILESYSTEM_REPLACEMENT_H_

#include <chrono>
#include <memory>
#include <string>

#include "filesystem/file_system.h"

namespace fbrenew {

class Replacement {
 public:
  // Starts the new version of the list that `lock` holds: it replaces the
  // file the lock was taken on, wherever the list's path leads meanwhile.
  // A file the user may not write is refused. False with `reason` set.
  static std::unique_ptr<Replacement> Start(FileSystem& file_system,
                                            ListLock& lock,
                                            double wait_seconds,
                                            std::string* reason);
  // The same for a file that no lock guards (`path`, links followed).
  static std::unique_ptr<Replacement> Start(FileSystem& file_system,
                                            const std::string& path,
                                            std::string* reason);
  // What Start would refuse, found without writing anything: a list the
  // user may not write, a directory no file can be made in. False with the
  // reason Start would give.
  static bool Check(FileSystem& file_system, ListLock& lock,
                    std::string* reason);
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  bool Write(const char* data, std::size_t size, std::string* reason);
  bool WritePieces(const ByteSpan* pieces, std::size_t count,
                   std::string* reason);

  // Puts the new version in the list's place (see above). With `backup`, the
  // list as it was is kept as its backup (BackupName, beside it), byte for
  // byte with its permissions, replacing an older backup in one step;
  // nothing is kept when there was no list. Once this returns true the new
  // version is the list; on false the list is as it was.
  bool Commit(bool backup, std::string* reason);

 private:
  Replacement(FileSystem& file_system, ListLock* lock, std::string target,
              double wait_seconds);
  bool Create(std::string* reason);
  bool NameTemporary(std::string* reason);
  // Each waits while another program holds the file up, until `deadline`.
  bool KeepBackup(std::chrono::steady_clock::time_point deadline,
                  std::string* reason);
  bool PutInPlace(std::chrono::steady_clock::time_point deadline,
                  std::string* reason);
  void Abandon();

  FileSystem& file_system_;
  ListLock* lock_;  // null for a file no lock guards
  std::string target_;
  std::string directory_;
  std::string prefix_;  // the temporary names before their numbers
  double wait_seconds_;
  bool target_existed_ = false;
  std::unique_ptr<StopHold> stop_hold_;
  std::unique_ptr<WritableFile> file_;
  std::string temp_;          // the temporary file's name
  bool temp_named_ = false;   // a file by that name is there to remove
};

// Removes what earlier runs killed during a save of the list at `path` left
// beside it: only temporary files of this program's own naming for this
// list, and only those no running process holds. Returns how many.
int RemoveLeftovers(FileSystem& file_system, const std::string& path);

// The name of the backup of a file named `file_name` (no directory part):
// its extension replaced by ".bak" ("files.bbs" -> "files.bak"), in upper
// case when the extension is ("FILES.BBS" -> "FILES.BAK"); ".bak" added to a
// name without one ("FILES" -> "FILES.bak"), and a name that is itself a
// backup kept apart ("x.bak" -> "x.bak.bak", "X.BAK" -> "X.BAK.BAK").
std::string BackupName(const std::string& file_name);

// The temporary file of a list named `file_name` under number `number`:
// ".NAME.fbrenew-000000", NAME cut so that the whole stays within the 255
// characters a file name may hold.
std::string TemporaryName(const std::string& file_name, int number);

}  // namespace fbrenew

#endif  // FBRENEW_FILESYSTEM_REPLACEMENT_H_
