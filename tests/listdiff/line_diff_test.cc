// The line matching: every pair of short lists over a small alphabet, and
// longer random ones, checked against a longest common subsequence found by
// dynamic programming. The kept lines must agree and be as many as can be.
#include "listdiff/line_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace fbrenew {
namespace {

// One letter per line: "abca" is the lines "a", "b", "c", "a".
std::vector<std::string_view> LinesOf(const std::string& letters) {
  std::vector<std::string_view> lines;
  for (std::size_t i = 0; i < letters.size(); ++i) {
    lines.push_back(std::string_view(letters).substr(i, 1));
  }
  return lines;
}

int LongestCommonSubsequence(const std::string& a, const std::string& b) {
  std::vector<std::vector<int>> length(a.size() + 1,
                                       std::vector<int>(b.size() + 1));
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      length[i][j] = a[i - 1] == b[j - 1]
                         ? length[i - 1][j - 1] + 1
                         : std::max(length[i - 1][j], length[i][j - 1]);
    }
  }
  return static_cast<int>(length[a.size()][b.size()]);
}

std::string Kept(const std::string& letters, const std::vector<bool>& changed) {
  std::string kept;
  for (std::size_t i = 0; i < letters.size(); ++i) {
    if (!changed[i]) kept += letters[i];
  }
  return kept;
}

void ExpectShortestScript(const std::string& a, const std::string& b) {
  LineChanges changes = DiffLines(LinesOf(a), LinesOf(b));
  ASSERT_EQ(a.size(), changes.old_changed.size()) << a << " -> " << b;
  ASSERT_EQ(b.size(), changes.new_changed.size()) << a << " -> " << b;
  std::string kept = Kept(a, changes.old_changed);
  EXPECT_EQ(kept, Kept(b, changes.new_changed)) << a << " -> " << b;
  EXPECT_EQ(LongestCommonSubsequence(a, b), static_cast<int>(kept.size()))
      << a << " -> " << b;
}

// Every string of up to `max_length` letters from "abc".
std::vector<std::string> AllStrings(std::size_t max_length) {
  std::vector<std::string> strings = {""};
  for (std::size_t i = 0; i < strings.size(); ++i) {
    if (strings[i].size() == max_length) continue;
    for (char letter : std::string("abc")) {
      strings.push_back(strings[i] + letter);
    }
  }
  return strings;
}

TEST(DiffLinesTest, EveryPairOfShortListsGetsAShortestScript) {
  const std::vector<std::string> strings = AllStrings(5);
  for (const std::string& a : strings) {
    for (const std::string& b : strings) {
      ExpectShortestScript(a, b);
      if (HasFailure()) return;
    }
  }
}

TEST(DiffLinesTest, LongRandomListsGetAShortestScript) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 3000 && !HasFailure(); ++round) {
    auto make = [&]() {
      std::string letters(random() % 60, 'a');
      for (char& letter : letters) {
        letter = static_cast<char>('a' + random() % 4);
      }
      return letters;
    };
    std::string a = make();
    // Half the rounds edit a copy, as a run does, instead of drawing anew.
    std::string b = a;
    if (round % 2 == 0) {
      b = make();
    } else {
      for (int edit = random() % 6; edit > 0 && !b.empty(); --edit) {
        b[random() % b.size()] = static_cast<char>('a' + random() % 4);
      }
    }
    ExpectShortestScript(a, b);
  }
}

TEST(DiffLinesTest, LinesDifferInAnyByte) {
  // A CR, a NUL or a missing LF makes a different line.
  const std::vector<std::string_view> old_lines = {
      "a\r\n", std::string_view("b\0x\n", 4), "c\n", "d"};
  const std::vector<std::string_view> new_lines = {
      "a\n", std::string_view("b\0y\n", 4), "c\n", "d\n"};
  LineChanges changes = DiffLines(old_lines, new_lines);
  EXPECT_EQ(std::vector<bool>({true, true, false, true}), changes.old_changed);
  EXPECT_EQ(std::vector<bool>({true, true, false, true}), changes.new_changed);
}

}  // namespace
}  // namespace fbrenew
