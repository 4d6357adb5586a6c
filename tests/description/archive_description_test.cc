// Reading the description out of real archives that the tests write with
// libarchive into a temporary directory. The ZIP cases run against both
// readers: libarchive's (the Linux build's) and the zlib one (the Windows
// build's).
#include "description/archive_description.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "description/zip_description.h"
#include "testutil/temp_dir.h"
#include "testutil/tools.h"

namespace fbrenew {
namespace {

using Status = ArchiveDescriptionStatus;

const char* StatusName(Status status) {
  switch (status) {
    case Status::kFound:
      return "found";
    case Status::kNoDescription:
      return "no description";
    case Status::kNotAnArchive:
      return "not an archive";
    case Status::kDamaged:
      return "damaged";
    case Status::kNoReader:
      return "no reader";
  }
  return "?";
}

struct Member {
  std::string name;
  std::string data;
  bool stored = false;        // ZIP: stored, else deflated
  bool size_unknown = false;  // ZIP: written without its size up front
};

// Bytes that do not compress, the same on every run.
std::string Noise(std::size_t size) {
  std::string noise(size, 0);
  std::uint32_t state = 12345;
  for (char& c : noise) {
    state = state * 1103515245 + 12345;
    c = static_cast<char>(state >> 24);
  }
  return noise;
}

// Writes `members` as a `format` archive ("zip", "7zip", "ustar", "raw")
// through `filter` ("gzip", or "" for none) to `file` in `dir`, and returns
// the file's bytes.
std::string WriteArchive(const ScopedTempDir& dir, const std::string& file,
                         const std::string& format, const std::string& filter,
                         const std::vector<Member>& members) {
  std::unique_ptr<struct archive, int (*)(struct archive*)> out(
      archive_write_new(), archive_write_free);
  auto ok = [&](la_ssize_t status) {
    if (status >= ARCHIVE_OK) return true;
    ADD_FAILURE() << file << ": " << archive_error_string(out.get());
    return false;
  };
  if (!ok(archive_write_set_format_by_name(out.get(), format.c_str())) ||
      (!filter.empty() &&
       !ok(archive_write_add_filter_by_name(out.get(), filter.c_str()))) ||
      !ok(archive_write_open_filename(out.get(), dir.File(file).c_str()))) {
    return "";
  }
  for (const Member& member : members) {
    if (format == "zip") {
      member.stored ? archive_write_zip_set_compression_store(out.get())
                    : archive_write_zip_set_compression_deflate(out.get());
    }
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(
        archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname(entry.get(), member.name.c_str());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    if (!member.size_unknown) {
      archive_entry_set_size(entry.get(),
                             static_cast<la_int64_t>(member.data.size()));
    }
    if (!ok(archive_write_header(out.get(), entry.get())) ||
        !ok(archive_write_data(out.get(), member.data.data(),
                               member.data.size()))) {
      return "";
    }
  }
  if (!ok(archive_write_close(out.get()))) return "";
  return ReadFileBytes(dir.File(file));
}

// libarchive writes every ZIP member with its sizes and CRC in a data
// descriptor after the data (bit 3). Info-ZIP's zip, writing to a file as
// PKZIP does, puts them in the local header instead.
enum class ZipWriter { kLibarchive, kInfoZip };

const char* WriterName(ZipWriter writer) {
  return writer == ZipWriter::kLibarchive ? "written by libarchive"
                                          : "written by zip";
}

void PrintTo(ZipWriter writer, std::ostream* out) { *out << WriterName(writer); }

// The ZIP tests run once for each writer; those of zip need it installed.
class ZipWriterTest : public ::testing::TestWithParam<ZipWriter> {
 protected:
  void SetUp() override {
    if (GetParam() == ZipWriter::kInfoZip) {
      SKIP_WITHOUT_TOOL("zip", "zip");
    }
  }
};

// zip cannot write a member without its size, nor an archive without members.
bool InfoZipCanWrite(const std::vector<Member>& members) {
  return !members.empty() &&
         std::none_of(members.begin(), members.end(),
                      [](const Member& m) { return m.size_unknown; });
}

// Runs zip once for each member, in order, in a directory that holds the
// members as files.
std::string WriteWithInfoZip(const ScopedTempDir& dir,
                             const std::vector<Member>& members) {
  static int runs = 0;
  std::string files = dir.File("zip-input-" + std::to_string(++runs));
  std::string archive = files + ".zip";
  mkdir(files.c_str(), 0700);
  for (const Member& member : members) {
    std::string::size_type slash = member.name.rfind('/');
    if (slash != std::string::npos) {
      mkdir((files + "/" + member.name.substr(0, slash)).c_str(), 0700);
    }
    WriteFileBytes(files + "/" + member.name, member.data);
    std::string command = "cd '" + files + "' && zip -q -X " +
                          (member.stored ? "-0 '" : "'") + archive + "' '" +
                          member.name + "'";
    if (std::system(command.c_str()) != 0) {
      ADD_FAILURE() << "failed: " << command;
      return "";
    }
  }
  return ReadFileBytes(archive);
}

std::string WriteZip(const ScopedTempDir& dir,
                     const std::vector<Member>& members,
                     ZipWriter writer = ZipWriter::kLibarchive) {
  return writer == ZipWriter::kLibarchive
             ? WriteArchive(dir, "test.zip", "zip", "", members)
             : WriteWithInfoZip(dir, members);
}

constexpr std::size_t kNever = std::string::npos;

// An ArchiveReader over `bytes`, at most `block` bytes a call, that fails
// with "Input/output error" once `fail_at` bytes are read. It checks that it
// is not called again after its end or an error.
ArchiveReader BytesReader(const std::string& bytes, std::size_t block,
                          std::size_t fail_at = kNever) {
  struct State {
    std::string bytes;
    std::size_t at = 0;
    bool ended = false;
  };
  auto state = std::make_shared<State>();
  state->bytes = bytes;
  return [state, block, fail_at](char* buffer, std::size_t size,
                                 std::string* reason) -> long {
    EXPECT_FALSE(state->ended) << "read again after the end or an error";
    if (state->at >= fail_at) {
      state->ended = true;
      *reason = "Input/output error";
      return -1;
    }
    std::size_t count = std::min(
        {size, block, state->bytes.size() - state->at, fail_at - state->at});
    std::memcpy(buffer, state->bytes.data() + state->at, count);
    state->at += count;
    state->ended = count == 0;
    return static_cast<long>(count);
  };
}

struct Reader {
  const char* name;
  ArchiveDescription (*read)(const ArchiveReader&);
  const char* not_an_archive;
};

const Reader kZipReaders[] = {
    {"libarchive", ReadArchiveDescription, "not an archive"},
    {"zlib", ReadZipDescription, "not a ZIP archive"},
};
const Reader& kLibarchive = kZipReaders[0];
const Reader& kZlib = kZipReaders[1];

// One byte a call splits every header and signature; 64 KiB is a file's.
const std::size_t kBlockSizes[] = {1, 64 * 1024};

std::string Show(const ArchiveDescription& result) {
  return std::string(StatusName(result.status)) + " '" + result.member + "' (" +
         result.reason + ")";
}

// Long enough for deflate to pay off, so that zip does not store it.
const std::string kDiz = std::string(40, '\xc4') + "\r\n" +
                         "\xdb\xdb COOL TOOL v1.0 \xdb\xdb\r\n"
                         "\x1b[1;33mBest\x1b[0m in town\r\n" +
                         std::string(40, '\xc4') + "\r\n\x1aSAUCE00";
const std::string kSdi = "Cool tool, from its DESC.SDI\r\n";

struct FoundCase {
  const char* name;
  std::vector<Member> members;
  Status status;
  std::string member;
  std::string text;
};

void ExpectFound(const Reader& reader, const FoundCase& c,
                 const std::string& bytes, const char* writer) {
  for (std::size_t block : kBlockSizes) {
    ArchiveDescription result = reader.read(BytesReader(bytes, block));
    std::string context = std::string(reader.name) + ", " + c.name + ", " +
                          writer + ", block " + std::to_string(block);
    EXPECT_EQ(c.status, result.status) << context << ": " << Show(result);
    EXPECT_EQ(c.member, result.member) << context;
    EXPECT_TRUE(c.text == result.text)
        << context << ": " << result.text.size() << " bytes";
    EXPECT_EQ("", result.reason) << context;
  }
}

TEST_P(ZipWriterTest, ZipMembers) {
  const std::string big = Noise(70000);
  const FoundCase cases[] = {
      {"deflated, mixed case",
       {{"README.TXT", "read me"}, {"File_Id.Diz", kDiz}},
       Status::kFound,
       "File_Id.Diz",
       kDiz},
      {"stored",
       {{"file_id.diz", kDiz, true}},
       Status::kFound,
       "file_id.diz",
       kDiz},
      {"empty", {{"FILE_ID.DIZ", ""}}, Status::kFound, "FILE_ID.DIZ", ""},
      {"DESC.SDI without FILE_ID.DIZ",
       {{"DESC.SDI", kSdi}, {"PROG.EXE", Noise(3000)}},
       Status::kFound,
       "DESC.SDI",
       kSdi},
      {"FILE_ID.DIZ after DESC.SDI",
       {{"desc.sdi", kSdi}, {"README.TXT", "x"}, {"FILE_ID.DIZ", kDiz}},
       Status::kFound,
       "FILE_ID.DIZ",
       kDiz},
      {"FILE_ID.DIZ before DESC.SDI",
       {{"FILE_ID.DIZ", kDiz, true}, {"DESC.SDI", kSdi}},
       Status::kFound,
       "FILE_ID.DIZ",
       kDiz},
      {"the first of two DESC.SDI",
       {{"DESC.SDI", kSdi}, {"desc.sdi", "the second"}},
       Status::kFound,
       "DESC.SDI",
       kSdi},
      {"only in a subdirectory",
       {{"DOCS/FILE_ID.DIZ", kDiz},
        {"DOCS/DESC.SDI", kSdi},
        {"README.TXT", "x"}},
       Status::kNoDescription,
       "",
       ""},
      {"no description",
       {{"README.TXT", "x"}, {"PROG.EXE", Noise(3000)}},
       Status::kNoDescription,
       "",
       ""},
      {"no members", {}, Status::kNoDescription, "", ""},
      {"after large members",
       {{"BIG.BIN", Noise(300000)},
        {"BIG.DAT", big, true},
        {"FILE_ID.DIZ", kDiz, true}},
       Status::kFound,
       "FILE_ID.DIZ",
       kDiz},
      {"sizes after the data (zip64 descriptors)",
       {{"README.TXT", Noise(3000), false, true},
        {"FILE_ID.DIZ", kDiz, false, true}},
       Status::kFound,
       "FILE_ID.DIZ",
       kDiz},
      {"cut to 64 KiB",
       {{"FILE_ID.DIZ", big}},
       Status::kFound,
       "FILE_ID.DIZ",
       big.substr(0, kMaxArchiveDescriptionBytes)},
  };
  ScopedTempDir dir;
  const ZipWriter writer = GetParam();
  for (const FoundCase& c : cases) {
    if (writer == ZipWriter::kInfoZip && !InfoZipCanWrite(c.members)) continue;
    std::string zip = WriteZip(dir, c.members, writer);
    for (const Reader& reader : kZipReaders) {
      ExpectFound(reader, c, zip, WriterName(writer));
    }
  }
}

TEST(ArchiveDescriptionTest, OtherFormatsOnLinux) {
  const FoundCase cases[] = {
      {"7-Zip",
       {{"README.TXT", "read me"},
        {"BIG.BIN", Noise(300000)},
        {"File_Id.Diz", kDiz}},
       Status::kFound,
       "File_Id.Diz",
       kDiz},
      {"7-Zip, DESC.SDI",
       {{"DESC.SDI", kSdi}},
       Status::kFound,
       "DESC.SDI",
       kSdi},
      {"7-Zip, none",
       {{"DOCS/FILE_ID.DIZ", kDiz}},
       Status::kNoDescription,
       "",
       ""},
      {"tar.gz, ./ in front",
       {{"./README.TXT", "read me"}, {"./FILE_ID.DIZ", kDiz}},
       Status::kFound,
       "./FILE_ID.DIZ",
       kDiz},
      {"tar.gz, none",
       {{"./README.TXT", "read me"}},
       Status::kNoDescription,
       "",
       ""},
  };
  ScopedTempDir dir;
  for (const FoundCase& c : cases) {
    bool seven_zip = std::string(c.name).rfind("7-Zip", 0) == 0;
    std::string bytes =
        seven_zip
            ? WriteArchive(dir, "test.7z", "7zip", "", c.members)
            : WriteArchive(dir, "test.tar.gz", "ustar", "gzip", c.members);
    ExpectFound(kLibarchive, c, bytes, "written by libarchive");
  }
}

TEST(ArchiveDescriptionTest, NotAnArchive) {
  ScopedTempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      // libarchive's mtree format would take this as a list of files.
      {"a text file", "hello\nworld\n"},
      {"a description", kDiz},
      {"an empty file", ""},
      {"two bytes of a signature", "PK"},
      {"gzip'd text",
       WriteArchive(dir, "text.gz", "raw", "gzip", {{"text", "hello\n"}})},
  };
  for (const Case& c : cases) {
    for (const Reader& reader : kZipReaders) {
      ArchiveDescription result = reader.read(BytesReader(c.bytes, 64 * 1024));
      EXPECT_EQ(Status::kNotAnArchive, result.status)
          << reader.name << ", " << c.name << ": " << Show(result);
      EXPECT_EQ(reader.not_an_archive, result.reason)
          << reader.name << ", " << c.name;
    }
  }
}

std::uint32_t Little(const std::string& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

// Where the local header of the member `name` starts, and where its data.
std::size_t HeaderOffset(const std::string& zip, const std::string& name) {
  return zip.find(name) - 30;
}
std::size_t DataOffset(const std::string& zip, const std::string& name) {
  std::size_t header = HeaderOffset(zip, name);
  return header + 30 + name.size() + Little(zip, header + 28, 2);
}

struct DamageCase {
  const char* name;
  std::vector<Member> members;
  std::function<void(std::string*)> damage;
  std::string zlib_reason;       // "" for any
  bool sizes_in_header = false;  // only for members with their sizes up front
};

TEST_P(ZipWriterTest, DamagedZip) {
  const std::vector<Member> deflated = {{"README.TXT", "read me"},
                                        {"FILE_ID.DIZ", kDiz}};
  const std::vector<Member> stored = {{"README.TXT", "read me"},
                                      {"FILE_ID.DIZ", kDiz, true}};
  const std::vector<Member> none = {{"README.TXT", "read me"},
                                    {"PROG.EXE", Noise(3000)}};
  const std::vector<Member> sdi = {{"DESC.SDI", kSdi},
                                   {"BIG.BIN", Noise(3000), true}};
  const DamageCase cases[] = {
      {"cut inside FILE_ID.DIZ's data", deflated,
       [](std::string* zip) {
         zip->resize(DataOffset(*zip, "FILE_ID.DIZ") + 5);
       },
       "truncated ZIP archive"},
      {"cut inside a header", deflated,
       [](std::string* zip) {
         zip->resize(HeaderOffset(*zip, "FILE_ID.DIZ") + 12);
       },
       "truncated ZIP archive"},
      {"cut before the central directory", none,
       [](std::string* zip) { zip->resize(zip->find("PK\1\2")); },
       "truncated ZIP archive"},
      {"DESC.SDI, then cut", sdi,
       [](std::string* zip) { zip->resize(DataOffset(*zip, "BIG.BIN") + 100); },
       "truncated ZIP archive"},
      {"stored data changed", stored,
       [](std::string* zip) {
         (*zip)[DataOffset(*zip, "FILE_ID.DIZ") + 3] ^= 1;
       },
       "FILE_ID.DIZ: CRC error"},
      {"deflated data changed", deflated,
       [](std::string* zip) {
         (*zip)[DataOffset(*zip, "FILE_ID.DIZ") + 3] ^= 0x55;
       },
       ""},
      {"an unknown compression method", deflated,
       [](std::string* zip) {
         (*zip)[HeaderOffset(*zip, "FILE_ID.DIZ") + 8] = 6;
       },
       "FILE_ID.DIZ: compression method 6 not supported"},
      {"encrypted", deflated,
       [](std::string* zip) {
         (*zip)[HeaderOffset(*zip, "FILE_ID.DIZ") + 6] |= 1;
       },
       "FILE_ID.DIZ: encrypted"},
      {"compressed size too small", deflated,
       [](std::string* zip) {
         zip->replace(HeaderOffset(*zip, "FILE_ID.DIZ") + 18, 4, "\2\0\0\0", 4);
       },
       "FILE_ID.DIZ: damaged compressed data", true},
  };
  ScopedTempDir dir;
  const ZipWriter writer = GetParam();
  for (const DamageCase& c : cases) {
    if (c.sizes_in_header && writer == ZipWriter::kLibarchive) continue;
    std::string zip = WriteZip(dir, c.members, writer);
    c.damage(&zip);
    for (const Reader& reader : kZipReaders) {
      for (std::size_t block : kBlockSizes) {
        ArchiveDescription result = reader.read(BytesReader(zip, block));
        std::string context = std::string(reader.name) + ", " + c.name + ", " +
                              WriterName(writer) + ", block " +
                              std::to_string(block);
        EXPECT_EQ(Status::kDamaged, result.status)
            << context << ": " << Show(result);
        EXPECT_NE("", result.reason) << context;
        if (&reader == &kZlib && !c.zlib_reason.empty()) {
          EXPECT_EQ(c.zlib_reason, result.reason) << context;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, ZipWriterTest,
                         ::testing::Values(ZipWriter::kLibarchive,
                                           ZipWriter::kInfoZip),
                         [](const ::testing::TestParamInfo<ZipWriter>& info) {
                           return info.param == ZipWriter::kLibarchive
                                      ? "Libarchive"
                                      : "InfoZip";
                         });

TEST(ArchiveDescriptionTest, ReadErrorKeepsTheReadersReason) {
  ScopedTempDir dir;
  std::string zip =
      WriteZip(dir, {{"README.TXT", Noise(3000)}, {"FILE_ID.DIZ", kDiz}});
  std::string seven_zip =
      WriteArchive(dir, "test.7z", "7zip", "",
                   {{"README.TXT", Noise(3000)}, {"FILE_ID.DIZ", kDiz}});
  struct Case {
    const Reader& reader;
    const std::string& bytes;
    std::size_t fail_at;
  };
  const Case cases[] = {
      {kLibarchive, zip, 0},
      {kLibarchive, zip, 2},
      {kLibarchive, zip, 1000},
      {kZlib, zip, 0},
      {kZlib, zip, 2},
      {kZlib, zip, 1000},
      {kLibarchive, seven_zip, 1000},
  };
  for (const Case& c : cases) {
    for (std::size_t block : kBlockSizes) {
      ArchiveDescription result =
          c.reader.read(BytesReader(c.bytes, block, c.fail_at));
      std::string context = std::string(c.reader.name) + ", " +
                            std::to_string(c.bytes.size()) +
                            " bytes, failing at " + std::to_string(c.fail_at) +
                            ", block " + std::to_string(block);
      EXPECT_EQ(Status::kDamaged, result.status)
          << context << ": " << Show(result);
      EXPECT_EQ("Input/output error", result.reason) << context;
    }
  }
}

// Where the two readers part: a stored member whose size only follows its
// data cannot be skipped or read by the zlib reader, which has no way to
// find the data's end; libarchive searches for the data descriptor.
TEST(ArchiveDescriptionTest, StoredWithoutItsSizeUpFront) {
  ScopedTempDir dir;
  std::string zip = WriteZip(dir, {{"FILE_ID.DIZ", kDiz, true, true}});
  ArchiveDescription zlib = ReadZipDescription(BytesReader(zip, 64 * 1024));
  EXPECT_EQ(Status::kDamaged, zlib.status) << Show(zlib);
  EXPECT_EQ("FILE_ID.DIZ: stored without its size up front, not supported",
            zlib.reason);
  ArchiveDescription libarchive =
      ReadArchiveDescription(BytesReader(zip, 64 * 1024));
  EXPECT_EQ(Status::kFound, libarchive.status) << Show(libarchive);
  EXPECT_EQ(kDiz, libarchive.text);
}

// libarchive skips over anything that is not a header; the zlib reader
// stops there, since members may have been lost.
TEST(ArchiveDescriptionTest, ZlibReaderStopsAtAMissingHeader) {
  ScopedTempDir dir;
  std::string zip =
      WriteZip(dir, {{"README.TXT", "read me"}, {"FILE_ID.DIZ", kDiz}});
  zip[HeaderOffset(zip, "FILE_ID.DIZ")] = 'X';
  ArchiveDescription result = ReadZipDescription(BytesReader(zip, 64 * 1024));
  EXPECT_EQ(Status::kDamaged, result.status) << Show(result);
  EXPECT_EQ("damaged ZIP archive: a file header is missing", result.reason);
}

}  // namespace
}  // namespace fbrenew
