// The list file's way to the file system: reading it in large blocks, and
// replacing it atomically. One implementation per platform, chosen by the
// build (file_io_posix.cc, file_io_win32.cc); nothing else in the program
// touches files.
#ifndef FBRENEW_COLLECTION_FILE_IO_H_
#define FBRENEW_COLLECTION_FILE_IO_H_

#include <cstddef>
#include <string>

namespace fbrenew {

// Outcome of opening a file: a missing file is not the same as a failure.
enum class FileStatus { kOkay, kNotFound, kOtherError };

// A regular file open for reading. Anything that is not a regular file (a
// directory, a device, a pipe) is refused at Open.
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // On kNotFound or kOtherError, `reason` says why ("Permission denied").
  FileStatus Open(const char* name, std::string* reason);

  // Reads up to `size` bytes into `buffer`. Returns the count read, 0 at the
  // end of the file, or -1 on a read error (with `reason` set).
  long Read(char* buffer, std::size_t size, std::string* reason);

 private:
  long handle_ = -1;
};

// Writes a new version of a file next to it and puts it in the file's place
// in one step, so that the file is at every moment either the complete old
// or the complete new version.
//
// Begin resolves a symbolic link to its target (the target is replaced, the
// link stays) and creates a temporary file in the target's directory, unnamed
// where the file system allows it, so that a process killed before Commit
// leaves nothing behind. Commit
// gives it the old file's permission bits (and owner, when run as root),
// flushes it to disk, renames it over the target and flushes the directory.
// If Commit is not reached or fails, the temporary file is removed and the
// target is left as it was. A hard-linked target loses the link: the name
// given gets the new contents, other names keep the old ones.
class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  ~AtomicFileWriter();

  // Each returns false on failure with `reason` set; after a failure the
  // writer must not be used again except to be destroyed.
  bool Begin(const char* name, std::string* reason);
  bool Write(const char* data, std::size_t size, std::string* reason);
  bool Commit(std::string* reason);

 private:
  void Abandon();

  bool NameUnnamedFile(int fd);

  long handle_ = -1;
  std::string target_;
  std::string temp_;          // the temporary file's name, reserved by Begin
  bool temp_exists_ = false;  // a file by that name is there to remove
};

}  // namespace fbrenew

#endif  // FBRENEW_COLLECTION_FILE_IO_H_
