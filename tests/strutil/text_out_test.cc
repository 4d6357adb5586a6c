// Text out and text in on C files: what the program writes to and reads
// from its standard files, byte for byte.
#include "strutil/text_out.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fbrenew {
namespace {

// A temporary C file holding `bytes`, read from its start.
std::FILE* FileOf(const std::string& bytes) {
  std::FILE* file = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  return file;
}

std::string Contents(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string bytes;
  for (int c; (c = std::getc(file)) != EOF;) bytes.push_back(static_cast<char>(c));
  return bytes;
}

TEST(TextOut, WritesBytesTextAndNumbersAsTheyAre) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(nullptr, file);
  FileTextOut out(file);
  const char* none = nullptr;
  out << "Error: " << std::string("a\0b", 3) << ' ' << -32768 << none << 203L
      << "\r\n";
  EXPECT_EQ(std::string("Error: a\0b -32768203\r\n", 22), Contents(file));
  std::fclose(file);
}

TEST(TextOut, ATiedOutputGoesOutFirst) {
  std::FILE* shared = std::tmpfile();
  ASSERT_NE(nullptr, shared);
  // Both write to one file, as standard output and standard error do on a
  // terminal, the second unbuffered as standard error is; the first one's
  // buffered text must not come after the second's.
  std::setvbuf(shared, nullptr, _IONBF, 0);
  std::FILE* first = fdopen(dup(fileno(shared)), "w");
  ASSERT_NE(nullptr, first);
  FileTextOut out(first);
  FileTextOut err(shared, &out);
  out << "banner\r\n";
  err << "fbrenew: files.bbs: No such file or directory\n";
  std::fclose(first);
  EXPECT_EQ("banner\r\nfbrenew: files.bbs: No such file or directory\n",
            Contents(shared));
  std::fclose(shared);
}

TEST(TextIn, LinesAndTheWholeRest) {
  std::FILE* file = FileOf("first\r\n\nlast");
  FileTextIn in(file, false);
  std::string line;
  ASSERT_TRUE(in.ReadLine(&line));
  EXPECT_EQ("first\r", line);
  ASSERT_TRUE(in.ReadLine(&line));
  EXPECT_EQ("", line);
  ASSERT_TRUE(in.ReadLine(&line));
  EXPECT_EQ("last", line);
  EXPECT_FALSE(in.ReadLine(&line));
  std::fclose(file);

  std::string big(200000, 'x');
  big[100000] = '\0';
  file = FileOf(big);
  FileTextIn all(file, false);
  std::string text = "kept ";
  EXPECT_TRUE(all.ReadAtMost(150000, &text));
  EXPECT_EQ("kept " + big.substr(0, 150000), text);
  EXPECT_TRUE(all.ReadAtMost(big.size(), &text));
  EXPECT_EQ("kept " + big, text);
  std::fclose(file);
}

}  // namespace
}  // namespace fbrenew
