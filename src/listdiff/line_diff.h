// Which lines a shortest edit script deletes from one list of lines and
// inserts from another: the line matching under the dry run's diff. Every
// line that is not marked is kept, and the kept lines of both lists, read in
// order, are the same lines.
#ifndef FBRENEW_LISTDIFF_LINE_DIFF_H_
#define FBRENEW_LISTDIFF_LINE_DIFF_H_

#include <string_view>
#include <vector>

namespace fbrenew {

struct LineChanges {
  std::vector<bool> old_changed;  // one flag per old line: deleted
  std::vector<bool> new_changed;  // one flag per new line: inserted
};

// The fewest deletions and insertions that turn `old_lines` into
// `new_lines`; lines are equal when their bytes are. Takes O((N+M)D) time
// and O(N+M) memory for N and M lines and D changed lines, so a large list
// with a few scattered edits costs little more than reading it.
LineChanges DiffLines(const std::vector<std::string_view>& old_lines,
                      const std::vector<std::string_view>& new_lines);

}  // namespace fbrenew

#endif  // FBRENEW_LISTDIFF_LINE_DIFF_H_
