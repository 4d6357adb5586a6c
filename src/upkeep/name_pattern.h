// Name patterns for --ignore: '*' any run of characters, '?' any one, and
// [set] one of a set ("[0-9]", "[!._]" none of them), 'a'..'z' matching
// 'A'..'Z' as names do everywhere in a list. The same on every build, which
// the systems' own matchers are not.
#ifndef FBRENEW_UPKEEP_NAME_PATTERN_H_
#define FBRENEW_UPKEEP_NAME_PATTERN_H_

#include <string>

namespace fbrenew {

// True when `name` matches `pattern` whole. A '[' without its ']' is an
// ordinary character.
bool MatchesNamePattern(const std::string& pattern, const std::string& name);

}  // namespace fbrenew

#endif  // FBRENEW_UPKEEP_NAME_PATTERN_H_
