#include "description/zip_description.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "description/description_member.h"

namespace fbrenew {
namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kDescriptorSignature = 0x08074b50;
constexpr std::size_t kLocalHeaderSize = 26;  // after the signature
constexpr std::uint16_t kEncryptedFlag = 1 << 0;
constexpr std::uint16_t kSizesAfterDataFlag = 1 << 3;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint32_t kSizeInZip64Extra = 0xffffffff;

std::uint64_t Little(const unsigned char* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

// The archive's bytes as a window that moves forward over the reader.
class Input {
 public:
  explicit Input(const ArchiveReader& reader) : reader_(reader) {}

  // Makes `count` bytes available, fewer only at the archive's end. False
  // after a read error, with reason() set. REQUIRES: count <= 64 KiB.
  bool Need(std::size_t count) {
    if (available() >= count || at_end_) return !failed_;
    std::memmove(buffer_.data(), data(), available());
    end_ = available();
    begin_ = 0;
    while (end_ < count && !at_end_) {
      long got = reader_(reinterpret_cast<char*>(buffer_.data()) + end_,
                         buffer_.size() - end_, &reason_);
      if (got < 0) {
        failed_ = at_end_ = true;
        if (reason_.empty()) reason_ = "read error";
        return false;
      }
      at_end_ = got == 0;
      end_ += static_cast<std::size_t>(got);
    }
    return true;
  }

  const unsigned char* data() const { return buffer_.data() + begin_; }
  std::size_t available() const { return end_ - begin_; }
  void Consume(std::size_t count) { begin_ += count; }
  const std::string& reason() const { return reason_; }

 private:
  const ArchiveReader& reader_;
  std::vector<unsigned char> buffer_ = std::vector<unsigned char>(64 * 1024);
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
  bool failed_ = false;
  std::string reason_;
};

struct LocalHeader {
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t size = 0;
  bool zip64 = false;  // a data descriptor holds 8-byte sizes
  std::string name;
};

// A zip64 extra field holds the sizes whose header fields are 0xFFFFFFFF,
// the uncompressed size first.
void ReadZip64Sizes(const unsigned char* extra, std::size_t length,
                    LocalHeader* header) {
  for (std::size_t at = 0; at + 4 <= length;) {
    std::size_t id = Little(extra + at, 2);
    std::size_t size =
        std::min<std::size_t>(Little(extra + at + 2, 2), length - at - 4);
    at += 4;
    if (id == kZip64ExtraId) {
      header->zip64 = true;
      std::size_t field = at;
      for (std::uint64_t* value : {&header->size, &header->compressed_size}) {
        if (*value == kSizeInZip64Extra && field + 8 <= at + size) {
          *value = Little(extra + field, 8);
          field += 8;
        }
      }
      return;
    }
    at += size;
  }
}

// What passes through while a member's data is read.
struct MemberData {
  std::string* text = nullptr;  // null: the data is only checked
  uLong crc = crc32(0L, Z_NULL, 0);
  std::uint64_t size = 0;      // bytes of data
  std::uint64_t consumed = 0;  // bytes of the archive they took

  void Add(const unsigned char* data, std::size_t count) {
    crc = crc32(crc, data, static_cast<uInt>(count));
    size += count;
    if (text)
      AppendMemberBytes(text, reinterpret_cast<const char*>(data), count);
  }
};

class ZipReader {
 public:
  explicit ZipReader(const ArchiveReader& reader) : input_(reader) {}

  ArchiveDescription Read() {
    if (!input_.Need(4)) return Damaged(input_.reason());
    std::uint64_t first =
        input_.available() >= 4 ? Little(input_.data(), 4) : 0;
    // An empty archive is its end record alone.
    if (first != kLocalHeaderSignature && first != kEndSignature) {
      ArchiveDescription result;
      result.status = ArchiveDescriptionStatus::kNotAnArchive;
      result.reason = "not a ZIP archive";
      return result;
    }
    DescriptionSearch search;
    for (;;) {
      if (!Need(4)) return failure_;
      std::uint64_t signature = Little(input_.data(), 4);
      if (signature == kCentralHeaderSignature || signature == kEndSignature ||
          signature == kZip64EndSignature) {
        return search.Result();
      }
      if (signature != kLocalHeaderSignature) {
        return Damaged("damaged ZIP archive: a file header is missing");
      }
      input_.Consume(4);
      LocalHeader header;
      if (!ReadHeader(&header)) return failure_;
      DescriptionMember member = search.Wanted(header.name);
      std::string text;
      bool wanted = member != DescriptionMember::kNone;
      if (!ReadData(&header, wanted ? &text : nullptr)) return failure_;
      if (wanted && search.Keep(member, header.name, std::move(text))) {
        return search.Result();
      }
    }
  }

 private:
  ArchiveDescription Damaged(std::string reason) {
    Fail(std::move(reason));
    return failure_;
  }

  bool Fail(std::string reason) {
    failure_.status = ArchiveDescriptionStatus::kDamaged;
    failure_.reason = std::move(reason);
    return false;
  }

  bool Need(std::size_t count) {
    if (!input_.Need(count)) return Fail(input_.reason());
    return input_.available() >= count || Fail("truncated ZIP archive");
  }

  bool ReadHeader(LocalHeader* header) {
    if (!Need(kLocalHeaderSize)) return false;
    const unsigned char* fields = input_.data();
    header->flags = static_cast<std::uint16_t>(Little(fields + 2, 2));
    header->method = static_cast<std::uint16_t>(Little(fields + 4, 2));
    header->crc = static_cast<std::uint32_t>(Little(fields + 10, 4));
    header->compressed_size = Little(fields + 14, 4);
    header->size = Little(fields + 18, 4);
    std::size_t name_length = Little(fields + 22, 2);
    std::size_t extra_length = Little(fields + 24, 2);
    input_.Consume(kLocalHeaderSize);
    if (!Need(name_length)) return false;
    header->name.assign(reinterpret_cast<const char*>(input_.data()),
                        name_length);
    input_.Consume(name_length);
    if (!Need(extra_length)) return false;
    ReadZip64Sizes(input_.data(), extra_length, header);
    input_.Consume(extra_length);
    return true;
  }

  // Reads the member's data into `text` (null: skips it), and checks it
  // against its sizes and CRC wherever it had to be decoded.
  bool ReadData(LocalHeader* header, std::string* text) {
    const std::string& name = header->name;
    bool sizes_after = header->flags & kSizesAfterDataFlag;
    // Without its sizes up front a deflated member ends where its deflate
    // stream ends. A stored one has no such end: writers that set the flag
    // on stored members still put the size in the header, and that is used.
    bool decode =
        text != nullptr || (sizes_after && header->method == kDeflated);
    MemberData data;
    data.text = text;
    if (!decode) {
      if (sizes_after && header->method != kStored) {
        return Fail(name + ": the end of its data cannot be found");
      }
      if (!Pass(header->compressed_size, false, &data)) return false;
    } else if (header->flags & kEncryptedFlag) {
      return Fail(name + ": encrypted");
    } else if (header->method == kStored) {
      if (!Pass(header->compressed_size, true, &data)) return false;
    } else if (header->method == kDeflated) {
      if (!Inflate(*header, !sizes_after, &data)) return false;
    } else {
      return Fail(name + ": compression method " +
                  std::to_string(header->method) + " not supported");
    }
    std::uint64_t header_compressed_size = header->compressed_size;
    if (sizes_after && !ReadDescriptor(header)) return false;
    if (header->compressed_size != data.consumed) {
      return Fail(header->method == kStored && header_compressed_size == 0
                      ? name +
                            ": stored without its size up front, not supported"
                      : name + ": its size does not match");
    }
    if (decode && header->size != data.size) {
      return Fail(name + ": its size does not match");
    }
    if (decode && header->crc != data.crc) return Fail(name + ": CRC error");
    return true;
  }

  // Moves over `count` bytes of stored data, adding them to `data` when
  // they are to be decoded.
  bool Pass(std::uint64_t count, bool decode, MemberData* data) {
    while (count > 0) {
      if (!Need(1)) return false;
      std::size_t part = static_cast<std::size_t>(
          std::min<std::uint64_t>(input_.available(), count));
      if (decode) data->Add(input_.data(), part);
      input_.Consume(part);
      data->consumed += part;
      count -= part;
    }
    return true;
  }

  // Inflates a member's deflate stream, at most compressed_size bytes of it
  // when `limited`.
  bool Inflate(const LocalHeader& header, bool limited, MemberData* data) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
      return Fail(header.name + ": out of memory");
    }
    std::unique_ptr<z_stream, int (*)(z_streamp)> end(&stream, inflateEnd);
    unsigned char out[16 * 1024];
    int status = Z_OK;
    while (status != Z_STREAM_END) {
      std::uint64_t left = limited ? header.compressed_size - data->consumed
                                   : std::numeric_limits<std::uint64_t>::max();
      if (left == 0) return Fail(header.name + ": damaged compressed data");
      if (!Need(1)) return false;
      uInt offered =
          static_cast<uInt>(std::min<std::uint64_t>(input_.available(), left));
      stream.next_in = const_cast<Bytef*>(input_.data());
      stream.avail_in = offered;
      do {
        stream.next_out = out;
        stream.avail_out = sizeof out;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
          return Fail(header.name + ": damaged compressed data");
        }
        data->Add(out, sizeof out - stream.avail_out);
      } while (stream.avail_out == 0 && status != Z_STREAM_END);
      input_.Consume(offered - stream.avail_in);
      data->consumed += offered - stream.avail_in;
    }
    return true;
  }

  // The data descriptor after a member's data: an optional signature, the
  // CRC, then the sizes (8 bytes each for a zip64 member).
  bool ReadDescriptor(LocalHeader* header) {
    if (!Need(4)) return false;
    if (Little(input_.data(), 4) == kDescriptorSignature) input_.Consume(4);
    int size_bytes = header->zip64 ? 8 : 4;
    if (!Need(4 + 2 * size_bytes)) return false;
    const unsigned char* fields = input_.data();
    header->crc = static_cast<std::uint32_t>(Little(fields, 4));
    header->compressed_size = Little(fields + 4, size_bytes);
    header->size = Little(fields + 4 + size_bytes, size_bytes);
    input_.Consume(4 + 2 * size_bytes);
    return true;
  }

  Input input_;
  ArchiveDescription failure_;
};

}  // namespace

ArchiveDescription ReadZipDescription(const ArchiveReader& reader) {
  return ZipReader(reader).Read();
}

}  // namespace fbrenew
