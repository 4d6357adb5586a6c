#include "strutil/reporter.h"

namespace fbrenew {

void Reporter::Line(TextOut& to, const std::string& where,
                    const std::string& text) {
  // One write for the whole line: standard error is unbuffered, and a
  // line in pieces could interleave with another process's.
  std::string line = "fbrenew: ";
  line += show_path_ != nullptr ? show_path_(where) : where;
  line += ": ";
  line += text;
  // Names come from strangers too (an upload's file name, an archive's
  // member): a control byte in one would act on the terminal, or split the
  // line, so it is shown as '?'.
  for (char& c : line) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7F) c = '?';
  }
  line += '\n';
  to << line;
  to.Flush();
}

void Reporter::Error(const std::string& where, const std::string& text) {
  Line(err_, where, text);
}

void Reporter::Warning(const std::string& where, const std::string& text) {
  Line(err_, where, text);
}

void Reporter::Done(const std::string& where, const std::string& text) {
  if (verbose_ && !quiet_) Line(out_, where, text);
}

void Reporter::Usage(const std::string& usage_line, const std::string& text) {
  out() << usage_line << "\r\n";
  out().Flush();
  Line(err_, "usage", text);
}

}  // namespace fbrenew
