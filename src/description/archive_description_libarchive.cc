#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "description/archive_description.h"
#include "description/description_member.h"


// The libarchive functions the reader calls, loaded by name.
#define FBRENEW_LIBARCHIVE_FUNCTIONS(X)                                    \
  X(entry_filetype) X(entry_pathname) X(entry_is_data_encrypted)           \
  X(error_number) X(error_string) X(filter_bytes) X(filter_count) X(format)          \
  X(read_data) X(read_free) X(read_new) X(read_next_header) X(read_open1)  \
  X(read_set_callback_data) X(read_set_read_callback)                      \
  X(read_set_seek_callback) X(read_set_skip_callback)                      \
  X(read_support_format_7zip)                                              \
  X(read_support_format_cab) X(read_support_format_lha)                    \
  X(read_support_format_rar) X(read_support_format_rar5)                   \
  X(read_support_format_tar) X(read_support_format_zip)                    \
  X(read_support_format_zip_seekable) X(set_error)                         \
  X(read_support_filter_gzip) X(read_support_filter_bzip2)                 \
  X(read_support_filter_xz) X(read_support_filter_lzma)                    \
  X(read_support_filter_lzip) X(read_support_filter_zstd)                  \
  X(read_support_filter_lz4) X(read_support_filter_compress)

// archive_errno is named apart: errno is a macro.
#define archive_error_number archive_errno

namespace fbrenew {
namespace {

// libarchive is loaded when an archive is first read, not when the program
// starts: it brings a dozen libraries with it, which would make every run
// slower to start, and most runs read no archive.
struct LibArchive {
#define FBRENEW_LIBARCHIVE_FUNCTION(name) decltype(&archive_##name) name = nullptr;
  FBRENEW_LIBARCHIVE_FUNCTIONS(FBRENEW_LIBARCHIVE_FUNCTION)
#undef FBRENEW_LIBARCHIVE_FUNCTION
  bool loaded = false;
  std::string error;
};

// The library's name for a function: archive_errno goes by another here.
const char* Symbol(const char* name) {
  return std::strcmp(name, "archive_error_number") == 0 ? "archive_errno"
                                                         : name;
}

// The loaded library, or one with `loaded` false and `error` saying why.
const LibArchive& Lib() {
  static const LibArchive library = [] {
    LibArchive lib;
    void* handle = dlopen("libarchive.so.13", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = dlerror();
      lib.error = std::string("cannot load libarchive: ") + (why ? why : "");
      return lib;
    }
    bool complete = true;
#define FBRENEW_LIBARCHIVE_FUNCTION(name)                                  \
  lib.name = reinterpret_cast<decltype(&archive_##name)>(                  \
      dlsym(handle, Symbol("archive_" #name)));                            \
  complete = complete && lib.name != nullptr;
    FBRENEW_LIBARCHIVE_FUNCTIONS(FBRENEW_LIBARCHIVE_FUNCTION)
#undef FBRENEW_LIBARCHIVE_FUNCTION
    lib.loaded = complete;
    if (!complete) lib.error = "cannot load libarchive: a function is missing";
    return lib;
  }();
  return library;
}

}  // namespace

namespace {

// archive_errno() when no format recognised the bytes, and when a member is
// stored with a compression method this libarchive lacks: libarchive's
// ARCHIVE_ERRNO_FILE_FORMAT, which its public header leaves out.
#ifdef EFTYPE
constexpr int kFileFormatError = EFTYPE;
#else
constexpr int kFileFormatError = EILSEQ;
#endif

// The archive's bytes for libarchive. libarchive reads ZIP and 7-Zip
// archives through their directory at the end and seeks from there to the
// members it needs, so a large archive costs only its directory and the
// description. The last block read is kept: the local headers of a ZIP's
// small members lie close together, and each is sought to. After a seek
// the blocks start small: a local header is a few dozen bytes.
class Source {
 public:
  explicit Source(ArchiveSource& archive) : archive_(archive) {}

  static la_ssize_t Read(struct archive* archive, void* self,
                         const void** block) {
    Source* source = static_cast<Source*>(self);
    *block = nullptr;
    if (source->position_ < source->cached_at_ ||
        source->position_ >= source->cached_at_ + source->cached_) {
      // Small blocks after a seek (a ZIP's local header), larger ones as
      // long as the reading goes on from where it was.
      bool onward = source->position_ == source->cached_at_ + source->cached_;
      source->block_size_ =
          onward ? std::min(source->block_size_ * 2, kMaxBlockSize)
                 : kMinBlockSize;
      long got = source->archive_.ReadAt(source->position_,
                                         source->block_.data(),
                                         source->block_size_,
                                         &source->reason_);
      if (got < 0) {
        source->failed_ = true;
        if (source->reason_.empty()) source->reason_ = "read error";
        Lib().set_error(archive, EIO, "%s", source->reason_.c_str());
        return ARCHIVE_FATAL;
      }
      source->cached_at_ = source->position_;
      source->cached_ = static_cast<std::size_t>(got);
      if (got == 0) return 0;
    }
    std::size_t at = static_cast<std::size_t>(source->position_ -
                                              source->cached_at_);
    *block = source->block_.data() + at;
    std::size_t count = source->cached_ - at;
    source->position_ += count;
    return static_cast<la_ssize_t>(count);
  }

  static la_int64_t Seek(struct archive*, void* self, la_int64_t offset,
                         int whence) {
    Source* source = static_cast<Source*>(self);
    la_int64_t size = static_cast<la_int64_t>(source->archive_.Size());
    la_int64_t base = whence == SEEK_SET   ? 0
                      : whence == SEEK_CUR ? static_cast<la_int64_t>(
                                                 source->position_)
                                           : size;
    la_int64_t target = base + offset;
    if (target < 0) return ARCHIVE_FATAL;
    source->position_ = static_cast<std::uint64_t>(target);
    return target;
  }

  static la_int64_t Skip(struct archive*, void* self, la_int64_t request) {
    Source* source = static_cast<Source*>(self);
    std::uint64_t size = source->archive_.Size();
    std::uint64_t left =
        source->position_ < size ? size - source->position_ : 0;
    std::uint64_t skipped =
        std::min<std::uint64_t>(left, static_cast<std::uint64_t>(
                                          std::max<la_int64_t>(request, 0)));
    source->position_ += skipped;
    return static_cast<la_int64_t>(skipped);
  }

  bool failed() const { return failed_; }
  const std::string& reason() const { return reason_; }

 private:
  static constexpr std::size_t kMinBlockSize = 4 * 1024;
  static constexpr std::size_t kMaxBlockSize = 64 * 1024;
  ArchiveSource& archive_;
  std::vector<char> block_ = std::vector<char>(kMaxBlockSize);
  std::size_t block_size_ = kMinBlockSize;
  std::uint64_t position_ = 0;
  std::uint64_t cached_at_ = 0;
  std::size_t cached_ = 0;
  bool failed_ = false;
  std::string reason_;
};

struct ArchiveFree {
  void operator()(struct archive* archive) const { Lib().read_free(archive); }
};
using ArchivePtr = std::unique_ptr<struct archive, ArchiveFree>;

// kDamaged with the reader's reason after a read error, else libarchive's;
// kOverBudget when a decompressor could not have the memory it asked for
// (the memory of the process reading archives is limited).
ArchiveDescription Damaged(struct archive* archive, const Source& source,
                           const DescriptionBudget& budget) {
  if (source.failed()) {
    return DescriptionFailure(ArchiveDescriptionStatus::kDamaged,
                              source.reason());
  }
  if (Lib().error_number(archive) == ENOMEM) {
    return OverBudget(BudgetPart::kMemory, budget);
  }
  const char* error = Lib().error_string(archive);
  return DescriptionFailure(ArchiveDescriptionStatus::kDamaged,
                            error ? error : "damaged archive");
}

// Not archive_read_support_format_all: its "empty" format takes an empty
// file and its "mtree" format takes plain text as archives (and an mtree
// list names files on this machine, which libarchive would then open).
void SupportFormats(struct archive* archive) {
  // Both ZIP readers: the one that reads the central directory wins where
  // there is one; a ZIP cut short before it is read from the front.
  Lib().read_support_format_zip_seekable(archive);
  Lib().read_support_format_zip(archive);
  Lib().read_support_format_7zip(archive);
  Lib().read_support_format_rar(archive);
  Lib().read_support_format_rar5(archive);
  Lib().read_support_format_lha(archive);
  Lib().read_support_format_tar(archive);
  Lib().read_support_format_cab(archive);
  // gzip, bzip2, xz and the rest, around a tar archive: only those this
  // libarchive decompresses itself. For one it lacks it would start an
  // outside program (gzip -d, lrzip -d ...) on the uploaded bytes.
  using Support = int (*)(struct archive*);
  const Support kFilters[] = {
      Lib().read_support_filter_gzip,  Lib().read_support_filter_bzip2,
      Lib().read_support_filter_xz,    Lib().read_support_filter_lzma,
      Lib().read_support_filter_lzip,  Lib().read_support_filter_zstd,
      Lib().read_support_filter_lz4,   Lib().read_support_filter_compress,
  };
  for (Support support : kFilters) {
    struct archive* probe = Lib().read_new();
    bool built_in = probe != nullptr && support(probe) == ARCHIVE_OK;
    if (probe != nullptr) Lib().read_free(probe);
    if (built_in) support(archive);
  }
}

// The bytes decompressed so far: the members' data read, and the stream
// under a compressed tar (passing over a member decompresses it too).
class Spending {
 public:
  Spending(struct archive* archive, const DescriptionBudget& budget)
      : archive_(archive), budget_(budget) {}

  void AddData(std::size_t count) { data_ += count; }

  bool Over() const {
    std::uint64_t stream = 0;
    // One filter is the archive's own bytes; more mean a decompressed stream.
    if (Lib().filter_count(archive_) > 1) {
      la_int64_t bytes = Lib().filter_bytes(archive_, 0);
      stream = bytes > 0 ? static_cast<std::uint64_t>(bytes) : 0;
    }
    return data_ > budget_.decompressed_bytes ||
           stream > budget_.decompressed_bytes;
  }

  ArchiveDescription Failure() const {
    return OverBudget(BudgetPart::kBytes, budget_);
  }

 private:
  struct archive* archive_;
  const DescriptionBudget& budget_;
  std::uint64_t data_ = 0;
};

// kUnreadable's reason for a member whose compression method libarchive
// lacks, from its message "Unsupported ZIP compression method (6: imploded)".
std::string MethodReason(struct archive* archive) {
  const char* error = Lib().error_string(archive);
  std::string message = error != nullptr ? error : "";
  std::string::size_type open = message.find('(');
  std::string::size_type close = message.rfind(')');
  std::string::size_type colon = message.find(": ", open);
  std::string method =
      open != std::string::npos && close > colon && colon != std::string::npos
          ? message.substr(colon + 2, close - colon - 2) + " (method " +
                message.substr(open + 1, colon - open - 1) + ")"
          : "a method";
  return "compressed with " + method + ", which this build cannot read";
}

enum class DataOutcome { kRead, kFailed, kUnreadable, kOverBudget };

// Decompresses the current entry's data and drops it. libarchive passes
// over a 7-Zip member by decompressing it later, with the member after it,
// and that fails for data that compresses well ("Truncated 7-Zip file
// body"): its members are read instead, within the budget.
DataOutcome DropEntryData(struct archive* archive, Spending* spending) {
  char block[16 * 1024];
  for (;;) {
    la_ssize_t got = Lib().read_data(archive, block, sizeof block);
    if (got == 0) return DataOutcome::kRead;
    if (got == ARCHIVE_FAILED) return DataOutcome::kUnreadable;
    if (got < 0) return DataOutcome::kFailed;
    spending->AddData(static_cast<std::size_t>(got));
    if (spending->Over()) return DataOutcome::kOverBudget;
  }
}

// Reads the current entry's data into `text`. Read to its end, so that
// libarchive checks it where the format has a CRC.
DataOutcome ReadEntryData(struct archive* archive, Spending* spending,
                          std::string* text) {
  char block[16 * 1024];
  for (;;) {
    la_ssize_t got = Lib().read_data(archive, block, sizeof block);
    if (got == 0) return DataOutcome::kRead;
    if (got < 0) {
      // ARCHIVE_FAILED: this member cannot be read, the archive can. With a
      // format error, a compression method this libarchive lacks.
      return got == ARCHIVE_FAILED &&
                     Lib().error_number(archive) == kFileFormatError
                 ? DataOutcome::kUnreadable
                 : DataOutcome::kFailed;
    }
    AppendMemberBytes(text, block, static_cast<std::size_t>(got));
    spending->AddData(static_cast<std::size_t>(got));
    if (spending->Over()) return DataOutcome::kOverBudget;
  }
}

}  // namespace

ArchiveDescription ReadArchiveDescription(ArchiveSource& archive_source,
                                          const DescriptionBudget& budget) {
  if (!Lib().loaded) {
    return DescriptionFailure(ArchiveDescriptionStatus::kNoReader, Lib().error);
  }
  Source source(archive_source);
  ArchivePtr archive(Lib().read_new());
  if (!archive) {
    return OverBudget(BudgetPart::kMemory, budget);
  }
  SupportFormats(archive.get());
  Lib().read_set_callback_data(archive.get(), &source);
  Lib().read_set_read_callback(archive.get(), Source::Read);
  Lib().read_set_seek_callback(archive.get(), Source::Seek);
  Lib().read_set_skip_callback(archive.get(), Source::Skip);
  if (Lib().read_open1(archive.get()) != ARCHIVE_OK) {
    if (!source.failed() &&
        Lib().error_number(archive.get()) == kFileFormatError) {
      return DescriptionFailure(ArchiveDescriptionStatus::kNotAnArchive,
                                "not an archive");
    }
    return Damaged(archive.get(), source, budget);
  }
  Spending spending(archive.get(), budget);
  DescriptionSearch search;
  for (;;) {
    struct archive_entry* entry;
    int status = Lib().read_next_header(archive.get(), &entry);
    if (spending.Over()) return spending.Failure();
    if (status == ARCHIVE_EOF) return search.Result();
    // ARCHIVE_WARN: a name that does not convert to the locale, and the
    // like. Anything worse leaves members unread.
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
      return Damaged(archive.get(), source, budget);
    }
    const char* path = Lib().entry_pathname(entry);
    DescriptionMember member =
        path != nullptr && Lib().entry_filetype(entry) == AE_IFREG
            ? search.Wanted(path)
            : DescriptionMember::kNone;
    if (member == DescriptionMember::kNone) {
      if (Lib().format(archive.get()) != ARCHIVE_FORMAT_7ZIP) continue;
      switch (DropEntryData(archive.get(), &spending)) {
        case DataOutcome::kRead:
        case DataOutcome::kUnreadable:
          continue;
        case DataOutcome::kFailed:
          return Damaged(archive.get(), source, budget);
        case DataOutcome::kOverBudget:
          return spending.Failure();
      }
    }
    if (Lib().entry_is_data_encrypted(entry) > 0) {
      if (search.KeepUnreadable(member, path, "encrypted")) {
        return search.Result();
      }
      continue;
    }
    std::string text;
    switch (ReadEntryData(archive.get(), &spending, &text)) {
      case DataOutcome::kRead:
        break;
      case DataOutcome::kFailed:
        return Damaged(archive.get(), source, budget);
      case DataOutcome::kOverBudget:
        return spending.Failure();
      case DataOutcome::kUnreadable:
        if (search.KeepUnreadable(member, path,
                                  MethodReason(archive.get()))) {
          return search.Result();
        }
        continue;
    }
    if (search.Keep(member, path, std::move(text))) return search.Result();
  }
}

const char* ArchiveFormatsRead() { return "ZIP, 7-Zip, RAR, LHA, tar, cab"; }

}  // namespace fbrenew
