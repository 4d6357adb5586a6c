#include "upkeep/name_pattern.h"

#include <cstddef>

namespace fbrenew {
namespace {

char Fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Whether `c` is in the set that starts after the '[' at `at`; `end` is set
// to the index after its ']'. False with `end` at npos when there is no ']'.
bool InSet(const std::string& pattern, std::size_t at, char c,
           std::size_t* end) {
  std::size_t i = at;
  bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negated) ++i;
  bool found = false;
  bool first = true;
  for (; i < pattern.size() && (first || pattern[i] != ']'); first = false) {
    char low = Fold(pattern[i]);
    char high = low;
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      high = Fold(pattern[i + 2]);
      i += 3;
    } else {
      ++i;
    }
    if (Fold(c) >= low && Fold(c) <= high) found = true;
  }
  if (i >= pattern.size()) {
    *end = std::string::npos;
    return false;
  }
  *end = i + 1;
  return found != negated;
}

}  // namespace

bool MatchesNamePattern(const std::string& pattern, const std::string& name) {
  // The classic two-pointer match: on a mismatch, the last '*' takes one
  // more character.
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string::npos;
  std::size_t resume = 0;
  while (n < name.size()) {
    bool step = false;
    if (p < pattern.size()) {
      char c = pattern[p];
      std::size_t end = 0;
      if (c == '*') {
        star = p++;
        resume = n;
        continue;
      }
      if (c == '?') {
        step = true;
        end = p + 1;
      } else if (c == '[') {
        step = InSet(pattern, p + 1, name[n], &end);
        if (end == std::string::npos) {  // no ']': a plain '['
          step = name[n] == '[';
          end = p + 1;
        }
      } else {
        step = Fold(c) == Fold(name[n]);
        end = p + 1;
      }
      if (step) {
        p = end;
        ++n;
        continue;
      }
    }
    if (star == std::string::npos) return false;
    p = star + 1;
    n = ++resume;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace fbrenew
