// The one place where the program tells the user what went wrong, what to
// look out for, and (when asked) what it did: each as one line,
// "fbrenew: WHERE: TEXT", WHERE naming the file (or "file:line") the line is
// about, a control byte in either shown as '?'. The program's own console text (the banner, "Adding to group 3.",
// the collection's reports) goes to `out()` as it always has.
#ifndef FBRENEW_STRUTIL_REPORTER_H_
#define FBRENEW_STRUTIL_REPORTER_H_

#include <string>

#include "strutil/text_out.h"

namespace fbrenew {

class Reporter {
 public:
  // `out` is standard output, `err` standard error.
  Reporter(TextOut& out, TextOut& err) : out_(out), err_(err) {}

  // Quiet: nothing on standard output but what the caller writes to
  // `real_out()` (the help, a dry run's diff); errors and warnings still go
  // to standard error.
  void set_quiet(bool quiet) { quiet_ = quiet; }
  bool quiet() const { return quiet_; }
  // Verbose: the lines of Done are shown.
  void set_verbose(bool verbose) { verbose_ = verbose; }
  bool verbose() const { return verbose_; }

  // Why the job was not done, on standard error.
  void Error(const std::string& where, const std::string& text);
  // Something the user should know; the job goes on. On standard error.
  void Warning(const std::string& where, const std::string& text);
  // What an edit did, on standard output, when verbose and not quiet.
  void Done(const std::string& where, const std::string& text);
  // A command line the program cannot act on: the usage line on standard
  // output (unless quiet), "fbrenew: usage: TEXT" on standard error.
  void Usage(const std::string& usage_line, const std::string& text);

  // Standard output under the quiet rule, for the program's console text.
  TextOut& out() { return quiet_ ? static_cast<TextOut&>(none_) : out_; }
  // Standard output whatever the quiet rule says.
  TextOut& real_out() { return out_; }
  TextOut& err() { return err_; }

  // How a path (UTF-8 inside the program) is shown: in the console's code
  // page on Windows. The default shows it as it is.
  using PathShower = std::string (*)(const std::string& path);
  void set_path_shower(PathShower shower) { show_path_ = shower; }

 private:
  void Line(TextOut& to, const std::string& where, const std::string& text);

  TextOut& out_;
  TextOut& err_;
  NullTextOut none_;
  bool quiet_ = false;
  bool verbose_ = false;
  PathShower show_path_ = nullptr;
};

}  // namespace fbrenew

#endif  // FBRENEW_STRUTIL_REPORTER_H_
