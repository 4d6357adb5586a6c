/*
 * Builds archive bytes for tests with libarchive, either as files on disk or gathered in memory,
 * and assembles crafted ones by hand. Small helpers make entries, report libarchive failures to
 * gtest, and open writers whose output lands in a Gathered string. The oversized builders start
 * from libarchive output and then patch or splice it. A bzip2 tar is joined from separately
 * compressed streams. An xz stream gets its LZMA2 property byte rewritten and its block CRC
 * recomputed. A 7-Zip archive wraps LZMA2 chunks taken from an xz stream in a hand-written header.
 */
#include "testutil/test_archives.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <memory>

#include "testutil/temp_dir.h"

namespace fbrenew {
namespace {

using ArchivePtr = std::unique_ptr<struct archive, int (*)(struct archive*)>;
using EntryPtr = std::unique_ptr<archive_entry, void (*)(archive_entry*)>;

// A negative size leaves the entry's size unset, which is how a member is written without its size
// up front.
EntryPtr NewEntry(const std::string& name, std::int64_t size) {
  EntryPtr entry(archive_entry_new(), archive_entry_free);
  archive_entry_set_pathname(entry.get(), name.c_str());
  archive_entry_set_filetype(entry.get(), AE_IFREG);
  archive_entry_set_perm(entry.get(), 0644);
  if (size >= 0) archive_entry_set_size(entry.get(), size);
  return entry;
}

// Any non-negative status passes, so a byte count from archive_write_data counts as success. A
// negative status is reported with ADD_FAILURE, which marks the test failed but lets it go on.
bool Ok(struct archive* archive, la_ssize_t status, const std::string& what) {
  if (status >= ARCHIVE_OK) return true;
  ADD_FAILURE() << what << ": " << archive_error_string(archive);
  return false;
}

// libarchive's output gathered in memory, written as it comes (no blocks):
// what a header alone becomes can be taken before the data.
struct Gathered {
  std::string bytes;
  static la_ssize_t Write(struct archive*, void* self, const void* data,
                          size_t size) {
    static_cast<Gathered*>(self)->bytes.append(static_cast<const char*>(data),
                                                size);
    return static_cast<la_ssize_t>(size);
  }
};

ArchivePtr NewWriter(const std::string& format, const std::string& filter,
                     const std::string& options, Gathered* out) {
  ArchivePtr writer(archive_write_new(), archive_write_free);
  if (!Ok(writer.get(),
          archive_write_set_format_by_name(writer.get(), format.c_str()),
          format) ||
      (!filter.empty() &&
       !Ok(writer.get(),
           archive_write_add_filter_by_name(writer.get(), filter.c_str()),
           filter)) ||
      (!options.empty() &&
       !Ok(writer.get(), archive_write_set_options(writer.get(), options.c_str()),
           options))) {
    return ArchivePtr(nullptr, archive_write_free);
  }
  // With zero bytes per block, every write reaches Gathered at once instead of being padded into
  // blocks, so a header's bytes can be taken before any data is written.
  archive_write_set_bytes_per_block(writer.get(), 0);
  archive_write_open(writer.get(), out, nullptr, Gathered::Write, nullptr);
  return writer;
}

// `data` compressed by `filter` as one stream.
std::string Compress(const std::string& filter, const std::string& data,
                     const std::string& options = "") {
  Gathered out;
  // The raw format holds one member's data with no archive framing, so the output is the filter's
  // stream alone.
  ArchivePtr writer = NewWriter("raw", filter, options, &out);
  if (!writer) return "";
  EntryPtr entry = NewEntry("data", static_cast<std::int64_t>(data.size()));
  archive_write_header(writer.get(), entry.get());
  archive_write_data(writer.get(), data.data(), data.size());
  archive_write_close(writer.get());
  return out.bytes;
}

// The ustar header of a member of `size` bytes.
std::string TarHeader(const std::string& name, std::uint64_t size) {
  Gathered out;
  ArchivePtr writer = NewWriter("ustar", "", "", &out);
  if (!writer) return "";
  EntryPtr entry = NewEntry(name, static_cast<std::int64_t>(size));
  Ok(writer.get(), archive_write_header(writer.get(), entry.get()), name);
  // Only the first 512 bytes, the header block itself, are kept.
  return out.bytes.substr(0, 512);
}

// The FILE_ID.DIZ text that the crafted archives place after their large BIG.BIN data.
const std::string kDiz = "A description that is never reached\r\n";

std::uint32_t Crc(const std::string& bytes) {
  // zlib's crc32 started from 0, the CRC32 that xz block headers and 7-Zip headers both store.
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
            static_cast<uInt>(bytes.size())));
}

void PutLittle(std::string* bytes, std::size_t at, std::uint64_t value,
               int count) {
  // Overwrites the low `count` bytes of `value`, least significant first, starting at `at` in a
  // string already long enough; value 0x1234 with count 2 puts 0x34 then 0x12.
  for (int i = 0; i < count; ++i) (*bytes)[at + i] = static_cast<char>(value >> (8 * i));
}

std::uint64_t Varint(const std::string& bytes, std::size_t* at) {
  std::uint64_t value = 0;
  for (int shift = 0;; shift += 7) {
    // Each byte carries seven bits, lowest first, and a set high bit means another byte follows:
    // 0x80 0x01 reads as 128. `at` is left just past the last byte.
    unsigned char c = static_cast<unsigned char>(bytes[(*at)++]);
    value |= static_cast<std::uint64_t>(c & 0x7f) << shift;
    if ((c & 0x80) == 0) return value;
  }
}

// The xz stream of BIG.BIN and FILE_ID.DIZ in a tar, as libarchive writes
// it: one block, its LZMA2 data made with a small dictionary.
std::string ZeroTarXz(std::uint64_t zeros) {
  // The unnamed ScopedTempDir lives until the end of the full statement, so the file exists while
  // WriteTestArchive reads it back and is deleted afterwards.
  return WriteTestArchive(ScopedTempDir().File("unused"), "ustar", "xz",
                          {{"BIG.BIN", "", false, false, zeros},
                           {"FILE_ID.DIZ", kDiz}},
                          "xz:compression-level=0");
}

// Where the LZMA2 property byte of the xz stream's first block is.
std::size_t XzDictionaryByte(const std::string& xz, std::size_t* header_size) {
  const std::size_t block = 12;  // after the stream header
  *header_size = (static_cast<unsigned char>(xz[block]) + 1) * 4;
  unsigned char flags = static_cast<unsigned char>(xz[block + 1]);
  std::size_t at = block + 2;
  if (flags & 0x40) Varint(xz, &at);  // compressed size
  if (flags & 0x80) Varint(xz, &at);  // uncompressed size
  // After the optional sizes come the filter ID and the size of its properties; LZMA2 has one
  // property byte, and the returned offset points at it.
  EXPECT_EQ(0x21u, Varint(xz, &at)) << "the first filter is LZMA2";
  EXPECT_EQ(1u, Varint(xz, &at));
  return at;
}

// The 7-Zip archive format's numbers: the first byte's leading one bits
// count the bytes that follow, little-endian, above the rest of its bits.
std::string Number7z(std::uint64_t value) {
  for (int extra = 0; extra < 8; ++extra) {
    // Picks the fewest extra bytes whose first byte still has room for the value's high part: 300
    // becomes 0x81 0x2C, since 300 >> 8 is 1, which fits below 64.
    if (value >> (8 * extra) < (std::uint64_t{1} << (7 - extra))) {
      std::string bytes(1, static_cast<char>(((0xff00 >> extra) & 0xff) |
                                             (value >> (8 * extra))));
      for (int i = 0; i < extra; ++i) bytes += static_cast<char>(value >> (8 * i));
      return bytes;
    }
  }
  std::string bytes(1, '\xff');
  for (int i = 0; i < 8; ++i) bytes += static_cast<char>(value >> (8 * i));
  return bytes;
}

}  // namespace

std::string Noise(std::size_t size) {
  std::string noise(size, 0);
  // The fixed seed makes every call of the same size return the same bytes; each byte is the top
  // byte of the generator's state.
  std::uint32_t state = 12345;
  for (char& c : noise) {
    state = state * 1103515245 + 12345;
    c = static_cast<char>(state >> 24);
  }
  return noise;
}

std::string WriteTestArchive(const std::string& path, const std::string& format,
                             const std::string& filter,
                             const std::vector<TestMember>& members,
                             const std::string& options) {
  ArchivePtr out(archive_write_new(), archive_write_free);
  if (!Ok(out.get(), archive_write_set_format_by_name(out.get(), format.c_str()),
          format) ||
      (!filter.empty() &&
       !Ok(out.get(), archive_write_add_filter_by_name(out.get(), filter.c_str()),
           filter)) ||
      (!options.empty() &&
       !Ok(out.get(), archive_write_set_options(out.get(), options.c_str()),
           options)) ||
      !Ok(out.get(), archive_write_open_filename(out.get(), path.c_str()),
          path)) {
    return "";
  }
  // One megabyte of zeros is written again and again, so a member of gigabytes never needs a
  // buffer of its size.
  const std::string zeros(1 << 20, '\0');
  for (const TestMember& member : members) {
    if (format == "zip") {
      // The ZIP compression is chosen per member and must be set before that member's header is
      // written.
      member.stored ? archive_write_zip_set_compression_store(out.get())
                    : archive_write_zip_set_compression_deflate(out.get());
    }
    // A nonzero `zeros` takes the place of `data`.
    std::uint64_t size = member.zeros != 0 ? member.zeros : member.data.size();
    EntryPtr entry = NewEntry(
        member.name, member.size_unknown ? -1 : static_cast<std::int64_t>(size));
    if (!Ok(out.get(), archive_write_header(out.get(), entry.get()), member.name)) {
      return "";
    }
    if (member.zeros == 0) {
      if (!Ok(out.get(),
              archive_write_data(out.get(), member.data.data(), member.data.size()),
              member.name)) {
        return "";
      }
      continue;
    }
    for (std::uint64_t left = member.zeros; left > 0;) {
      std::size_t part = static_cast<std::size_t>(
          std::min<std::uint64_t>(left, zeros.size()));
      if (!Ok(out.get(), archive_write_data(out.get(), zeros.data(), part),
              member.name)) {
        return "";
      }
      left -= part;
    }
  }
  if (!Ok(out.get(), archive_write_close(out.get()), path)) return "";
  return ReadFileBytes(path);
}

std::string SparseDizTar(std::uint64_t size) {
  Gathered out;
  ArchivePtr writer = NewWriter("pax", "", "", &out);
  if (!writer) return "";
  EntryPtr entry = NewEntry("FILE_ID.DIZ", static_cast<std::int64_t>(size));
  // Only bytes 0 to 512 are stored. The rest of the declared size is a hole, so the archive stays
  // small however large `size` is.
  archive_entry_sparse_add_entry(entry.get(), 0, 512);
  std::string text = "description";
  text.resize(512, ' ');
  if (!Ok(writer.get(), archive_write_header(writer.get(), entry.get()), "sparse") ||
      !Ok(writer.get(), archive_write_data(writer.get(), text.data(), text.size()),
          "sparse") ||
      !Ok(writer.get(), archive_write_close(writer.get()), "sparse")) {
    return "";
  }
  return out.bytes;
}

std::string ZeroStreamsTarBz2(int streams) {
  // Because this is a multiple of 512, each stream's zeros end on a tar block boundary, so the
  // tail's header follows with no padding.
  const std::uint64_t kStreamZeros = 45000192;  // a multiple of 512
  std::string zero_stream = Compress("bzip2", std::string(kStreamZeros, '\0'));
  std::string tail;  // FILE_ID.DIZ in a tar of its own: header, data, end
  {
    Gathered out;
    ArchivePtr writer = NewWriter("ustar", "", "", &out);
    EntryPtr entry = NewEntry("FILE_ID.DIZ", static_cast<std::int64_t>(kDiz.size()));
    archive_write_header(writer.get(), entry.get());
    archive_write_data(writer.get(), kDiz.data(), kDiz.size());
    archive_write_close(writer.get());
    tail = out.bytes;
  }
  // The header is a bzip2 stream of its own that declares the size of all the zero streams
  // together. Concatenated bzip2 streams decompress to their joined data, so the header, the zeros
  // and the tail read as one tar.
  std::string bytes =
      Compress("bzip2", TarHeader("BIG.BIN", kStreamZeros * streams));
  for (int i = 0; i < streams; ++i) bytes += zero_stream;
  return bytes + Compress("bzip2", tail);
}

std::string BigDictionaryTarXz(std::uint64_t zeros, int dictionary_code) {
  std::string xz = ZeroTarXz(zeros);
  std::size_t header_size = 0;
  std::size_t at = XzDictionaryByte(xz, &header_size);
  xz[at] = static_cast<char>(dictionary_code);
  // The block header ends with its CRC32.
  PutLittle(&xz, 12 + header_size - 4, Crc(xz.substr(12, header_size - 4)), 4);
  return xz;
}

std::string BigDictionary7z(std::uint64_t zeros, int dictionary_code) {
  // The LZMA2 data of the xz block, up to its end marker, is what a 7-Zip
  // folder of one LZMA2 coder holds.
  std::string xz = WriteTestArchive(ScopedTempDir().File("unused"), "raw", "xz",
                                    {{"data", "", false, false, zeros}},
                                    "xz:compression-level=0");
  std::string tail = kDiz;
  std::size_t header_size = 0;
  XzDictionaryByte(xz, &header_size);
  // The LZMA2 chunks begin right after the 12-byte stream header and the block header.
  std::size_t start = 12 + header_size;
  std::size_t at = start;
  for (;;) {
    unsigned char control = static_cast<unsigned char>(xz[at]);
    // A control byte of 0 ends the LZMA2 data; `at` is left on it, so the old end marker is not
    // copied.
    if (control == 0) break;
    if (control < 0x80) {  // an uncompressed chunk
      // An uncompressed chunk has a 3-byte header holding its big-endian size minus one, and its
      // data follows.
      at += 3 + ((static_cast<unsigned char>(xz[at + 1]) << 8 |
                  static_cast<unsigned char>(xz[at + 2])) + 1);
    } else {
      // A compressed chunk stores its packed size minus one in its fourth and fifth bytes, and
      // control bytes from 0xc0 up add a property byte. So 0x80 with size bytes 0x00 0xff skips 5
      // + 256 bytes.
      std::size_t packed = (static_cast<unsigned char>(xz[at + 3]) << 8 |
                            static_cast<unsigned char>(xz[at + 4])) + 1;
      at += 5 + (control >= 0xc0 ? 1 : 0) + packed;
    }
  }
  // Both members are in the one folder: FILE_ID.DIZ follows the zeros as an
  // uncompressed LZMA2 chunk of the same stream.
  std::string chunk(1, '\x02');  // uncompressed, no dictionary reset
  // The size is stored minus one, big-endian: kDiz's 37 bytes give 0x00 0x24.
  chunk += static_cast<char>((tail.size() - 1) >> 8);
  chunk += static_cast<char>((tail.size() - 1) & 0xff);
  std::string packed = xz.substr(start, at - start) + chunk + tail + '\0';
  std::uint64_t unpacked = zeros + tail.size();

  std::string header;
  header += '\x01';  // Header
  header += '\x04';  // MainStreamsInfo
  header += '\x06' + Number7z(0) + Number7z(1) + '\x09' + Number7z(packed.size()) + '\0';
  header += '\x07';  // UnpackInfo
  header += '\x0b' + Number7z(1) + '\0';  // one folder, inline
  header += Number7z(1) + "\x21\x21" + Number7z(1) +
            static_cast<char>(dictionary_code);  // LZMA2 and its dictionary
  header += '\x0c' + Number7z(unpacked) + '\0';
  header += '\x08';  // SubStreamsInfo: two files in the folder
  // Only the first file's size is listed; the second file gets what remains of the folder's
  // unpacked size.
  header += '\x0d' + Number7z(2) + '\x09' + Number7z(zeros) + '\0';
  header += '\0';  // end of MainStreamsInfo
  header += '\x05' + Number7z(2);  // FilesInfo
  // Each name is UTF-16LE, with every ASCII character followed by a zero byte and two zero bytes
  // ending the name.
  std::string names(1, '\0');      // not external
  for (const char* name : {"BIG.BIN", "FILE_ID.DIZ"}) {
    for (const char* c = name; *c != 0; ++c) names += std::string(1, *c) + '\0';
    names += std::string(2, '\0');
  }
  header += '\x11' + Number7z(names.size()) + names;
  header += '\0';  // end of FilesInfo
  header += '\0';  // end of Header

  std::string start_header(20, '\0');
  // The header follows the packed data directly, so its offset past the 32-byte signature header
  // is the packed size.
  PutLittle(&start_header, 0, packed.size(), 8);
  PutLittle(&start_header, 8, header.size(), 8);
  PutLittle(&start_header, 16, Crc(header), 4);
  std::string signature("7z\xbc\xaf\x27\x1c\x00\x04", 8);
  std::string crc(4, '\0');
  // This CRC covers the 20 bytes of offset, size and header CRC.
  PutLittle(&crc, 0, Crc(start_header), 4);
  return signature + crc + start_header + packed + header;
}

}  // namespace fbrenew
