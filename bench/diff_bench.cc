// The dry run's diff of a full-size generated list (16,380 lines) against
// the list after typical and extreme changes. The matching costs O((N+M)D),
// so the edits' count and kind matter more than the list's size.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "list_generator.h"
#include "listdiff/unified_diff.h"

namespace fbrenew {
namespace bench {
namespace {

constexpr int kListLines = 16380;

enum Change {
  kScatteredEdits,   // 1,000 lines spread over the list get new text
  kScatteredCopies,  // 1,000 lines take the text of other lines
  kNewList,          // the old list is empty
  kEveryLineEnd,     // every CR LF becomes LF
  kReversed,         // the lines in reverse order: the worst case
};

std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    end = end == std::string::npos ? bytes.size() : end + 1;
    lines.push_back(bytes.substr(start, end - start));
    start = end;
  }
  return lines;
}

std::string Changed(const std::string& list, Change change) {
  std::vector<std::string> lines = SplitLines(list);
  const int count = static_cast<int>(lines.size());
  std::string result;
  for (int i = 0; i < count; ++i) {
    // 61 is prime to the line count: the first 1,000 multiples land on
    // 1,000 different lines all over the list.
    const bool edited = (i * 61) % count < 1000;
    switch (change) {
      case kScatteredEdits:
        result +=
            edited ? "UPDATED" + std::to_string(i) + ".ZIP New\r\n" : lines[i];
        break;
      case kScatteredCopies:
        result += edited ? lines[(i + count / 2) % count] : lines[i];
        break;
      case kNewList:
        result += lines[i];
        break;
      case kEveryLineEnd: {
        std::string line = lines[i];
        if (line.size() >= 2 && line[line.size() - 2] == '\r') {
          line.erase(line.size() - 2, 1);
        }
        result += line;
        break;
      }
      case kReversed:
        result += lines[count - 1 - i];
        break;
    }
  }
  return result;
}

void BM_UnifiedDiff(benchmark::State& state) {
  const Change change = static_cast<Change>(state.range(0));
  const std::string list = GenerateList(kListLines);
  const std::string old_bytes = change == kNewList ? std::string() : list;
  const std::string new_bytes = Changed(list, change);
  std::size_t diff_bytes = 0;
  for (auto _ : state) {
    std::string diff =
        UnifiedDiff(old_bytes, new_bytes, "files.bbs", "files.bbs");
    diff_bytes = diff.size();
    benchmark::DoNotOptimize(diff);
  }
  state.counters["diff_bytes"] = static_cast<double>(diff_bytes);
}

BENCHMARK(BM_UnifiedDiff)
    ->ArgName("change")
    ->DenseRange(kScatteredEdits, kReversed)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench
}  // namespace fbrenew
