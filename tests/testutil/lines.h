// Test helpers for lines: a line as text, a collection's lines as a vector,
// and lines joined the way the list file writes them.
#ifndef FBRENEW_TESTS_TESTUTIL_LINES_H_
#define FBRENEW_TESTS_TESTUTIL_LINES_H_

#include <string>
#include <vector>

#include "collection/text_collection.h"

namespace fbrenew {

// The text of a line item; "<null>" for a null (empty) line, so that a test
// can tell null from a stored empty string.
inline std::string Text(const void* item) {
  return item != nullptr ? static_cast<const char*>(item) : "<null>";
}

// Every line of `lines`, as Text gives it.
inline std::vector<std::string> Lines(TextCollection& lines) {
  std::vector<std::string> result;
  for (int i = 0; i < lines.ItemCount(); ++i) {
    result.push_back(Text(lines.ItemAt(i)));
  }
  return result;
}

// The lines with CR LF between them and none after the last.
inline std::string Join(const std::vector<std::string>& lines) {
  std::string bytes;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i != 0) bytes += "\r\n";
    bytes += lines[i];
  }
  return bytes;
}

}  // namespace fbrenew

#endif  // FBRENEW_TESTS_TESTUTIL_LINES_H_
