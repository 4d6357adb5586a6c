/*
 * Reads the description member out of a ZIP archive without any ZIP library, with zlib only for
 * inflating. Read checks the first four bytes, FindDirectory finds the end record (and the zip64
 * one when its fields are all ones), Choose walks the central directory for a FILE_ID.DIZ or else
 * a DESC.SDI, and ReadMember reads that member's data after its local header, stored or deflated,
 * then checks it against the central directory's sizes and CRC. Each step that fails records its
 * status and reason in failure_ and returns false, and Read then returns failure_. The
 * decompressed bytes and a clock deadline set when the reader is made bound the whole read.
 */
#include "description/zip_description.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "description/description_member.h"

namespace fbrenew {
namespace {

// Each signature is a record's first four bytes as Little reads them.
constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndSize = 22;
// The comment length is a 16-bit field, so the end record starts at most 22 + 65535 bytes before
// the archive's end.
constexpr std::size_t kMaxCommentSize = 0xffff;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::uint16_t kEncryptedFlag = 1 << 0;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kAesEncrypted = 99;  // WinZip AES: encrypted
constexpr std::uint16_t kZip64ExtraId = 0x0001;
// A 32-bit size or offset of all ones means the real value is in the entry's zip64 extra field.
constexpr std::uint32_t kInZip64Extra = 0xffffffff;

// Takes `count` bytes as a little-endian number, the last byte first: 0x50 0x4b 0x05 0x06 gives
// 0x06054b50, kEndSignature. At most 8 bytes fit the result.
std::uint64_t Little(const unsigned char* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

// The names of the ZIP format's compression methods (PKWARE's APPNOTE), for
// the message about a member this reader cannot decompress.
std::string MethodName(std::uint16_t method) {
  switch (method) {
    case 1: return "shrink (method 1)";
    case 2: case 3: case 4: case 5:
      return "reduce (method " + std::to_string(method) + ")";
    case 6: return "implode (method 6)";
    case 9: return "deflate64 (method 9)";
    case 10: return "PKWARE DCL implode (method 10)";
    case 12: return "bzip2 (method 12)";
    case 14: return "LZMA (method 14)";
    case 93: return "Zstandard (method 93)";
    case 95: return "xz (method 95)";
    case 96: return "JPEG (method 96)";
    case 97: return "WavPack (method 97)";
    case 98: return "PPMd (method 98)";
    default: return "method " + std::to_string(method);
  }
}

// A member as the central directory describes it.
struct CentralEntry {
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t size = 0;
  std::uint64_t local_header = 0;
  std::string name;
};

// A zip64 extra field holds, in this order, the uncompressed size, the
// compressed size and the local header's offset, each only where its
// field in the header is 0xFFFFFFFF.
void ReadZip64Fields(const unsigned char* extra, std::size_t length,
                     CentralEntry* entry) {
  // Each extra block is an id and a size of 2 bytes each. The size is cut to the bytes left, so a
  // block that claims more never reads past `length`: with length 10, a block at 0 that claims 100
  // gets 6.
  for (std::size_t at = 0; at + 4 <= length;) {
    std::size_t id = Little(extra + at, 2);
    std::size_t size =
        std::min<std::size_t>(Little(extra + at + 2, 2), length - at - 4);
    at += 4;
    if (id == kZip64ExtraId) {
      std::size_t field = at;
      for (std::uint64_t* value :
           {&entry->size, &entry->compressed_size, &entry->local_header}) {
        // A value is taken only while 8 more bytes fit in the block, and only the first zip64
        // block is read.
        if (*value == kInZip64Extra && field + 8 <= at + size) {
          *value = Little(extra + field, 8);
          field += 8;
        }
      }
      return;
    }
    at += size;
  }
}

// The archive's bytes from some offset on, as a window that moves forward.
class Input {
 public:
  // Holds `source` by reference: it must outlive the Input.
  Input(ArchiveSource& source, std::uint64_t offset)
      : source_(source), offset_(offset) {}

  // Makes `count` bytes available, fewer only at the archive's end. False
  // after a read error, with reason() set. REQUIRES: count <= 64 KiB.
  bool Need(std::size_t count) {
    // At the end, or after a failure, nothing more is read. The result is false only after a read
    // error, so a caller must still check available() for an archive that ended early.
    if (available() >= count || at_end_) return !failed_;
    // The bytes not yet consumed move to the front, so the whole 64 KiB can be filled. A read may
    // bring more than `count`, which later calls then use.
    std::memmove(buffer_.data(), data(), available());
    end_ = available();
    begin_ = 0;
    while (end_ < count && !at_end_) {
      long got =
          source_.ReadAt(offset_, reinterpret_cast<char*>(buffer_.data()) + end_,
                         buffer_.size() - end_, &reason_);
      if (got < 0) {
        failed_ = at_end_ = true;
        if (reason_.empty()) reason_ = "read error";
        return false;
      }
      // A read of 0 bytes marks the end, and offset_ moves on by each read.
      at_end_ = got == 0;
      end_ += static_cast<std::size_t>(got);
      offset_ += static_cast<std::uint64_t>(got);
    }
    return true;
  }

  const unsigned char* data() const { return buffer_.data() + begin_; }
  std::size_t available() const { return end_ - begin_; }
  void Consume(std::size_t count) { begin_ += count; }
  const std::string& reason() const { return reason_; }

 private:
  ArchiveSource& source_;
  std::uint64_t offset_;  // of the byte after those in the buffer
  // 64 KiB holds any name, extra field or comment, because their lengths are 16-bit.
  std::vector<unsigned char> buffer_ = std::vector<unsigned char>(64 * 1024);
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
  bool failed_ = false;
  std::string reason_;
};

// What passes through while the member's data is read.
struct MemberData {
  std::string* text = nullptr;
  // crc32 with a null buffer gives zlib's starting value.
  uLong crc = crc32(0L, Z_NULL, 0);
  std::uint64_t size = 0;      // bytes of data
  // ReadMember compares this with the compressed size.
  std::uint64_t consumed = 0;  // bytes of the archive they took

  void Add(const unsigned char* data, std::size_t count) {
    crc = crc32(crc, data, static_cast<uInt>(count));
    size += count;
    // The bytes that go into the CRC are the same ones handed to AppendMemberBytes.
    AppendMemberBytes(text, reinterpret_cast<const char*>(data), count);
  }
};

class ZipReader {
 public:
  // The deadline is fixed here, so one clock budget covers finding the directory, choosing the
  // member and reading it.
  ZipReader(ArchiveSource& source, const DescriptionBudget& budget)
      : source_(source),
        budget_(budget),
        deadline_(std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(budget.wall_seconds))) {}

  ArchiveDescription Read() {
    ArchiveDescription result;
    unsigned char first[4] = {};
    // Under 4 bytes, fewer are read and the rest of `first` stays zero. A 0-byte archive reads
    // nothing and ends as not an archive just below.
    if (!ReadExactly(0, first, std::min<std::uint64_t>(4, source_.Size()))) {
      return failure_;
    }
    std::uint64_t signature = Little(first, 4);
    // An empty archive is its end record alone.
    if (source_.Size() < 4 || (signature != kLocalHeaderSignature &&
                               signature != kEndSignature)) {
      result.status = ArchiveDescriptionStatus::kNotAnArchive;
      result.reason = "not a ZIP archive";
      return result;
    }
    std::uint64_t directory = 0;
    std::uint64_t directory_size = 0;
    std::uint64_t entries = 0;
    if (!FindDirectory(&directory, &directory_size, &entries)) return failure_;
    CentralEntry chosen;
    DescriptionMember member = DescriptionMember::kNone;
    if (!Choose(directory, directory_size, entries, &chosen, &member)) {
      return failure_;
    }
    // With no member chosen, the result keeps its default status.
    if (member == DescriptionMember::kNone) return result;  // kNoDescription
    // The name is set before the checks below, so an encrypted or unreadable member is still
    // named.
    result.member = chosen.name;
    if ((chosen.flags & kEncryptedFlag) || chosen.method == kAesEncrypted) {
      result.status = ArchiveDescriptionStatus::kUnreadable;
      result.reason = "encrypted";
      return result;
    }
    if (chosen.method != kStored && chosen.method != kDeflated) {
      result.status = ArchiveDescriptionStatus::kUnreadable;
      result.reason = "compressed with " + MethodName(chosen.method) +
                      ", which this build cannot read";
      return result;
    }
    if (!ReadMember(chosen, &result.text)) return failure_;
    result.status = ArchiveDescriptionStatus::kFound;
    return result;
  }

 private:
  // Returning false lets every step end with `return Damaged(...)` or `return Fail(...)`.
  bool Fail(ArchiveDescriptionStatus status, std::string reason) {
    failure_.status = status;
    failure_.reason = std::move(reason);
    return false;
  }
  bool Damaged(std::string reason) {
    return Fail(ArchiveDescriptionStatus::kDamaged, std::move(reason));
  }

  // Reads `count` bytes at `offset`; a short read is a truncated archive.
  bool ReadExactly(std::uint64_t offset, unsigned char* buffer,
                   std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
      std::string reason;
      long got = source_.ReadAt(offset + done,
                                reinterpret_cast<char*>(buffer) + done,
                                count - done, &reason);
      if (got < 0) return Damaged(reason.empty() ? "read error" : reason);
      // A read of 0 bytes before `count` bytes arrived means the archive is shorter than its
      // records say.
      if (got == 0) return Damaged("truncated ZIP archive");
      done += static_cast<std::size_t>(got);
    }
    return true;
  }

  bool OverTime() const {
    return std::chrono::steady_clock::now() > deadline_;
  }
  bool TimeFailure() {
    // In the program's own process the clock is what can be watched; the
    // bytes budget bounds the processor time.
    failure_ = fbrenew::OverBudget(BudgetPart::kClockTime, budget_);
    return false;
  }

  // The end record is in the last 22 bytes, or further back by the length
  // of the archive's comment. Without it the archive was cut short.
  bool FindDirectory(std::uint64_t* directory, std::uint64_t* directory_size,
                     std::uint64_t* entries) {
    std::uint64_t size = source_.Size();
    std::size_t tail_size = static_cast<std::size_t>(
        std::min<std::uint64_t>(size, kEndSize + kMaxCommentSize));
    std::uint64_t tail_at = size - tail_size;
    std::vector<unsigned char> tail(tail_size);
    if (!ReadExactly(tail_at, tail.data(), tail_size)) return false;
    std::size_t end = std::string::npos;
    // The `at-- > 0` form starts at tail_size - 22, the last place where a whole record fits, and
    // goes back to 0. A signature counts only where its comment length (offset 20) ends within the
    // tail. Example: a 100-byte archive with no comment has a 100-byte tail, the first `at` is 78,
    // and 78 + 22 + 0 = 100 is accepted. A tail under 22 bytes runs no loop at all.
    for (std::size_t at = tail_size >= kEndSize ? tail_size - kEndSize + 1 : 0;
         at-- > 0;) {
      if (Little(tail.data() + at, 4) == kEndSignature &&
          at + kEndSize + Little(tail.data() + at + 20, 2) <= tail_size) {
        end = at;
        break;
      }
    }
    if (end == std::string::npos) return Damaged("truncated ZIP archive");
    const unsigned char* record = tail.data() + end;
    std::uint64_t end_at = tail_at + end;
    *entries = Little(record + 10, 2);
    *directory_size = Little(record + 12, 4);
    *directory = Little(record + 16, 4);
    // Any one of the three fields at its all-ones value makes the archive zip64.
    if (*entries == 0xffff || *directory_size == 0xffffffff ||
        *directory == 0xffffffff) {
      // A zip64 archive: the zip64 end record, found through its locator
      // just before the end record, holds the real values.
      unsigned char locator[kZip64LocatorSize];
      unsigned char record64[kZip64EndSize];
      if (end_at < kZip64LocatorSize ||
          !ReadExactly(end_at - kZip64LocatorSize, locator, sizeof locator) ||
          Little(locator, 4) != kZip64LocatorSignature) {
        return Damaged("damaged ZIP archive: its zip64 end record is missing");
      }
      // The locator holds the zip64 end record's offset at byte 8.
      std::uint64_t record64_at = Little(locator + 8, 8);
      if (!ReadExactly(record64_at, record64, sizeof record64) ||
          Little(record64, 4) != kZip64EndSignature) {
        return Damaged("damaged ZIP archive: its zip64 end record is missing");
      }
      // From here on, the directory must end before the zip64 end record and not before the end
      // record.
      end_at = record64_at;
      *entries = Little(record64 + 32, 8);
      *directory_size = Little(record64 + 40, 8);
      *directory = Little(record64 + 48, 8);
    }
    // The size is checked against end_at minus the offset, not by adding the two, so 64-bit zip64
    // values cannot overflow the check.
    if (*directory > end_at || *directory_size > end_at - *directory) {
      return Damaged("damaged ZIP archive: bad central directory");
    }
    return true;
  }

  // Goes through the central directory for the member to read: the first
  // FILE_ID.DIZ, else the first DESC.SDI.
  bool Choose(std::uint64_t directory, std::uint64_t directory_size,
              std::uint64_t entries, CentralEntry* chosen,
              DescriptionMember* member) {
    Input input(source_, directory);
    std::uint64_t left = directory_size;
    for (std::uint64_t i = 0; i < entries; ++i) {
      // The clock is looked at once every 1024 entries, at i = 1023, 2047 and so on.
      if (i % 1024 == 1023 && OverTime()) return TimeFailure();
      // `left` counts the directory bytes not yet used. Each record must fit in it, so a wrong
      // entry count cannot read past the directory.
      if (left < kCentralHeaderSize) {
        return Damaged("damaged ZIP archive: bad central directory");
      }
      if (!Need(&input, kCentralHeaderSize)) return false;
      const unsigned char* fields = input.data();
      if (Little(fields, 4) != kCentralHeaderSignature) {
        return Damaged("damaged ZIP archive: bad central directory");
      }
      CentralEntry entry;
      entry.flags = static_cast<std::uint16_t>(Little(fields + 8, 2));
      entry.method = static_cast<std::uint16_t>(Little(fields + 10, 2));
      entry.crc = static_cast<std::uint32_t>(Little(fields + 16, 4));
      entry.compressed_size = Little(fields + 20, 4);
      entry.size = Little(fields + 24, 4);
      std::size_t name_length = Little(fields + 28, 2);
      std::size_t extra_length = Little(fields + 30, 2);
      std::size_t comment_length = Little(fields + 32, 2);
      entry.local_header = Little(fields + 42, 4);
      std::uint64_t record =
          kCentralHeaderSize + name_length + extra_length + comment_length;
      if (record > left) {
        return Damaged("damaged ZIP archive: bad central directory");
      }
      left -= record;
      input.Consume(kCentralHeaderSize);
      if (!Need(&input, name_length)) return false;
      entry.name.assign(reinterpret_cast<const char*>(input.data()),
                        name_length);
      input.Consume(name_length);
      DescriptionMember kind = ClassifyMember(entry.name);
      // A FILE_ID.DIZ is always taken and ends the search. A DESC.SDI is taken only while nothing
      // is chosen, so the first one stays unless a FILE_ID.DIZ comes later.
      bool wanted = kind == DescriptionMember::kFileIdDiz ||
                    (kind == DescriptionMember::kDescSdi &&
                     *member == DescriptionMember::kNone);
      if (!Need(&input, extra_length)) return false;
      if (wanted) {
        // The zip64 fields are read only for a chosen entry, while its extra field is still in the
        // window.
        ReadZip64Fields(input.data(), extra_length, &entry);
        *chosen = std::move(entry);
        *member = kind;
        if (kind == DescriptionMember::kFileIdDiz) return true;
      }
      input.Consume(extra_length);
      if (!Need(&input, comment_length)) return false;
      input.Consume(comment_length);
    }
    return true;
  }

  // Input::Need fails only on a read error. Fewer bytes than `count` means the archive ended
  // inside a record.
  bool Need(Input* input, std::size_t count) {
    if (!input->Need(count)) return Damaged(input->reason());
    return input->available() >= count || Damaged("truncated ZIP archive");
  }

  // Reads the member's data after its local header, and checks it against
  // the central directory's sizes and CRC.
  bool ReadMember(const CentralEntry& entry, std::string* text) {
    unsigned char header[kLocalHeaderSize];
    if (!ReadExactly(entry.local_header, header, sizeof header)) return false;
    if (Little(header, 4) != kLocalHeaderSignature) {
      return Damaged("damaged ZIP archive: a file header is missing");
    }
    // The data follows the local header's own name and extra field, whose lengths (offsets 26 and
    // 28) may differ from the central directory's.
    std::uint64_t data_at = entry.local_header + kLocalHeaderSize +
                            Little(header + 26, 2) + Little(header + 28, 2);
    Input input(source_, data_at);
    MemberData data;
    data.text = text;
    bool read = entry.method == kStored
                    ? Pass(&input, entry, &data)
                    : Inflate(&input, entry, &data);
    if (!read) return false;
    const std::string& name = entry.name;
    // `consumed` is checked too, so a deflate stream that ends before the member's compressed size
    // counts as damaged.
    if (entry.compressed_size != data.consumed || entry.size != data.size) {
      return Damaged(name + ": its size does not match");
    }
    if (entry.crc != data.crc) return Damaged(name + ": CRC error");
    return true;
  }

  // True when over the budget, with failure_ set. Exactly the budget's byte count still passes.
  // TimeFailure returns false, hence the negation.
  bool OverBudget(const MemberData& data) {
    if (data.size > budget_.decompressed_bytes) {
      failure_ = fbrenew::OverBudget(BudgetPart::kBytes, budget_);
      return true;
    }
    if (OverTime()) return !TimeFailure();
    return false;
  }

  // Moves over the stored data, adding it to `data`.
  bool Pass(Input* input, const CentralEntry& entry, MemberData* data) {
    std::uint64_t count = entry.compressed_size;
    while (count > 0) {
      // Need(1) fails when the archive ends before the stored size is reached.
      if (!Need(input, 1)) return false;
      std::size_t part = static_cast<std::size_t>(
          std::min<std::uint64_t>(input->available(), count));
      data->Add(input->data(), part);
      input->Consume(part);
      data->consumed += part;
      count -= part;
      if (OverBudget(*data)) return false;
    }
    return true;
  }

  // Inflates the member's deflate stream, at most its compressed size.
  bool Inflate(Input* input, const CentralEntry& entry, MemberData* data) {
    z_stream stream{};
    // Negative window bits mean a raw deflate stream with no zlib header, the form a ZIP member
    // holds.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
      return Damaged(entry.name + ": out of memory");
    }
    // inflateEnd runs on every return from here on.
    std::unique_ptr<z_stream, int (*)(z_streamp)> end(&stream, inflateEnd);
    unsigned char out[16 * 1024];
    int status = Z_OK;
    while (status != Z_STREAM_END) {
      std::uint64_t left = entry.compressed_size - data->consumed;
      // The member's compressed bytes are used up but the stream has not ended.
      if (left == 0) return Damaged(entry.name + ": damaged compressed data");
      if (!Need(input, 1)) return false;
      uInt offered =
          static_cast<uInt>(std::min<std::uint64_t>(input->available(), left));
      stream.next_in = const_cast<Bytef*>(input->data());
      stream.avail_in = offered;
      do {
        stream.next_out = out;
        stream.avail_out = sizeof out;
        status = inflate(&stream, Z_NO_FLUSH);
        // Z_BUF_ERROR only means no progress with these buffers. The inner loop then ends because
        // avail_out is not 0, and more input is fetched.
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
          return Damaged(entry.name + ": damaged compressed data");
        }
        data->Add(out, sizeof out - stream.avail_out);
        if (OverBudget(*data)) return false;
      } while (stream.avail_out == 0 && status != Z_STREAM_END);
      // Only the bytes inflate used are consumed. The rest stays in the window for the next turn.
      input->Consume(offered - stream.avail_in);
      data->consumed += offered - stream.avail_in;
    }
    return true;
  }

  ArchiveSource& source_;
  DescriptionBudget budget_;
  std::chrono::steady_clock::time_point deadline_;
  ArchiveDescription failure_;
};

}  // namespace

// Each call makes a new reader, so the clock budget starts at this call.
ArchiveDescription ReadZipDescription(ArchiveSource& source,
                                      const DescriptionBudget& budget) {
  return ZipReader(source, budget).Read();
}

}  // namespace fbrenew
