/*
 * Output sinks over a C file or a C++ stream, and line or bulk input from either. Every
 * `operator<<` overload ends in the virtual `Write`, so a subclass only supplies `Write` (and, if
 * it wants, `Flush` and `Failed`). `FileTextOut` flushes its tied sink before each write, so text
 * sent there earlier appears first. `StandardOutput` hands every caller the same stdout sink.
 */
#include "strutil/text_out.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <iterator>
#include <ostream>

namespace fbrenew {

TextOut& TextOut::operator<<(const char* text) {
  if (text != nullptr) Write(text, std::strlen(text));
  return *this;
}

TextOut& TextOut::operator<<(long number) {
  // 24 bytes hold any 64-bit long: the longest, the minimum, is 20 characters with its sign, plus
  // the terminating NUL.
  char digits[24];
  int size = std::snprintf(digits, sizeof digits, "%ld", number);
  Write(digits, static_cast<std::size_t>(size));
  return *this;
}

void FileTextOut::Write(const char* data, std::size_t size) {
  if (tied_ != nullptr) tied_->Flush();
  std::fwrite(data, 1, size, file_);
}

void FileTextOut::Flush() { std::fflush(file_); }

bool FileTextOut::Failed() const { return std::ferror(file_) != 0; }

void StreamTextOut::Write(const char* data, std::size_t size) {
  stream_.write(data, static_cast<std::streamsize>(size));
}

void StreamTextOut::Flush() { stream_.flush(); }

bool StreamTextOut::Failed() const { return stream_.fail(); }

TextOut& StandardOutput() {
  // Built on the first call and then shared, so all writers to stdout go through one object.
  static FileTextOut standard_output(stdout);
  return standard_output;
}

bool FileTextIn::ReadAtMost(std::size_t limit, std::string* text) {
  char buffer[64 * 1024];
  std::size_t count;
  // Each pass asks for min(limit, 64 KiB): a limit of 100000 reads 65536 and then 34464. A read of
  // 0 (end of file or error) ends the loop.
  while (limit > 0 &&
         (count = std::fread(buffer, 1, std::min(limit, sizeof buffer),
                             file_)) > 0) {
    text->append(buffer, count);
    limit -= count;
  }
  // Reaching the end of the file is success here; only a stream error reports false.
  return std::ferror(file_) == 0;
}

bool FileTextIn::ReadLine(std::string* line) {
  line->clear();
  int c = std::getc(file_);
  // Returns false only when the end comes before any byte, so a last line with no LF is still
  // returned.
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    line->push_back(static_cast<char>(c));
    c = std::getc(file_);
  }
  return true;
}

bool StreamTextIn::ReadAtMost(std::size_t limit, std::string* text) {
  char buffer[4096];
  // A short read sets failbit but still leaves the bytes in `gcount`. The next read then yields 0
  // and the loop ends.
  while (limit > 0 && stream_.read(buffer, static_cast<std::streamsize>(
                                               std::min(limit, sizeof buffer)))
                          .gcount() > 0) {
    std::size_t count = static_cast<std::size_t>(stream_.gcount());
    text->append(buffer, count);
    limit -= count;
  }
  // The fail and eof that a short read leaves do not count as an error; only badbit does.
  return !stream_.bad();
}

bool StreamTextIn::ReadLine(std::string* line) {
  return static_cast<bool>(std::getline(stream_, *line));
}

}  // namespace fbrenew
