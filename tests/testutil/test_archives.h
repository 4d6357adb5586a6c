// Archives the tests write: with libarchive as a packer would, and the
// crafted ones that decompress to far more than they are (a sparse member
// of 2^62 bytes, bzip2 streams of zeros, a dictionary of gigabytes).
#ifndef FBRENEW_TESTS_TESTUTIL_TEST_ARCHIVES_H_
#define FBRENEW_TESTS_TESTUTIL_TEST_ARCHIVES_H_

#include <cstdint>
#include <string>
#include <vector>

namespace fbrenew {

struct TestMember {
  std::string name;
  std::string data;
  bool stored = false;        // ZIP: stored, else deflated
  bool size_unknown = false;  // ZIP: written without its size up front
  // When not 0: the data is this many zero bytes (written in pieces).
  std::uint64_t zeros = 0;
};

// Writes `members` as a `format` archive ("zip", "7zip", "ustar", "pax",
// "raw") through `filter` ("gzip", "xz", ... or "" for none) with
// libarchive's `options` ("xz:compression-level=0") to `path`, and returns
// the file's bytes ("" after a failure, which the test is told of).
std::string WriteTestArchive(const std::string& path, const std::string& format,
                             const std::string& filter,
                             const std::vector<TestMember>& members,
                             const std::string& options = "");

// Bytes that do not compress, the same on every run.
std::string Noise(std::size_t size);

// A pax tar holding a FILE_ID.DIZ of `size` bytes, of which only the first
// 512 are stored ("description" and blanks): the rest is a hole, read as
// zeros.
std::string SparseDizTar(std::uint64_t size);

// A tar.bz2 whose first member, BIG.BIN, is `streams` bzip2 streams of
// 45,000,192 zero bytes each (50 bytes apiece), followed by a FILE_ID.DIZ:
// a few kilobytes that decompress to streams * 45 MB.
std::string ZeroStreamsTarBz2(int streams);

// A tar.xz of BIG.BIN (`zeros` zero bytes) and FILE_ID.DIZ, whose LZMA2
// dictionary is declared as `dictionary_code` (the LZMA2 property byte: 37
// is 1.5 GiB, 40 is 4 GiB).
std::string BigDictionaryTarXz(std::uint64_t zeros, int dictionary_code);

// The same members in a 7-Zip archive, one LZMA2 folder with that
// dictionary.
std::string BigDictionary7z(std::uint64_t zeros, int dictionary_code);

}  // namespace fbrenew

#endif  // FBRENEW_TESTS_TESTUTIL_TEST_ARCHIVES_H_
