// Generated files.bbs lists for the benchmarks: areas of entries with
// continuation lines and indented lines, each area opened by a separator
// line and closed by a blank line, the way sysops keep their lists. The same
// size always gives the same bytes.
#ifndef FBRENEW_BENCH_LIST_GENERATOR_H_
#define FBRENEW_BENCH_LIST_GENERATOR_H_

#include <string>

namespace fbrenew {
namespace bench {

// The entry the benchmarks replace and remove: the last entry of the last
// area, the line above the final empty line, with no continuation lines.
constexpr char kTargetName[] = "NODELIST.365";
constexpr char kTargetLine[] = "NODELIST.365 FidoNet nodelist for day 365 [12]";
// What replaces it, and what the adds put in.
constexpr char kNewName[] = "NODELIST.366";
constexpr char kNewLine[] = "NODELIST.366 FidoNet nodelist for day 366";
// Sorted into the last area, it lands above the target.
constexpr char kSortedName[] = "NODELIST.364";
constexpr char kSortedLine[] = "NODELIST.364 FidoNet nodelist for day 364";

// A list that loads as `lines` lines (at least 8): lines - 1 lines, each
// ended by CR LF, and the empty line after the final CR LF.
std::string GenerateList(int lines);

}  // namespace bench
}  // namespace fbrenew

#endif  // FBRENEW_BENCH_LIST_GENERATOR_H_
