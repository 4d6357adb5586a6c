#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "description/archive_description.h"
#include "description/description_member.h"


// The libarchive functions the reader calls, loaded by name.
#define FBRENEW_LIBARCHIVE_FUNCTIONS(X)                                    \
  X(entry_filetype) X(entry_pathname) X(error_number) X(error_string)      \
  X(read_data) X(read_free) X(read_new) X(read_next_header) X(read_open)   \
  X(read_open_memory) X(read_support_format_7zip)                          \
  X(read_support_format_cab) X(read_support_format_lha)                    \
  X(read_support_format_rar) X(read_support_format_rar5)                   \
  X(read_support_format_tar) X(read_support_format_zip) X(set_error)       \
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

// archive_errno() when no format recognised the bytes: libarchive's
// ARCHIVE_ERRNO_FILE_FORMAT, which its public header leaves out.
#ifdef EFTYPE
constexpr int kUnrecognisedFormat = EFTYPE;
#else
constexpr int kUnrecognisedFormat = EILSEQ;
#endif

constexpr char k7ZipSignature[] = "7z\xBC\xAF\x27\x1C";
constexpr std::size_t k7ZipSignatureSize = sizeof k7ZipSignature - 1;
// A 7-Zip archive is read into memory whole: the cap keeps a huge one from
// taking the machine's memory.
constexpr std::size_t kMax7ZipBytes = std::size_t{256} << 20;

// The archive's bytes for libarchive, block by block from the reader. The
// first bytes are fetched ahead to tell a 7-Zip archive.
class Source {
 public:
  explicit Source(const ArchiveReader& reader) : reader_(reader) {}

  // Fetches the first few bytes. False on a read error.
  bool Start() {
    while (head_.size() < k7ZipSignatureSize && !at_end_) {
      long got = Fetch();
      if (got < 0) return false;
      head_.append(block_.data(), static_cast<std::size_t>(got));
    }
    return true;
  }

  bool Is7Zip() const {
    return head_.compare(0, k7ZipSignatureSize, k7ZipSignature,
                         k7ZipSignatureSize) == 0;
  }

  // The whole archive. False on a read error or when it passes `limit`.
  bool ReadAll(std::size_t limit, std::string* bytes) {
    *bytes = std::move(head_);
    head_.clear();
    while (!at_end_) {
      long got = Fetch();
      if (got < 0) return false;
      bytes->append(block_.data(), static_cast<std::size_t>(got));
      if (bytes->size() > limit) return false;
    }
    return true;
  }

  // libarchive's read callback.
  static la_ssize_t Read(struct archive* archive, void* self,
                         const void** block) {
    Source* source = static_cast<Source*>(self);
    if (!source->head_.empty()) {
      source->block_.assign(source->head_.begin(), source->head_.end());
      source->head_.clear();
      *block = source->block_.data();
      return static_cast<la_ssize_t>(source->block_.size());
    }
    long got = source->at_end_ ? 0 : source->Fetch();
    if (got < 0) {
      Lib().set_error(archive, EIO, "%s", source->reason_.c_str());
      return ARCHIVE_FATAL;
    }
    *block = source->block_.data();
    return got;
  }

  bool failed() const { return failed_; }
  const std::string& reason() const { return reason_; }

 private:
  long Fetch() {
    block_.resize(kBlockSize);
    long got = reader_(block_.data(), block_.size(), &reason_);
    if (got < 0) {
      failed_ = at_end_ = true;
      if (reason_.empty()) reason_ = "read error";
      return -1;
    }
    at_end_ = got == 0;
    return got;
  }

  static constexpr std::size_t kBlockSize = 64 * 1024;
  const ArchiveReader& reader_;
  std::string head_;
  std::vector<char> block_;
  bool at_end_ = false;
  bool failed_ = false;
  std::string reason_;
};

struct ArchiveFree {
  void operator()(struct archive* archive) const { Lib().read_free(archive); }
};
using ArchivePtr = std::unique_ptr<struct archive, ArchiveFree>;

ArchiveDescription Failure(ArchiveDescriptionStatus status,
                           std::string reason) {
  ArchiveDescription result;
  result.status = status;
  result.reason = std::move(reason);
  return result;
}

// kDamaged with the reader's reason after a read error, else libarchive's.
ArchiveDescription Damaged(struct archive* archive, const Source& source) {
  const char* error = Lib().error_string(archive);
  return Failure(ArchiveDescriptionStatus::kDamaged,
                 source.failed() ? source.reason()
                 : error         ? error
                                 : "damaged archive");
}

// Not archive_read_support_format_all: its "empty" format takes an empty
// file and its "mtree" format takes plain text as archives (and an mtree
// list names files on this machine, which libarchive would then open).
void SupportFormats(struct archive* archive) {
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

// Reads the current entry's data into `text`. Read to its end, so that
// libarchive checks it where the format has a CRC.
bool ReadEntryData(struct archive* archive, std::string* text) {
  char block[16 * 1024];
  for (;;) {
    la_ssize_t got = Lib().read_data(archive, block, sizeof block);
    if (got == 0) return true;
    if (got < 0) return false;
    AppendMemberBytes(text, block, static_cast<std::size_t>(got));
  }
}

}  // namespace

ArchiveDescription ReadArchiveDescription(const ArchiveReader& reader) {
  Source source(reader);
  if (!source.Start()) {
    return Failure(ArchiveDescriptionStatus::kDamaged, source.reason());
  }
  if (!Lib().loaded) {
    return Failure(ArchiveDescriptionStatus::kNoReader, Lib().error);
  }
  ArchivePtr archive(Lib().read_new());
  if (!archive) {
    return Failure(ArchiveDescriptionStatus::kDamaged, "out of memory");
  }
  SupportFormats(archive.get());
  int status;
  // 7-Zip keeps its index at the end, and libarchive seeks back from there
  // to the data, which a forward-only reader cannot: it is read from memory.
  std::string whole;
  if (source.Is7Zip()) {
    if (!source.ReadAll(kMax7ZipBytes, &whole)) {
      return Failure(ArchiveDescriptionStatus::kDamaged,
                     source.failed() ? source.reason()
                                     : "7-Zip archive over 256 MiB, not read");
    }
    status =
        Lib().read_open_memory(archive.get(), whole.data(), whole.size());
  } else {
    status = Lib().read_open(archive.get(), &source, nullptr, Source::Read,
                               nullptr);
  }
  if (status != ARCHIVE_OK) {
    if (!source.failed() &&
        Lib().error_number(archive.get()) == kUnrecognisedFormat) {
      return Failure(ArchiveDescriptionStatus::kNotAnArchive, "not an archive");
    }
    return Damaged(archive.get(), source);
  }
  DescriptionSearch search;
  for (;;) {
    struct archive_entry* entry;
    status = Lib().read_next_header(archive.get(), &entry);
    if (status == ARCHIVE_EOF) return search.Result();
    // ARCHIVE_WARN: a name that does not convert to the locale, and the
    // like. Anything worse leaves members unread.
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
      return Damaged(archive.get(), source);
    }
    const char* path = Lib().entry_pathname(entry);
    if (path == nullptr || Lib().entry_filetype(entry) != AE_IFREG) continue;
    DescriptionMember member = search.Wanted(path);
    if (member == DescriptionMember::kNone) continue;
    std::string text;
    if (!ReadEntryData(archive.get(), &text)) {
      return Damaged(archive.get(), source);
    }
    if (search.Keep(member, path, std::move(text))) return search.Result();
  }
}

const char* ArchiveFormatsRead() { return "ZIP, 7-Zip, RAR, LHA, tar, cab"; }

}  // namespace fbrenew
