// The change a run makes to a list, as a unified diff that GNU patch turns
// back into the exact bytes the run writes. The dry run prints it, so that a
// user can read the change first and then apply it unaltered, from the
// directory the run was started in:
//
//   patch -p0 < changes.diff
//
// With the list's path as given to the run in the header, "files.bbs" or
// "sub/files.bbs", -p0 finds the list; without -p, patch strips the folders
// and patches ./files.bbs instead. `patch LIST < changes.diff` patches LIST
// whatever the header says. patch refuses header paths that are absolute or
// hold "..": those lists take the second form.
//
// Carriage returns are kept: GNU patch strips the CR of every line of a diff
// whose "+++" line ends with CR LF, and this one never does. Lines holding
// NUL bytes apply too.
#ifndef FBRENEW_LISTDIFF_UNIFIED_DIFF_H_
#define FBRENEW_LISTDIFF_UNIFIED_DIFF_H_

#include <string>
#include <string_view>

namespace fbrenew {

// A unified diff turning `old_bytes` into `new_bytes`, with headers
// "--- <old_label>" and "+++ <new_label>" (no timestamps) and hunks with
// `context` lines of context (a negative count is taken as 0), as diff -u
// writes them.
//
// Lines are runs of bytes ended by LF; a CR before the LF belongs to the
// line, as do NUL bytes and any other byte. A last line without LF is marked
// "\ No newline at end of file". Equal inputs give an empty string.
//
// A label that patch would cut at a blank, or one holding a control byte
// such as CR or LF, or starting with a double quote, is written in double
// quotes with C escapes, the way diff writes such a file name; patch reads
// it back unquoted.
std::string UnifiedDiff(std::string_view old_bytes, std::string_view new_bytes,
                        const std::string& old_label,
                        const std::string& new_label, int context = 3);

}  // namespace fbrenew

#endif  // FBRENEW_LISTDIFF_UNIFIED_DIFF_H_
