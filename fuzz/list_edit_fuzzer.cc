// Fuzzes the editing operations on fuzzed lists and checks what each may do
// to the list:
// - replace: the first line that begins with the old name (a-z folded; a
//   name with a blank in quotes first) is the entry line now, and the
//   continuation lines right below it are gone;
//   with no such line, the entry line is added and nothing else changes;
// - remove: that line and the continuation lines right below it are gone;
//   with no such line, nothing changes;
// - every add (to group N, to a group counted from the end, sorted or not,
//   or to the whole list): exactly one line, the entry line, is inserted.
// The clean flag is cleared exactly when the list changed.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "collection/option_collection.h"
#include "listedit/list_edit.h"

namespace fbrenew {
namespace {

enum Operation {
  kReplace,
  kRemove,
  kAddToGroup,
  kSortedAddToGroup,
  kAppend,
  kSortedAppend,
  kOperationCount,
};

const char* const kOperationNames[] = {"replace",      "remove",
                                       "add to group", "sorted add to group",
                                       "append",       "sorted append"};

[[noreturn]] void Fail(Operation operation, const char* what) {
  std::fprintf(stderr, "list edit fuzzer: %s: %s\n", kOperationNames[operation],
               what);
  std::abort();
}

// A line as the reader could give it: no NUL, CR, LF or Ctrl-Z.
std::string Clean(std::string text) {
  std::string line;
  for (char c : text) {
    if (c != 0 && c != '\r' && c != '\n' && c != 0x1A) line += c;
  }
  return line;
}

char Fold(char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

bool BeginsWith(const std::string& line, const std::string& name) {
  if (line.size() < name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (Fold(line[i]) != Fold(name[i])) return false;
  }
  return true;
}

bool IsContinuation(const std::string& line) {
  std::string::size_type first = line.find_first_not_of(" \t");
  return first != std::string::npos && line[first] == '|';
}

std::vector<std::string> LinesOf(OptionCollection& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.ItemCount(); ++i) {
    const char* line = LineAt(list, i);
    lines.push_back(line != nullptr ? line : "");
  }
  return lines;
}

// True when `after` is `before` with one more line, `entry`, somewhere.
bool OneLineInserted(const std::vector<std::string>& before,
                     const std::vector<std::string>& after,
                     const std::string& entry) {
  if (after.size() != before.size() + 1) return false;
  std::size_t k = 0;
  while (k < before.size() && before[k] == after[k]) ++k;
  if (after[k] != entry) return false;
  for (std::size_t i = k; i < before.size(); ++i) {
    if (before[i] != after[i + 1]) return false;
  }
  return true;
}

}  // namespace
}  // namespace fbrenew

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace fbrenew;
  FuzzedDataProvider input(data, size);
  auto operation = static_cast<Operation>(
      input.ConsumeIntegralInRange<int>(0, kOperationCount - 1));
  int group = input.ConsumeIntegralInRange<int>(-6, 6);
  bool name_from_list = input.ConsumeBool();
  std::string old_name = Clean(input.ConsumeRandomLengthString(16));
  std::string new_name = Clean(input.ConsumeRandomLengthString(16));
  std::string entry = Clean(input.ConsumeRandomLengthString(64));
  std::vector<std::string> before;
  while (input.remaining_bytes() > 0) {
    before.push_back(Clean(input.ConsumeRandomLengthString(80)));
  }
  if (new_name.empty() && operation != kRemove) new_name = "N";
  if (entry.empty()) entry = new_name;
  if (operation == kRemove) new_name.clear();
  // Old names taken from the list find their entry.
  if (name_from_list && !before.empty()) {
    const std::string& line = before[old_name.size() % before.size()];
    old_name = line.substr(0, 1 + new_name.size() % 12);
  }

  OptionCollection list(16, 16, "");
  for (const std::string& line : before) list.AddLine(line.c_str());
  if (!list.clean()) Fail(operation, "a new list is not clean");
  EntryRequest request{old_name.c_str(), new_name.c_str(), entry.c_str()};
  EditOutcome outcome = EditOutcome::kUnchanged;
  switch (operation) {
    case kReplace:
    case kRemove:
      outcome = ReplaceEntry(list, request);
      break;
    case kAddToGroup:
    case kSortedAddToGroup:
      outcome = AddEntry(list, request, group, operation == kSortedAddToGroup);
      break;
    case kAppend:
    case kSortedAppend:
      outcome = AppendEntry(list, request, operation == kSortedAppend);
      break;
    case kOperationCount:
      break;
  }
  const std::vector<std::string> after = LinesOf(list);

  if (outcome == EditOutcome::kRefused) Fail(operation, "a short list is full");
  bool changed = outcome == EditOutcome::kChanged;
  if (list.clean() == changed) Fail(operation, "clean flag and outcome differ");

  if (operation == kReplace || operation == kRemove) {
    // A name with a blank or a tab is looked for first as a list writes
    // it, in quotes.
    auto first_beginning = [&](const std::string& prefix) {
      std::size_t at = 0;
      while (at < before.size() && !BeginsWith(before[at], prefix)) ++at;
      return at;
    };
    std::size_t i = before.size();
    if (!old_name.empty()) {
      if (old_name.find_first_of(" \t") != std::string::npos) {
        i = first_beginning("\"" + old_name);
      }
      if (i == before.size()) i = first_beginning(old_name);
    }
    if (i == before.size()) {
      if (operation == kRemove || old_name.empty()) {
        if (changed || after != before)
          Fail(operation, "a missing entry changed");
      } else if (!changed || !OneLineInserted(before, after, entry)) {
        Fail(operation, "a missing entry was not added as one line");
      }
      return 0;
    }
    std::size_t end = i + 1;
    while (end < before.size() && IsContinuation(before[end])) ++end;
    std::vector<std::string> expected(before.begin(), before.begin() + i);
    if (operation == kReplace) expected.push_back(entry);
    expected.insert(expected.end(), before.begin() + end, before.end());
    if (!changed || after != expected) {
      Fail(operation, "not exactly the entry and its continuation lines");
    }
    return 0;
  }
  if (!changed || !OneLineInserted(before, after, entry)) {
    Fail(operation, "not exactly one line inserted");
  }
  return 0;
}
