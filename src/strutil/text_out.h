// Text out and text in: where the program's messages go and where typed
// input comes from. The program itself writes to the standard files through
// C stdio; a C++ stream can stand behind either end (tests capture output
// in string streams). A run that never makes a C++ stream never pays for
// setting up the C++ streams' locale, a tenth of a millisecond of every
// start.
#ifndef FBRENEW_STRUTIL_TEXT_OUT_H_
#define FBRENEW_STRUTIL_TEXT_OUT_H_

#include <cstddef>
#include <cstdio>
#include <iosfwd>
#include <string>

namespace fbrenew {

class TextOut {
 public:
  virtual ~TextOut() = default;
  virtual void Write(const char* data, std::size_t size) = 0;
  virtual void Flush() {}
  // True once something written could not be delivered (a full disk, a
  // pipe whose reader has gone).
  virtual bool Failed() const { return false; }

  TextOut& operator<<(const char* text);
  TextOut& operator<<(const std::string& text) {
    Write(text.data(), text.size());
    return *this;
  }
  TextOut& operator<<(char c) {
    Write(&c, 1);
    return *this;
  }
  TextOut& operator<<(long number);
  TextOut& operator<<(int number) { return *this << static_cast<long>(number); }
};

// Writes to a C file (stdout, stderr). A tied text out is flushed before
// each write, as standard error's output waits for what went to standard
// output before it.
class FileTextOut : public TextOut {
 public:
  explicit FileTextOut(std::FILE* file, TextOut* tied = nullptr)
      : file_(file), tied_(tied) {}
  void Write(const char* data, std::size_t size) override;
  void Flush() override;
  bool Failed() const override;

 private:
  std::FILE* file_;
  TextOut* tied_;
};

// Writes to a C++ stream.
class StreamTextOut : public TextOut {
 public:
  explicit StreamTextOut(std::ostream& stream) : stream_(stream) {}
  void Write(const char* data, std::size_t size) override;
  void Flush() override;
  bool Failed() const override;

 private:
  std::ostream& stream_;
};

// Takes everything and keeps nothing.
class NullTextOut : public TextOut {
 public:
  void Write(const char*, std::size_t) override {}
};

// Standard output, shared by whatever writes there.
TextOut& StandardOutput();

class TextIn {
 public:
  virtual ~TextIn() = default;
  // Appends the input to `text` up to `limit` bytes, leaving the rest
  // unread; false on a read error.
  virtual bool ReadAtMost(std::size_t limit, std::string* text) = 0;
  // The next line, without its LF (a CR before it stays); false at the end
  // of the input before any byte of a line.
  virtual bool ReadLine(std::string* line) = 0;
  // True when a person types the input (a terminal), so that waiting for a
  // line makes sense; a pipe or a file from a batch job is not.
  virtual bool IsTerminal() const = 0;
};

class FileTextIn : public TextIn {
 public:
  FileTextIn(std::FILE* file, bool terminal) : file_(file), terminal_(terminal) {}
  bool ReadAtMost(std::size_t limit, std::string* text) override;
  bool ReadLine(std::string* line) override;
  bool IsTerminal() const override { return terminal_; }

 private:
  std::FILE* file_;
  bool terminal_;
};

// Reads a C++ stream: in tests, what the user types at the console.
class StreamTextIn : public TextIn {
 public:
  explicit StreamTextIn(std::istream& stream, bool terminal = true)
      : stream_(stream), terminal_(terminal) {}
  bool ReadAtMost(std::size_t limit, std::string* text) override;
  bool ReadLine(std::string* line) override;
  bool IsTerminal() const override { return terminal_; }

 private:
  std::istream& stream_;
  bool terminal_;
};

}  // namespace fbrenew

#endif  // FBRENEW_STRUTIL_TEXT_OUT_H_
