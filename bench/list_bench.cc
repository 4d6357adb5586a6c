// Benchmarks of the library on generated lists of 100, 1,000 and 16,380
// lines (16,379 for the adds, which need one free line): load, save, the
// edits, and a whole run of the program's main job in process. Each reports
// its time per line, which stays flat when the work is linear.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "collection/option_collection.h"
#include "driver/driver.h"
#include "list_generator.h"
#include "listedit/list_edit.h"
#include "strutil/cstring.h"

namespace fbrenew {
namespace bench {
namespace {

// A directory of its own under TMPDIR (or /tmp), removed with its files.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") +
                          "/fbrenew-bench-XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back(0);
    if (mkdtemp(path.data()) != nullptr) path_ = path.data();
  }
  ~ScratchDirectory() {
    for (const std::string& file : files_) unlink(file.c_str());
    if (!path_.empty()) rmdir(path_.c_str());
  }
  bool ok() const { return !path_.empty(); }

  // Writes a generated list of `lines` lines; returns its path.
  std::string WriteList(int lines) {
    std::string file = path_ + "/files" + std::to_string(lines) + ".bbs";
    std::string text = GenerateList(lines);
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) return std::string();
    bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (std::fclose(out) != 0 || !written) return std::string();
    files_.push_back(file);
    return file;
  }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

// Reports the time per line and, for the benchmarks that read or write the
// file, the file's bytes per second.
void CountLines(benchmark::State& state, int lines, long file_bytes = 0) {
  state.SetComplexityN(lines);
  if (file_bytes != 0) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * file_bytes);
  }
  state.counters["per_line"] = benchmark::Counter(
      static_cast<double>(lines),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

long FileBytes(int lines) {
  return static_cast<long>(GenerateList(lines).size());
}

// The line `text` searched from the bottom; -1 when absent.
int FindFromBottom(OptionCollection& list, const char* text) {
  for (int i = list.ItemCount() - 1; i >= 0; --i) {
    if (CStringCompare(LineAt(list, i), text) == 0) return i;
  }
  return -1;
}

// Sets up a loaded list for one benchmark, or skips it with the reason.
struct LoadedList {
  ScratchDirectory directory;
  std::ostringstream reports;
  std::string path;

  bool Prepare(benchmark::State& state, int lines) {
    if (!directory.ok()) {
      state.SkipWithError("cannot make a scratch directory");
      return false;
    }
    path = directory.WriteList(lines);
    if (path.empty()) {
      state.SkipWithError("cannot write the list");
      return false;
    }
    return true;
  }
};

void BM_Load(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  LoadedList setup;
  if (!setup.Prepare(state, lines)) return;
  for (auto _ : state) {
    OptionCollection list(16, 16, setup.path.c_str(), &SystemFileSystem());
    list.SetReportStream(&setup.reports);
    if (list.ItemCount() != lines) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(list.ItemCount());
  }
  CountLines(state, lines, FileBytes(lines));
}

// Every save is a full, flushed, atomic replacement of the file.
void BM_Save(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  LoadedList setup;
  if (!setup.Prepare(state, lines)) return;
  OptionCollection list(16, 16, setup.path.c_str(), &SystemFileSystem());
    list.SetReportStream(&setup.reports);
  for (auto _ : state) {
    list.set_clean(false);
    if (list.WriteListFile(SystemFileSystem()) != SaveStatus::kWritten) state.SkipWithError("save failed");
  }
  CountLines(state, lines, FileBytes(lines));
}

// Replaces the target and, on the next iteration, puts it back: each
// iteration is one replace that scans to the end of the list.
void BM_Replace(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  LoadedList setup;
  if (!setup.Prepare(state, lines)) return;
  OptionCollection list(16, 16, setup.path.c_str(), &SystemFileSystem());
    list.SetReportStream(&setup.reports);
  const EntryRequest forward{kTargetName, kNewName, kNewLine};
  const EntryRequest back{kNewName, kTargetName, kTargetLine};
  bool replaced = false;
  for (auto _ : state) {
    EditOutcome outcome = ReplaceEntry(list, replaced ? back : forward);
    replaced = !replaced;
    if (outcome != EditOutcome::kChanged || list.ItemCount() != lines) {
      state.SkipWithError("replace failed");
    }
  }
  CountLines(state, lines);
}

void BM_Remove(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  LoadedList setup;
  if (!setup.Prepare(state, lines)) return;
  OptionCollection list(16, 16, setup.path.c_str(), &SystemFileSystem());
    list.SetReportStream(&setup.reports);
  const int index = FindFromBottom(list, kTargetLine);
  const EntryRequest remove{kTargetName, "", ""};
  for (auto _ : state) {
    if (ReplaceEntry(list, remove) != EditOutcome::kChanged) {
      state.SkipWithError("remove failed");
    }
    state.PauseTiming();
    list.InsertAt(index, CStringDuplicate(kTargetLine));
    state.ResumeTiming();
  }
  CountLines(state, lines);
}

// Adds an entry to the last group (at its end, or in name order) and takes
// it out again outside the timing.
void AddToLastGroup(benchmark::State& state, bool sorted) {
  const int lines = static_cast<int>(state.range(0));
  LoadedList setup;
  if (!setup.Prepare(state, lines)) return;
  OptionCollection list(16, 16, setup.path.c_str(), &SystemFileSystem());
    list.SetReportStream(&setup.reports);
  const EntryRequest add = sorted ? EntryRequest{"/S-1", kSortedName, kSortedLine}
                                  : EntryRequest{"/-1", kNewName, kNewLine};
  for (auto _ : state) {
    if (AddEntry(list, add, -1, sorted) != EditOutcome::kChanged) {
      state.SkipWithError("add failed");
    }
    state.PauseTiming();
    int index = FindFromBottom(list, add.entry_line);
    char* line = LineAt(list, index);
    list.RemoveAt(index);
    CStringDispose(line);
    state.ResumeTiming();
  }
  CountLines(state, lines);
}

void BM_AddToGroup(benchmark::State& state) { AddToLastGroup(state, false); }
void BM_SortedAdd(benchmark::State& state) { AddToLastGroup(state, true); }

// The program's main job as a batch run does it, in process: load, replace
// the entry near the end, save. Alternate runs put the old entry back.
void BM_Run(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  LoadedList setup;
  if (!setup.Prepare(state, lines)) return;
  const std::vector<std::string> forward{
      "fbrenew", setup.path, kTargetName, kNewName, "FidoNet", "nodelist",
      "for", "day", "366"};
  const std::vector<std::string> back{
      "fbrenew", setup.path, kNewName, kTargetName, "FidoNet", "nodelist",
      "for", "day", "365", "[12]"};
  std::istringstream in;
  bool replaced = false;
  for (auto _ : state) {
    std::ostringstream out;
    std::ostringstream err;
    int status = RunFbrenew(replaced ? back : forward, in, out, err);
    replaced = !replaced;
    if (status != kExitWritten) state.SkipWithError("run failed");
  }
  CountLines(state, lines, FileBytes(lines));
}

void ListSizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(100)->Arg(1000)->Arg(16380)->Complexity();
}

// An add needs one free line in the full-size list.
void ListSizesWithRoom(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(100)->Arg(1000)->Arg(16379)->Complexity();
}

BENCHMARK(BM_Load)->Apply(ListSizes);
BENCHMARK(BM_Save)->Apply(ListSizes)->UseRealTime();
BENCHMARK(BM_Replace)->Apply(ListSizes);
BENCHMARK(BM_Remove)->Apply(ListSizes);
BENCHMARK(BM_AddToGroup)->Apply(ListSizesWithRoom);
BENCHMARK(BM_SortedAdd)->Apply(ListSizesWithRoom);
BENCHMARK(BM_Run)->Apply(ListSizes)->UseRealTime();

}  // namespace
}  // namespace bench
}  // namespace fbrenew

BENCHMARK_MAIN();
