// Reading the description out of real archives that the tests write with
// libarchive into a temporary directory. The ZIP cases run against both
// readers: libarchive's (the Linux build's) and the zlib one (the Windows
// build's). DescriptionReader, the run's reader with its budget, is tested
// at the end.
#include "description/archive_description.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "description/description_reader.h"
#include "description/zip_description.h"
#include "testutil/temp_dir.h"
#include "testutil/test_archives.h"
#include "testutil/tools.h"

namespace fbrenew {
namespace {

using Status = ArchiveDescriptionStatus;

// Turns a status into the words the failure messages print; "?" comes back only for a value
// outside the listed enumerators.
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
    case Status::kUnreadable:
      return "unreadable";
    case Status::kOverBudget:
      return "over budget";
    case Status::kCannotOpen:
      return "cannot open";
  }
  return "?";
}

using Member = TestMember;

// Writes `members` as a `format` archive ("zip", "7zip", "ustar", "raw")
// through `filter` ("gzip", or "" for none) to `file` in `dir`, and returns
// the file's bytes.
std::string WriteArchive(const ScopedTempDir& dir, const std::string& file,
                         const std::string& format, const std::string& filter,
                         const std::vector<Member>& members) {
  // The file is named inside `dir`, so two calls with the same `file` in one directory overwrite
  // each other; the returned bytes are what tests hand to a MemorySource.
  return WriteTestArchive(dir.File(file), format, filter, members);
}

// libarchive writes every ZIP member with its sizes and CRC in a data
// descriptor after the data (bit 3). Info-ZIP's zip, writing to a file as
// PKZIP does, puts them in the local header instead.
enum class ZipWriter { kLibarchive, kInfoZip };

// Gives the wording used in failure context strings and, through PrintTo, in gtest's printout of
// the parameter.
const char* WriterName(ZipWriter writer) {
  return writer == ZipWriter::kLibarchive ? "written by libarchive"
                                          : "written by zip";
}

// gtest finds this PrintTo by argument-dependent lookup in this namespace and uses it whenever it
// prints a ZipWriter.
void PrintTo(ZipWriter writer, std::ostream* out) { *out << WriterName(writer); }

// The ZIP tests run once for each writer; those of zip need it installed.
class ZipWriterTest : public ::testing::TestWithParam<ZipWriter> {
 protected:
  // Only the Info-ZIP instance checks for the tool; the libarchive instance of every ZIP test runs
  // regardless.
  void SetUp() override {
    if (GetParam() == ZipWriter::kInfoZip) {
      SKIP_WITHOUT_TOOL("zip", "zip");
    }
  }
};

// zip cannot write a member without its size, nor an archive without members.
bool InfoZipCanWrite(const std::vector<Member>& members) {
  // Example: an empty list gives false, and so does any list in which one member has size_unknown
  // set.
  return !members.empty() &&
         std::none_of(members.begin(), members.end(),
                      [](const Member& m) { return m.size_unknown; });
}

// Runs zip once for each member, in order, in a directory that holds the
// members as files.
std::string WriteWithInfoZip(const ScopedTempDir& dir,
                             const std::vector<Member>& members) {
  // The counter is shared by every call in the process, giving each run its own input directory
  // ("zip-input-1", "zip-input-2", ...), so the members of one case never land in the next case's
  // archive even when one ScopedTempDir is reused.
  static int runs = 0;
  std::string files = dir.File("zip-input-" + std::to_string(++runs));
  std::string archive = files + ".zip";
  mkdir(files.c_str(), 0700);
  for (const Member& member : members) {
    // For "DOCS/FILE_ID.DIZ" this creates "DOCS" before the file is written into it.
    std::string::size_type slash = member.name.rfind('/');
    if (slash != std::string::npos) {
      mkdir((files + "/" + member.name.substr(0, slash)).c_str(), 0700);
    }
    WriteFileBytes(files + "/" + member.name, member.data);
    // zip runs from inside the input directory so the member's relative name, slashes included,
    // becomes its path in the archive; -0 stores instead of deflating, and each run appends one
    // member, so the archive keeps the list's order.
    std::string command = "cd '" + files + "' && zip -q -X " +
                          (member.stored ? "-0 '" : "'") + archive + "' '" +
                          member.name + "'";
    // Any nonzero exit records a failure and gives back an empty string, so the case goes on with
    // no bytes and its later checks fail too.
    if (std::system(command.c_str()) != 0) {
      ADD_FAILURE() << "failed: " << command;
      return "";
    }
  }
  // The archive is read back only after every member has been added.
  return ReadFileBytes(archive);
}

std::string WriteZip(const ScopedTempDir& dir,
                     const std::vector<Member>& members,
                     ZipWriter writer = ZipWriter::kLibarchive) {
  // The libarchive path always writes "test.zip" in `dir`, replacing any earlier one there.
  return writer == ZipWriter::kLibarchive
             ? WriteArchive(dir, "test.zip", "zip", "", members)
             : WriteWithInfoZip(dir, members);
}

// npos is the largest size_t, so no offset reaches a fail_at_ of kNever and it never limits a
// read's count.
constexpr std::size_t kNever = std::string::npos;

// An ArchiveSource over `bytes`, at most `block` bytes a call, that fails
// with "Input/output error" when asked for bytes at or after `fail_at`. It
// counts the bytes it gave.
class MemorySource : public ArchiveSource {
 public:
  MemorySource(std::string bytes, std::size_t block,
               std::size_t fail_at = kNever)
      : bytes_(std::move(bytes)), block_(block), fail_at_(fail_at) {}

  std::uint64_t Size() const override { return bytes_.size(); }

  // Example with fail_at 1000 and block 65536: a read at offset 990 returns 10 bytes, stopping at
  // fail_at_ so that the next read starts exactly there and fails. At or past the end it returns
  // 0, as an end of file.
  long ReadAt(std::uint64_t offset, char* buffer, std::size_t size,
              std::string* reason) override {
    // The failure check comes before the end check, so a fail_at_ of 0 fails even the first read
    // of an empty source.
    if (offset >= fail_at_) {
      *reason = "Input/output error";
      return -1;
    }
    if (offset >= bytes_.size()) return 0;
    std::size_t at = static_cast<std::size_t>(offset);
    // The four limits are the caller's buffer, the simulated block size, the bytes left, and the
    // bytes before the failure point.
    std::size_t count =
        std::min({size, block_, bytes_.size() - at, fail_at_ - at});
    std::memcpy(buffer, bytes_.data() + at, count);
    // Only bytes actually copied are counted, not failed or end-of-file calls;
    // ZipIsReadThroughItsDirectory checks this total.
    given_ += count;
    return static_cast<long>(count);
  }

  std::uint64_t given() const { return given_; }

 private:
  std::string bytes_;
  std::size_t block_;
  std::size_t fail_at_;
  std::uint64_t given_ = 0;
};

// Pairs a reader function with a label and the reason text that reader gives for kNotAnArchive, so
// one table drives both ZIP readers through the same cases.
struct Reader {
  const char* name;
  ArchiveDescription (*read_with)(ArchiveSource&, const DescriptionBudget&);
  const char* not_an_archive;

  // Taking the source by rvalue lets callers pass a temporary MemorySource; inside, it is an
  // lvalue and binds to read_with's reference. Tests that must look at given() afterwards call
  // read_with with a named source instead.
  ArchiveDescription read(MemorySource&& source,
                          const DescriptionBudget& budget = {}) const {
    return read_with(source, budget);
  }
};

// The order matters: kLibarchive and kZlib refer into this array by index, and tests tell the
// readers apart by comparing addresses against them.
const Reader kZipReaders[] = {
    {"libarchive", ReadArchiveDescription, "not an archive"},
    {"zlib", ReadZipDescription, "not a ZIP archive"},
};
const Reader& kLibarchive = kZipReaders[0];
const Reader& kZlib = kZipReaders[1];

// One byte a call splits every header and signature; 64 KiB is a file's.
const std::size_t kBlockSizes[] = {1, 64 * 1024};

// Example: a success prints as "found 'FILE_ID.DIZ' ()", because its reason is empty.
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

// One expected outcome per archive: status, member name and text; ExpectFound always expects the
// reason to be empty.
struct FoundCase {
  const char* name;
  std::vector<Member> members;
  Status status;
  std::string member;
  std::string text;
};

// Each archive is read once per block size; the text is compared with EXPECT_TRUE so that a
// mismatch prints only the result's length, not up to 64 KiB of raw bytes.
void ExpectFound(const Reader& reader, const FoundCase& c,
                 const std::string& bytes, const char* writer) {
  for (std::size_t block : kBlockSizes) {
    ArchiveDescription result = reader.read(MemorySource(bytes, block));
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
  // Used twice: stored after BIG.BIN, and as a FILE_ID.DIZ of 70000 bytes, longer than
  // kMaxArchiveDescriptionBytes, so only its prefix is expected while the status stays kFound.
  const std::string big = Noise(70000);
  // The cases show that names match in any letter case, that FILE_ID.DIZ is chosen over DESC.SDI
  // in either order, that the first of two DESC.SDI wins, and that names inside a subdirectory are
  // ignored.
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
      {"stored, sizes after the data",
       {{"README.TXT", Noise(3000), true, true},
        {"FILE_ID.DIZ", kDiz, true, true}},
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
    // Cases Info-ZIP cannot produce (no members, or a member of unknown size) run only with
    // libarchive as the writer.
    if (writer == ZipWriter::kInfoZip && !InfoZipCanWrite(c.members)) continue;
    // Each case's archive is written once, and the same bytes go to both readers, so both must
    // agree on one expected result.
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
    // rfind with a start position of 0 can match only at the front, so this tests whether the case
    // name begins with "7-Zip".
    bool seven_zip = std::string(c.name).rfind("7-Zip", 0) == 0;
    std::string bytes =
        seven_zip
            ? WriteArchive(dir, "test.7z", "7zip", "", c.members)
            : WriteArchive(dir, "test.tar.gz", "ustar", "gzip", c.members);
    // These formats go only to libarchive's reader; the zlib reader is given ZIP bytes alone.
    ExpectFound(kLibarchive, c, bytes, "written by libarchive");
  }
}

TEST(ArchiveDescriptionTest, NotAnArchive) {
  ScopedTempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Each reader must refuse text, an empty file, the first two bytes of the ZIP signature alone,
  // and a gzip stream holding plain data rather than an archive.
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
      ArchiveDescription result = reader.read(MemorySource(c.bytes, 64 * 1024));
      EXPECT_EQ(Status::kNotAnArchive, result.status)
          << reader.name << ", " << c.name << ": " << Show(result);
      // Each reader has its own wording, kept in its Reader entry.
      EXPECT_EQ(reader.not_an_archive, result.reason)
          << reader.name << ", " << c.name;
    }
  }
}

// Reads `count` bytes at `at` as a little-endian number, building it from the last byte down:
// bytes 0x34 0x12 with count 2 give 0x1234. `count` must be at most 4 to fit the result.
std::uint32_t Little(const std::string& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

// Where the local header of the member `name` starts, and where its data.
std::size_t HeaderOffset(const std::string& zip, const std::string& name) {
  // A ZIP local header has 30 fixed bytes followed by the name, so the start is the name's first
  // occurrence minus 30; this takes that first occurrence to be in the local header, which comes
  // before the central directory.
  return zip.find(name) - 30;
}
std::size_t DataOffset(const std::string& zip, const std::string& name) {
  std::size_t header = HeaderOffset(zip, name);
  // Bytes 28 and 29 of the local header hold the extra field's length, so the data starts after
  // the fixed part, the name and the extra field. Example: "FILE_ID.DIZ" (11 bytes) with an empty
  // extra field and its header at 100 has its data at 141.
  return header + 30 + name.size() + Little(zip, header + 28, 2);
}
// Where the member's central directory header starts.
std::size_t CentralOffset(const std::string& zip, const std::string& name) {
  // The search starts at the first central directory signature "PK\1\2", skipping the local
  // header's copy of the name; a central directory header has 46 fixed bytes before the name.
  return zip.find(name, zip.find("PK\1\2")) - 46;
}

// Sets a field of the member's local header and the same field of its
// central directory header (`local_at` and `central_at` bytes in).
void SetField(std::string* zip, const std::string& name, std::size_t local_at,
              std::size_t central_at, const std::string& bytes) {
  // Each replacement is exactly as long as what it replaces, so patching one header does not move
  // the other's offset.
  zip->replace(CentralOffset(*zip, name) + central_at, bytes.size(), bytes);
  zip->replace(HeaderOffset(*zip, name) + local_at, bytes.size(), bytes);
}

// `damage` changes the written archive in place; `zlib_reason` is compared only against the zlib
// reader's result.
struct DamageCase {
  const char* name;
  std::vector<Member> members;
  std::function<void(std::string*)> damage;
  std::string zlib_reason;  // "" for any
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
         // Keeps the first 5 bytes of FILE_ID.DIZ's data and drops everything after, the central
         // directory included.
         zip->resize(DataOffset(*zip, "FILE_ID.DIZ") + 5);
       },
       "truncated ZIP archive"},
      {"cut inside a header", deflated,
       [](std::string* zip) {
         // Ends 12 bytes into FILE_ID.DIZ's local header, inside its fixed part.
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
      {"compressed size too small", deflated,
       [](std::string* zip) {
         // Offset 18 of a local header and offset 20 of a central one hold the compressed size;
         // setting both to 2 leaves too few bytes to inflate the member.
         SetField(zip, "FILE_ID.DIZ", 18, 20, std::string("\2\0\0\0", 4));
       },
       "FILE_ID.DIZ: damaged compressed data"},
  };
  ScopedTempDir dir;
  const ZipWriter writer = GetParam();
  for (const DamageCase& c : cases) {
    std::string zip = WriteZip(dir, c.members, writer);
    // The damage runs once on this case's bytes, before either reader sees them.
    c.damage(&zip);
    for (const Reader& reader : kZipReaders) {
      for (std::size_t block : kBlockSizes) {
        ArchiveDescription result = reader.read(MemorySource(zip, block));
        std::string context = std::string(reader.name) + ", " + c.name + ", " +
                              WriterName(writer) + ", block " +
                              std::to_string(block);
        // Every reader and block size must report kDamaged with some reason; the words libarchive
        // uses are not checked.
        EXPECT_EQ(Status::kDamaged, result.status)
            << context << ": " << Show(result);
        EXPECT_NE("", result.reason) << context;
        // Readers are told apart by address, since kZlib refers into kZipReaders.
        if (&reader == &kZlib && !c.zlib_reason.empty()) {
          EXPECT_EQ(c.zlib_reason, result.reason) << context;
        }
      }
    }
  }
}

// The name generator makes the instance names "Libarchive" and "InfoZip"; gtest accepts only
// letters, digits and underscores in such names.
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
    // References: the cases point at zip and seven_zip, which live until the test ends.
    const std::string& bytes;
    std::size_t fail_at;
  };
  // Failing at 0 hits the first read and at 2 the middle of the four-byte signature; 1000 lies
  // inside README.TXT's 3000 bytes of data, and for the zlib reader any read at or past it, the
  // central directory's included, fails too.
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
          c.reader.read(MemorySource(c.bytes, block, c.fail_at));
      std::string context = std::string(c.reader.name) + ", " +
                            std::to_string(c.bytes.size()) +
                            " bytes, failing at " + std::to_string(c.fail_at) +
                            ", block " + std::to_string(block);
      EXPECT_EQ(Status::kDamaged, result.status)
          << context << ": " << Show(result);
      // The reason must be the source's own text, passed through unchanged by each reader.
      EXPECT_EQ("Input/output error", result.reason) << context;
    }
  }
}

// The zlib reader goes from the central directory to the local header it
// names, and stops when none is there.
TEST(ArchiveDescriptionTest, ZlibReaderStopsAtAMissingHeader) {
  ScopedTempDir dir;
  std::string zip =
      WriteZip(dir, {{"README.TXT", "read me"}, {"FILE_ID.DIZ", kDiz}});
  // Overwrites the first byte of FILE_ID.DIZ's local header signature, while its central directory
  // entry still points there.
  zip[HeaderOffset(zip, "FILE_ID.DIZ")] = 'X';
  ArchiveDescription result = kZlib.read(MemorySource(zip, 64 * 1024));
  EXPECT_EQ(Status::kDamaged, result.status) << Show(result);
  EXPECT_EQ("damaged ZIP archive: a file header is missing", result.reason);
}

// An encrypted description, or one compressed with a method the build
// cannot decompress, is said to be so; the archive is not damaged.
TEST(ArchiveDescriptionTest, UnreadableDescription) {
  const std::string kEncrypted = "\1\0";  // the flags' bit 0
  // Builds the two-byte little-endian method field; only the low byte is set, which covers the
  // numbers used here: 6, 12 and 14.
  auto method = [](std::uint16_t number) {
    return std::string(1, static_cast<char>(number)) + '\0';
  };
  struct Case {
    const char* name;
    std::vector<Member> members;
    const char* member;  // patched, at both its headers
    std::size_t local_at;
    std::size_t central_at;
    std::string bytes;
    Status status;
    std::string found;  // the member found or unreadable
    const char* zlib_reason;
    const char* libarchive_reason;  // null: libarchive is not asked
  };
  const std::vector<Member> diz = {{"README.TXT", "read me"},
                                   {"FILE_ID.DIZ", kDiz}};
  const std::vector<Member> both = {{"DESC.SDI", kSdi}, {"FILE_ID.DIZ", kDiz}};
  // "FILE_ID.DIZ wins" shows that an unreadable FILE_ID.DIZ is reported even with a readable
  // DESC.SDI present, while an unreadable DESC.SDI gives way to a readable FILE_ID.DIZ.
  const Case cases[] = {
      {"encrypted", diz, "FILE_ID.DIZ", 6, 8, kEncrypted, Status::kUnreadable,
       "FILE_ID.DIZ", "encrypted", "encrypted"},
      {"imploded", diz, "FILE_ID.DIZ", 8, 10, method(6), Status::kUnreadable,
       "FILE_ID.DIZ", "compressed with implode (method 6), which this build "
       "cannot read",
       "compressed with imploded (method 6), which this build cannot read"},
      {"bzip2", diz, "FILE_ID.DIZ", 8, 10, method(12), Status::kUnreadable,
       "FILE_ID.DIZ", "compressed with bzip2 (method 12), which this build "
       "cannot read",
       nullptr},
      {"LZMA", diz, "FILE_ID.DIZ", 8, 10, method(14), Status::kUnreadable,
       "FILE_ID.DIZ", "compressed with LZMA (method 14), which this build "
       "cannot read",
       nullptr},
      {"FILE_ID.DIZ wins", both, "FILE_ID.DIZ", 6, 8, kEncrypted,
       Status::kUnreadable, "FILE_ID.DIZ", "encrypted", "encrypted"},
      {"a DESC.SDI that cannot be read", both, "DESC.SDI", 6, 8, kEncrypted,
       Status::kFound, "FILE_ID.DIZ", "", ""},
      {"only a DESC.SDI, which cannot be read", {{"DESC.SDI", kSdi}},
       "DESC.SDI", 6, 8, kEncrypted, Status::kUnreadable, "DESC.SDI",
       "encrypted", "encrypted"},
  };
  ScopedTempDir dir;
  for (const Case& c : cases) {
    std::string zip = WriteZip(dir, c.members);
    // The whole two-byte field is replaced, so for the flags only bit 0 stays set, whatever else
    // the writer had set; both headers are patched, so a reader going by either one sees the
    // change.
    SetField(&zip, c.member, c.local_at, c.central_at, c.bytes);
    for (const Reader& reader : kZipReaders) {
      const char* reason =
          &reader == &kZlib ? c.zlib_reason : c.libarchive_reason;
      if (reason == nullptr) continue;
      ArchiveDescription result = reader.read(MemorySource(zip, 64 * 1024));
      std::string context = std::string(reader.name) + ", " + c.name;
      EXPECT_EQ(c.status, result.status) << context << ": " << Show(result);
      EXPECT_EQ(c.found, result.member) << context;
      EXPECT_EQ(reason, result.reason) << context;
    }
  }
}

// A ZIP is read through its central directory, and then only the member
// chosen: the FILE_ID.DIZ after 4 MiB of other members costs a few blocks.
TEST(ArchiveDescriptionTest, ZipIsReadThroughItsDirectory) {
  ScopedTempDir dir;
  std::vector<Member> members;
  for (int i = 0; i < 4; ++i) {
    // Four stored members of 1 << 20 bytes each put 4 MiB before FILE_ID.DIZ; storing keeps them
    // at full size.
    members.push_back({"PART" + std::to_string(i), Noise(1 << 20), true});
  }
  members.push_back({"FILE_ID.DIZ", kDiz});
  std::string zip = WriteZip(dir, members);
  for (const Reader& reader : kZipReaders) {
    // A named source, with read_with called directly, so that given() can still be read after the
    // search.
    MemorySource source(zip, 64 * 1024);
    ArchiveDescription result = reader.read_with(source, DescriptionBudget());
    EXPECT_EQ(Status::kFound, result.status) << reader.name << ": " << Show(result);
    EXPECT_EQ(kDiz, result.text) << reader.name;
    // 256u << 10 is 256 KiB, a sixteenth of the members' bytes, which a reader going through the
    // members from the start could not stay under.
    EXPECT_LT(source.given(), 256u << 10) << reader.name;
  }
}

// The bytes a search may decompress: the description's own data, and what
// it passes over in a compressed tar. The zlib reader also watches the time.
TEST(ArchiveDescriptionTest, TheDecompressedBytesAreBudgeted) {
  ScopedTempDir dir;
  DescriptionBudget budget;
  // 1 << 20 bytes is the 1 MiB that the expected reasons quote.
  budget.decompressed_bytes = 1 << 20;
  struct Case {
    const char* name;
    const Reader& reader;
    std::string bytes;
    DescriptionBudget budget;
    const char* reason;
  };
  DescriptionBudget no_time;
  // A wall budget of zero; the expected "over 0 seconds" shows the figure quoted as given.
  no_time.wall_seconds = 0;
  // A one-member ZIP whose FILE_ID.DIZ is large enough to pass the 1 MiB budget when decompressed.
  std::string big_diz = WriteArchive(dir, "big.zip", "zip", "",
                                     {{"FILE_ID.DIZ", "", false, false, 2 << 20}});
  const Case cases[] = {
      {"a large FILE_ID.DIZ", kZlib, big_diz, budget, "over 1 MiB to decompress"},
      {"a large FILE_ID.DIZ", kLibarchive, big_diz, budget,
       "over 1 MiB to decompress"},
      {"a large member before it in a tar.gz", kLibarchive,
       WriteArchive(dir, "big.tar.gz", "ustar", "gzip",
                    {{"BIG.BIN", "", false, false, 2 << 20}, {"FILE_ID.DIZ", kDiz}}),
       budget, "over 1 MiB to decompress"},
      {"no time", kZlib, big_diz, no_time, "over 0 seconds"},
  };
  for (const Case& c : cases) {
    ArchiveDescription result = c.reader.read(MemorySource(c.bytes, 64 * 1024), c.budget);
    std::string context = std::string(c.reader.name) + ", " + c.name;
    EXPECT_EQ(Status::kOverBudget, result.status) << context << ": " << Show(result);
    EXPECT_EQ(c.reason, result.reason) << context;
    // Within the budget, the same archive gives its description.
    result = c.reader.read(MemorySource(c.bytes, 64 * 1024));
    EXPECT_EQ(Status::kFound, result.status) << context << ": " << Show(result);
  }
}

// --- DescriptionReader: a run's archives, one after another, in a child
// process held to the budget.

DescriptionBudget SmallBudget() {
  // These figures show up in the expected reasons below: "over 0.3 seconds of processor time" and
  // "over 64 MiB of memory".
  DescriptionBudget budget;
  budget.cpu_seconds = 0.3;
  budget.wall_seconds = 5;
  budget.memory_bytes = 64 << 20;
  return budget;
}

TEST(DescriptionReaderTest, ReadsOneArchiveAfterAnother) {
  ScopedTempDir dir;
  WriteZip(dir, {{"FILE_ID.DIZ", kDiz}});
  // WriteZip always names its file test.zip, so it is renamed to the name the cases use.
  std::rename(dir.File("test.zip").c_str(), dir.File("a.zip").c_str());
  WriteArchive(dir, "none.tar.gz", "ustar", "gzip", {{"README", "x"}});
  // Expected to need more than SmallBudget's 0.3 seconds of processor time, as its case shows.
  WriteFileBytes(dir.File("slow.tbz"), ZeroStreamsTarBz2(12));
  // Valid archives that declare a dictionary of 128 MiB.
  WriteFileBytes(dir.File("dict.txz"), BigDictionaryTarXz(1 << 20, 30));
  WriteFileBytes(dir.File("dict.7z"), BigDictionary7z(1 << 20, 30));
  // Plain text, whose reason is the same wording kLibarchive gives for kNotAnArchive.
  WriteFileBytes(dir.File("text.txt"), "hello\n");
  // A directory, which must give kCannotOpen with the system's "Is a directory".
  mkdir(dir.File("directory").c_str(), 0700);
  struct Case {
    const char* file;
    Status status;
    const char* reason;
  };
  const Case cases[] = {
      {"a.zip", Status::kFound, ""},
      {"none.tar.gz", Status::kNoDescription, ""},
      {"missing.zip", Status::kCannotOpen, "No such file or directory"},
      {"directory", Status::kCannotOpen, "Is a directory"},
      {"text.txt", Status::kNotAnArchive, "not an archive"},
      {"slow.tbz", Status::kOverBudget, "over 0.3 seconds of processor time"},
      {"a.zip", Status::kFound, ""},  // a new child after the slow one
      {"dict.txz", Status::kOverBudget, "over 64 MiB of memory"},
      {"dict.7z", Status::kOverBudget, "over 64 MiB of memory"},
      {"a.zip", Status::kFound, ""},
  };
#ifdef FBRENEW_TEST_SANITIZED
  GTEST_SKIP() << "a sanitizer ends a process whose allocation fails";
#endif
  // The reader reads from the current directory.
  char previous[4096];
  ASSERT_NE(nullptr, getcwd(previous, sizeof previous));
  // Between here and the chdir back only EXPECT checks run, so once this succeeds the directory is
  // always restored.
  ASSERT_EQ(0, chdir(dir.path().c_str()));
  {
    std::unique_ptr<DescriptionReader> reader =
        DescriptionReader::Open(SmallBudget());
    // The cases run in order through one reader, so each one also checks that the reader recovered
    // from the case before it.
    for (const Case& c : cases) {
      ArchiveDescription result = reader->Read(c.file);
      EXPECT_EQ(c.status, result.status) << c.file << ": " << Show(result);
      EXPECT_EQ(c.reason, result.reason) << c.file;
    }
    // With the default budget, the dictionaries are no trouble.
    reader = DescriptionReader::Open();
    for (const char* file : {"dict.txz", "dict.7z"}) {
      ArchiveDescription result = reader->Read(file);
      EXPECT_EQ(Status::kFound, result.status) << file << ": " << Show(result);
    }
  }
  ASSERT_EQ(0, chdir(previous));
}

// The reader's budget on the clock holds also where the processor time
// does not: a child that takes too long is ended.
TEST(DescriptionReaderTest, GivesUpOnTheClock) {
  ScopedTempDir dir;
  WriteFileBytes(dir.File("slow.tbz"), ZeroStreamsTarBz2(12));
  DescriptionBudget budget;
  // With 100 seconds of processor time allowed, only the 0.25-second clock can end the child.
  budget.cpu_seconds = 100;
  budget.wall_seconds = 0.25;
  std::unique_ptr<DescriptionReader> reader = DescriptionReader::Open(budget);
  // steady_clock, so changes to the system clock do not affect the measured time.
  auto started = std::chrono::steady_clock::now();
  ArchiveDescription result = reader->Read(dir.File("slow.tbz"));
  double seconds = std::chrono::duration<double>(
                       std::chrono::steady_clock::now() - started)
                       .count();
  EXPECT_EQ(Status::kOverBudget, result.status) << Show(result);
  EXPECT_EQ("over 0.25 seconds", result.reason);
  // Under a second means the child was ended near its deadline rather than left to finish.
  EXPECT_LT(seconds, 1.0);
}

// The child holds none of the program's files: a list locked by the
// program is free again once the program lets go of it.
TEST(DescriptionReaderTest, TheChildKeepsNoneOfTheProgramsFiles) {
  ScopedTempDir dir;
  WriteFileBytes(dir.File("files.bbs"), "");
  WriteZip(dir, {{"FILE_ID.DIZ", kDiz}});
  // flock locks belong to the open file description, so a child that inherited this descriptor
  // would keep the lock after the close below.
  int fd = open(dir.File("files.bbs").c_str(), O_RDONLY);
  ASSERT_LE(0, fd);
  ASSERT_EQ(0, flock(fd, LOCK_EX));
  // The reader is opened while the lock is held and the descriptor is open.
  std::unique_ptr<DescriptionReader> reader = DescriptionReader::Open();
  // A read completes before the close, so the reader has worked while the descriptor was still
  // open.
  EXPECT_EQ(Status::kFound, reader->Read(dir.File("test.zip")).status);
  close(fd);
  int again = open(dir.File("files.bbs").c_str(), O_RDONLY);
  // LOCK_NB makes flock fail at once instead of waiting if anyone else still holds the lock.
  EXPECT_EQ(0, flock(again, LOCK_EX | LOCK_NB)) << "the child holds the lock";
  close(again);
}

}  // namespace
}  // namespace fbrenew
