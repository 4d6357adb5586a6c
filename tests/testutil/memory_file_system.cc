/*
 * Keeps a whole file system in memory, keyed by normalised path in entries_, where each entry is a
 * file, a directory or a link. File contents sit behind a shared pointer, so LinkOrCopy gives two
 * names to one contents object with one index, while Rename moves the entry. Lookups go through
 * Normal, and most also go through Follow to resolve links. Locks are keys in locked_, taken by
 * LockList and dropped when the MemoryListLock is destroyed. Files being written are named in
 * open_for_writing_ and are erased on destruction unless Keep accepted their name.
 */
#include "testutil/memory_file_system.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace fbrenew {
namespace {

const char kNoSuchFile[] = "No such file or directory";

class MemoryReadableFile : public ReadableFile {
 public:
  explicit MemoryReadableFile(std::string bytes) : bytes_(std::move(bytes)) {}
  // Copies from the current position; at the end the count is 0, and a read never fails.
  long Read(char* buffer, std::size_t size, std::string*) override {
    std::size_t count = std::min(size, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, count);
    at_ += count;
    return static_cast<long>(count);
  }
  std::uint64_t SizeHint() const override { return bytes_.size(); }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

// Holds nothing back, since no signals are held in this file system.
class NoStopHold : public StopHold {};

}  // namespace

class MemoryListLock : public ListLock {
 public:
  MemoryListLock(MemoryFileSystem& file_system, std::string key,
                 std::string target)
      : file_system_(file_system),
        key_(std::move(key)),
        target_(std::move(target)) {}
  // Destroying the lock frees its key, so the next LockList on the same file succeeds.
  ~MemoryListLock() override { file_system_.locked_.erase(key_); }

  const std::string& target() const override { return target_; }

  // Opens the target anew on each call, so it reads the bytes stored at that moment.
  FileStatus OpenList(std::unique_ptr<ReadableFile>* file,
                      std::string* reason) override {
    return file_system_.OpenForReading(target_, file, reason);
  }

 private:
  MemoryFileSystem& file_system_;
  std::string key_;
  std::string target_;
};

class MemoryWritableFile : public WritableFile {
 public:
  MemoryWritableFile(MemoryFileSystem& file_system, std::string name)
      : file_system_(file_system), name_(std::move(name)) {
    // Marks the name open so that RemoveAbandoned leaves it alone.
    file_system_.open_for_writing_.insert(name_);
  }
  ~MemoryWritableFile() override {
    file_system_.open_for_writing_.erase(name_);
    // A file never kept disappears, as an abandoned temporary does.
    if (!kept_) file_system_.entries_.erase(name_);
  }

  bool Write(const char* data, std::size_t size, std::string*) override {
    Bytes().append(data, size);
    return true;
  }
  bool Flush(const std::string&, std::string*) override { return true; }
  // Keep accepts only the file's own name after Normal; "./x" keeps "x".
  FileStatus Keep(const std::string& name, std::string* reason) override {
    if (MemoryFileSystem::Normal(name) != name_) {
      *reason = "Invalid argument";
      return FileStatus::kOtherError;
    }
    kept_ = true;
    return FileStatus::kOkay;
  }
  // Close clears the open mark but does not keep the file.
  bool Close(std::string*) override {
    file_system_.open_for_writing_.erase(name_);
    return true;
  }

 private:
  std::string& Bytes() {
    return file_system_.entries_[name_].contents->bytes;
  }

  MemoryFileSystem& file_system_;
  std::string name_;
  bool kept_ = false;
};

// "." and "/" exist from the start, so names without a slash, and names directly under the root,
// have a parent directory.
MemoryFileSystem::MemoryFileSystem() {
  entries_["."].kind = Entry::Kind::kDirectory;
  entries_["/"].kind = Entry::Kind::kDirectory;
}

// Leading "./" pairs and trailing slashes are dropped: "./dir/list/" gives "dir/list", "./" gives
// ".", and "/" stays as it is.
std::string MemoryFileSystem::Normal(const std::string& path) {
  std::string normal = path;
  while (normal.size() > 2 && normal.compare(0, 2, "./") == 0) {
    normal.erase(0, 2);
  }
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

const MemoryFileSystem::Entry* MemoryFileSystem::Find(
    const std::string& path) const {
  auto found = entries_.find(Normal(path));
  return found == entries_.end() ? nullptr : &found->second;
}

// A relative target is taken against the link's own directory, so a link "d/a" to "b" leads to
// "d/b". After 40 hops a chain of links stops wherever it has reached.
std::string MemoryFileSystem::Follow(const std::string& path) const {
  std::string current = Normal(path);
  for (int hops = 0; hops < 40; ++hops) {
    const Entry* entry = Find(current);
    if (entry == nullptr || entry->kind != Entry::Kind::kLink) return current;
    std::string next = entry->link;
    if (next.empty() || next[0] != '/') {
      std::string directory = DirectoryOf(current);
      next = directory == "." ? next : Join(directory, next);
    }
    current = Normal(next);
  }
  return current;
}

bool MemoryFileSystem::DirectoryExists(const std::string& path) const {
  const Entry* entry = Find(Follow(path));
  return entry != nullptr && entry->kind == Entry::Kind::kDirectory;
}

// Each contents object gets the next index. The index stands for a file's identity in Stat and
// LockKey.
std::shared_ptr<MemoryFileSystem::Contents> MemoryFileSystem::NewContents(
    const std::string& bytes) {
  auto contents = std::make_shared<Contents>();
  contents->bytes = bytes;
  contents->index = next_index_++;
  return contents;
}

void MemoryFileSystem::MakeDirectory(const std::string& path) {
  entries_[Normal(path)].kind = Entry::Kind::kDirectory;
}

// Writes through links, and makes a new contents object, so names that shared the old contents
// keep the old bytes.
void MemoryFileSystem::WriteFile(const std::string& path,
                                 const std::string& bytes) {
  Entry& entry = entries_[Follow(path)];
  entry.kind = Entry::Kind::kFile;
  entry.contents = NewContents(bytes);
}

std::string MemoryFileSystem::ReadFile(const std::string& path) const {
  const Entry* entry = Find(Follow(path));
  // Missing paths and non-files read as "<missing>".
  if (entry == nullptr || entry->kind != Entry::Kind::kFile) return "<missing>";
  return entry->contents->bytes;
}

// Links are not followed, so a link to nothing still exists.
bool MemoryFileSystem::Exists(const std::string& path) const {
  return Find(path) != nullptr;
}

void MemoryFileSystem::MakeLink(const std::string& path,
                                const std::string& target) {
  Entry& entry = entries_[Normal(path)];
  entry.kind = Entry::Kind::kLink;
  entry.link = target;
}

// Read-only is a property of the contents, so every name sharing them sees it. Directories have no
// contents and are skipped.
void MemoryFileSystem::SetReadOnly(const std::string& path, bool read_only) {
  auto found = entries_.find(Follow(path));
  if (found != entries_.end() && found->second.contents != nullptr) {
    found->second.contents->read_only = read_only;
  }
}

// Lists direct children only, one name per line, each line ending in a newline.
std::string MemoryFileSystem::List(const std::string& directory) const {
  std::string names;
  std::string wanted = Normal(directory);
  for (const auto& entry : entries_) {
    if (entry.first == "." || entry.first == "/") continue;
    if (entry.first != wanted && DirectoryOf(entry.first) == wanted) {
      names += FileNameOf(entry.first) + "\n";
    }
  }
  return names;
}

// An existing file's key is its contents index, so two names for one contents object share a lock.
// Any other target is locked by its path.
std::string MemoryFileSystem::LockKey(const std::string& target) const {
  const Entry* entry = Find(target);
  if (entry != nullptr && entry->kind == Entry::Kind::kFile) {
    return "file " + std::to_string(entry->contents->index);
  }
  return "new " + target;
}

// The wait is ignored; a held lock gives kBusy at once.
LockStatus MemoryFileSystem::LockList(const std::string& path, double,
                                      std::unique_ptr<ListLock>* lock,
                                      std::string* reason) {
  std::string target = Follow(path);
  if (!DirectoryExists(DirectoryOf(target))) {
    *reason = kNoSuchFile;
    return LockStatus::kFailed;
  }
  const Entry* entry = Find(target);
  if (entry != nullptr && entry->kind == Entry::Kind::kDirectory) {
    *reason = "Is a directory";
    return LockStatus::kFailed;
  }
  // One process: a lock held is held for the whole wait.
  std::string key = LockKey(target);
  if (!locked_.insert(key).second) return LockStatus::kBusy;
  lock->reset(new MemoryListLock(*this, key, target));
  return LockStatus::kLocked;
}

FileStatus MemoryFileSystem::OpenForReading(const std::string& path,
                                            std::unique_ptr<ReadableFile>* file,
                                            std::string* reason) {
  const Entry* entry = Find(Follow(path));
  if (entry == nullptr) {
    *reason = kNoSuchFile;
    return FileStatus::kNotFound;
  }
  if (entry->kind != Entry::Kind::kFile) {
    *reason = "Is a directory";
    return FileStatus::kOtherError;
  }
  // The reader gets its own copy of the bytes at open time, so later writes are not seen through
  // it.
  file->reset(new MemoryReadableFile(entry->contents->bytes));
  return FileStatus::kOkay;
}

// Size and index are filled in only for regular files.
FileStatus MemoryFileSystem::Stat(const std::string& path, FileInfo* info,
                                  std::string* reason) {
  const Entry* entry = Find(Follow(path));
  if (entry == nullptr) {
    *reason = kNoSuchFile;
    return FileStatus::kNotFound;
  }
  *info = FileInfo();
  info->regular = entry->kind == Entry::Kind::kFile;
  info->directory = entry->kind == Entry::Kind::kDirectory;
  if (info->regular) {
    info->size = entry->contents->bytes.size();
    info->index = entry->contents->index;
  }
  return FileStatus::kOkay;
}

// Each child is followed through its links, so a link to a directory is reported as a directory.
// Size and time are given only when kDetails is asked for.
FileStatus MemoryFileSystem::ReadDirectory(const std::string& path,
                                           DirectoryRead read,
                                           std::vector<DirectoryEntry>* entries,
                                           std::string* reason) {
  std::string directory = Follow(path);
  if (!DirectoryExists(directory)) {
    *reason = kNoSuchFile;
    return FileStatus::kNotFound;
  }
  entries->clear();
  for (const auto& found : entries_) {
    if (found.first == "." || found.first == "/" ||
        found.first == directory || DirectoryOf(found.first) != directory) {
      continue;
    }
    DirectoryEntry entry;
    entry.name = FileNameOf(found.first);
    const Entry* target = Find(Follow(found.first));
    if (target != nullptr) {
      entry.directory = target->kind == Entry::Kind::kDirectory;
      if (target->contents != nullptr && read == DirectoryRead::kDetails) {
        entry.size = target->contents->bytes.size();
        entry.modified = target->contents->modified;
      }
    }
    entries->push_back(entry);
  }
  return FileStatus::kOkay;
}

void MemoryFileSystem::SetModified(const std::string& path,
                                   std::int64_t modified) {
  auto found = entries_.find(Follow(path));
  if (found != entries_.end() && found->second.contents != nullptr) {
    found->second.contents->modified = modified;
  }
}

bool MemoryFileSystem::ResolveLinks(const std::string& path,
                                    std::string* target, std::string*) {
  *target = Follow(path);
  return true;
}

// A missing path counts as writable.
FileStatus MemoryFileSystem::CheckWritable(const std::string& path,
                                           std::string* reason) {
  const Entry* entry = Find(Follow(path));
  if (entry != nullptr && entry->contents != nullptr &&
      entry->contents->read_only) {
    *reason = "Permission denied";
    return FileStatus::kDenied;
  }
  return FileStatus::kOkay;
}

// An existing name gives kExists, so creation is exclusive. The empty entry is in place before the
// file is returned, so the name is visible at once.
FileStatus MemoryFileSystem::CreateTemporary(
    const std::string& name, std::unique_ptr<WritableFile>* file,
    std::string* reason) {
  std::string normal = Normal(name);
  if (!DirectoryExists(DirectoryOf(normal))) {
    *reason = kNoSuchFile;
    return FileStatus::kNotFound;
  }
  if (Find(normal) != nullptr) {
    *reason = "File exists";
    return FileStatus::kExists;
  }
  Entry& entry = entries_[normal];
  entry.kind = Entry::Kind::kFile;
  entry.contents = NewContents("");
  file->reset(new MemoryWritableFile(*this, normal));
  return FileStatus::kOkay;
}

// Neither side follows links. The moved entry keeps its contents and index, and `replace` never
// lets it land on a directory.
FileStatus MemoryFileSystem::Rename(const std::string& from,
                                    const std::string& to, bool replace,
                                    std::string* reason) {
  std::string source = Normal(from);
  std::string destination = Normal(to);
  auto found = entries_.find(source);
  if (found == entries_.end()) {
    *reason = kNoSuchFile;
    return FileStatus::kNotFound;
  }
  const Entry* there = Find(destination);
  if (there != nullptr && !replace) {
    *reason = "File exists";
    return FileStatus::kExists;
  }
  if (there != nullptr && there->kind == Entry::Kind::kDirectory) {
    *reason = "Is a directory";
    return FileStatus::kOtherError;
  }
  // The entry is copied before erase, because erase invalidates `found`.
  Entry moved = found->second;
  entries_.erase(found);
  entries_[destination] = moved;
  return FileStatus::kOkay;
}

// The copied entry shares the source's contents, so both names have one index and see each other's
// SetReadOnly.
FileStatus MemoryFileSystem::LinkOrCopy(const std::string& from,
                                        const std::string& to,
                                        std::string* reason) {
  const Entry* source = Find(Follow(from));
  if (source == nullptr || source->kind != Entry::Kind::kFile) {
    *reason = kNoSuchFile;
    return FileStatus::kNotFound;
  }
  std::string destination = Normal(to);
  if (Find(destination) != nullptr) {
    *reason = "File exists";
    return FileStatus::kExists;
  }
  Entry entry = *source;
  entries_[destination] = entry;
  return FileStatus::kOkay;
}

// Removes just this name, without following links; entries inside a removed directory stay.
FileStatus MemoryFileSystem::Remove(const std::string& path,
                                    std::string* reason) {
  if (entries_.erase(Normal(path)) == 0) {
    *reason = kNoSuchFile;
    return FileStatus::kNotFound;
  }
  return FileStatus::kOkay;
}

// A file still open for writing is refused, and so are directories and links.
bool MemoryFileSystem::RemoveAbandoned(const std::string& path,
                                       const std::string&) {
  std::string normal = Normal(path);
  const Entry* entry = Find(normal);
  if (entry == nullptr || entry->kind != Entry::Kind::kFile ||
      open_for_writing_.count(normal) != 0) {
    return false;
  }
  entries_.erase(normal);
  return true;
}

// A plain string prefix on the whole path, so "a/b" also matches "a/bc".
bool MemoryFileSystem::FindByPrefix(const std::string& prefix,
                                    std::vector<std::string>* paths) {
  std::string normal = Normal(prefix);
  for (const auto& entry : entries_) {
    if (entry.first.compare(0, normal.size(), normal) == 0) {
      paths->push_back(entry.first);
    }
  }
  return true;
}

// "list" gives ".", "/list" gives "/", and "d/e/list" gives "d/e".
std::string MemoryFileSystem::DirectoryOf(const std::string& path) const {
  std::string normal = Normal(path);
  std::string::size_type slash = normal.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return normal.substr(0, slash);
}

std::string MemoryFileSystem::FileNameOf(const std::string& path) const {
  std::string normal = Normal(path);
  // With no slash, rfind gives npos, and npos + 1 is 0, so the whole name comes back.
  return normal.substr(normal.rfind('/') + 1);
}

std::string MemoryFileSystem::Join(const std::string& directory,
                                   const std::string& name) const {
  // Joining onto "." gives the bare name, which is the form Normal would make of it.
  if (directory.empty() || directory == ".") return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

std::unique_ptr<StopHold> MemoryFileSystem::HoldStopSignals() {
  return std::unique_ptr<StopHold>(new NoStopHold);
}

}  // namespace fbrenew
