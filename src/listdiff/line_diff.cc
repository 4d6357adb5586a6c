#include "listdiff/line_diff.h"

#include <climits>
#include <unordered_map>

namespace fbrenew {
namespace {

// Myers' O((N+M)D) shortest edit script in linear space: find the middle
// snake of an optimal path by searching from both ends at once, then solve
// the two halves on either side of it the same way. Lines are numbers here,
// equal when the lines are, so each step compares two integers.
class Matcher {
 public:
  Matcher(const std::vector<int>& a, const std::vector<int>& b,
          std::vector<bool>& a_changed, std::vector<bool>& b_changed)
      : a_(a),
        b_(b),
        a_changed_(a_changed),
        b_changed_(b_changed),
        // Diagonal k = x - y lies in -M..N; one more on each side holds a
        // sentinel.
        offset_(static_cast<int>(b.size()) + 1),
        forward_(a.size() + b.size() + 3),
        backward_(a.size() + b.size() + 3) {}

  // Marks the changed lines between a_[a_lo, a_hi) and b_[b_lo, b_hi).
  void Compare(int a_lo, int a_hi, int b_lo, int b_hi) {
    while (a_lo < a_hi && b_lo < b_hi && a_[a_lo] == b_[b_lo]) ++a_lo, ++b_lo;
    while (a_lo < a_hi && b_lo < b_hi && a_[a_hi - 1] == b_[b_hi - 1]) {
      --a_hi, --b_hi;
    }
    if (a_lo == a_hi) {
      for (int y = b_lo; y < b_hi; ++y) b_changed_[y] = true;
    } else if (b_lo == b_hi) {
      for (int x = a_lo; x < a_hi; ++x) a_changed_[x] = true;
    } else {
      // Both sides are left and differ at both ends, so an optimal path
      // costs at least 2 and the point found lies strictly inside: each
      // half is smaller.
      Point middle = MiddleSnake(a_lo, a_hi, b_lo, b_hi);
      Compare(a_lo, middle.x, b_lo, middle.y);
      Compare(middle.x, a_hi, middle.y, b_hi);
    }
  }

 private:
  struct Point {
    int x, y;
  };

  // A point on an optimal path from (a_lo, b_lo) to (a_hi, b_hi).
  // REQUIRES: both ranges non-empty, differing at their first and last lines.
  Point MiddleSnake(int a_lo, int a_hi, int b_lo, int b_hi) {
    const int* a = a_.data() + a_lo;
    const int* b = b_.data() + b_lo;
    const int n = a_hi - a_lo;
    const int m = b_hi - b_lo;
    const int delta = n - m;
    const bool odd = (delta & 1) != 0;
    // The furthest x reached on each diagonal: the forward paths start at
    // (0, 0) and grow x, the backward ones start at (n, m) and shrink it.
    int* forward = forward_.data() + offset_;
    int* backward = backward_.data() + offset_;
    int fmin = 0, fmax = 0, bmin = delta, bmax = delta;
    forward[0] = 0;
    backward[delta] = n;
    for (;;) {
      // One more edit forward. The diagonals in play widen by one on each
      // side until they meet the edge of the grid, and then shift by one so
      // that their parity still changes with each edit.
      if (fmin > -m) {
        forward[--fmin - 1] = -1;
      } else {
        ++fmin;
      }
      if (fmax < n) {
        forward[++fmax + 1] = -1;
      } else {
        --fmax;
      }
      for (int k = fmax; k >= fmin; k -= 2) {
        int x = forward[k - 1] >= forward[k + 1] ? forward[k - 1] + 1
                                                 : forward[k + 1];
        int y = x - k;
        while (x < n && y < m && a[x] == b[y]) ++x, ++y;
        forward[k] = x;
        // A path may run past the grid's edge on a diagonal that still
        // meets it; such a point is never a split.
        if (odd && bmin <= k && k <= bmax && backward[k] <= x && x <= n &&
            y <= m) {
          return {a_lo + x, b_lo + y};
        }
      }
      // One more edit backward.
      if (bmin > -m) {
        backward[--bmin - 1] = INT_MAX;
      } else {
        ++bmin;
      }
      if (bmax < n) {
        backward[++bmax + 1] = INT_MAX;
      } else {
        --bmax;
      }
      for (int k = bmax; k >= bmin; k -= 2) {
        int x = backward[k - 1] < backward[k + 1] ? backward[k - 1]
                                                  : backward[k + 1] - 1;
        int y = x - k;
        while (x > 0 && y > 0 && a[x - 1] == b[y - 1]) --x, --y;
        backward[k] = x;
        if (!odd && fmin <= k && k <= fmax && x <= forward[k] && x >= 0 &&
            y >= 0) {
          return {a_lo + x, b_lo + y};
        }
      }
    }
  }

  const std::vector<int>& a_;
  const std::vector<int>& b_;
  std::vector<bool>& a_changed_;
  std::vector<bool>& b_changed_;
  const int offset_;
  std::vector<int> forward_;
  std::vector<int> backward_;
};

}  // namespace

LineChanges DiffLines(const std::vector<std::string_view>& old_lines,
                      const std::vector<std::string_view>& new_lines) {
  const int old_count = static_cast<int>(old_lines.size());
  const int new_count = static_cast<int>(new_lines.size());
  LineChanges changes{std::vector<bool>(old_count),
                      std::vector<bool>(new_count)};

  // The common head and tail are kept as they are; only the lines between
  // them are matched.
  int head = 0;
  while (head < old_count && head < new_count &&
         old_lines[head] == new_lines[head]) {
    ++head;
  }
  int old_end = old_count, new_end = new_count;
  while (old_end > head && new_end > head &&
         old_lines[old_end - 1] == new_lines[new_end - 1]) {
    --old_end, --new_end;
  }

  // Each distinct line gets a number. Bit 0 of `sides` says the line occurs
  // among the old lines, bit 1 among the new.
  std::unordered_map<std::string_view, int> numbers;
  numbers.reserve((old_end - head) + (new_end - head));
  std::vector<int> sides;
  auto number = [&](std::string_view line, int side) {
    auto inserted = numbers.emplace(line, static_cast<int>(sides.size()));
    if (inserted.second) sides.push_back(0);
    sides[inserted.first->second] |= side;
    return inserted.first->second;
  };
  std::vector<int> old_numbers, new_numbers;
  for (int i = head; i < old_end; ++i) {
    old_numbers.push_back(number(old_lines[i], 1));
  }
  for (int i = head; i < new_end; ++i) {
    new_numbers.push_back(number(new_lines[i], 2));
  }

  // A line found on one side only is changed whatever the matching, and
  // leaving it out changes no match: the matcher gets the rest. When the
  // whole list changes, nothing may be left.
  std::vector<int> a, b, a_line, b_line;
  for (int i = 0; i < old_end - head; ++i) {
    if (sides[old_numbers[i]] == 3) {
      a.push_back(old_numbers[i]);
      a_line.push_back(head + i);
    } else {
      changes.old_changed[head + i] = true;
    }
  }
  for (int i = 0; i < new_end - head; ++i) {
    if (sides[new_numbers[i]] == 3) {
      b.push_back(new_numbers[i]);
      b_line.push_back(head + i);
    } else {
      changes.new_changed[head + i] = true;
    }
  }

  std::vector<bool> a_changed(a.size()), b_changed(b.size());
  Matcher(a, b, a_changed, b_changed)
      .Compare(0, static_cast<int>(a.size()), 0, static_cast<int>(b.size()));
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a_changed[i]) changes.old_changed[a_line[i]] = true;
  }
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (b_changed[i]) changes.new_changed[b_line[i]] = true;
  }
  return changes;
}

}  // namespace fbrenew
