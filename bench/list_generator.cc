/*
 * Builds a deterministic files.bbs-style list. A fixed-seed generator drives an endless stream of
 * areas, each a separator line, entries with random continuation lines and a blank line.
 * GenerateList cuts that stream to length, follows it with a fixed nodelist area ending in the
 * target line, and ends every line with CR LF. Because the seed and the order of draws are fixed,
 * a given size always yields the same bytes, and any extra draw shifts every later line.
 */
#include "list_generator.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace fbrenew {
namespace bench {
namespace {

// A small fixed-seed generator, so that every run sees the same list.
class Random {
 public:
  std::uint32_t Next() {
    // One linear congruential step on the 64-bit state; the returned value is the new state's
    // upper 31 bits.
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  // A number in low..high.
  int Between(int low, int high) {
    // Takes the draw modulo the range's width, so Between(0, 99) is Next() % 100, a number in
    // 0..99; high must not be below low.
    return low + static_cast<int>(Next() % static_cast<std::uint32_t>(high - low + 1));
  }

 private:
  std::uint64_t state_ = 0x5EEDF11E5BB5ULL;
};

struct Area {
  const char* title;
  const char* stem;
};

// AreaStream uses these in turn, so the thirteenth area starts again with the first.
const Area kAreas[] = {
    {"Mail and BBS software", "BBS"},  {"Utilities", "UTIL"},
    {"Archivers", "ARC"},              {"Games", "GAME"},
    {"Editors and word processors", "EDIT"},
    {"Programming", "PROG"},           {"Graphics", "GFX"},
    {"Sound and music", "SND"},        {"Communications", "COMM"},
    {"Anti-virus", "AV"},              {"Text files and magazines", "TXT"},
    {"OS/2", "OS2"},
};

// ".ZIP" appears three times, so about three entries in seven get it.
const char* const kExtensions[] = {".ZIP", ".ZIP", ".ZIP", ".ARJ", ".LZH",
                                   ".EXE", ".RAR"};

const char* const kWords[] = {
    "shareware", "freeware",  "version",   "release",  "update",   "full",
    "package",   "for",       "DOS",       "OS/2",     "Windows",  "with",
    "source",    "code",      "docs",      "and",      "the",      "new",
    "fast",      "small",     "mailer",    "tosser",   "reader",   "door",
    "game",      "utility",   "archiver",  "editor",   "viewer",   "player",
    "converter", "manager",   "support",   "FidoNet",  "nodelist", "compiler",
    "library",   "drivers",   "fixes",     "bugs",     "registered",
    "English",   "German",    "Russian",   "menus",    "colour",   "ANSI",
    "ASCII",     "screens",   "multi-line", "network", "modem",    "fax",
    "terminal",  "script",    "language",  "tools",    "setup",    "config",
    "install",   "beta",      "final",     "patch",    "of",       "a",
};

std::string Words(Random& random, int length) {
  std::string text;
  // Words are added until the text reaches `length`, so it can run past it by up to one word and
  // its blank.
  while (static_cast<int>(text.size()) < length) {
    if (!text.empty()) text += ' ';
    text += kWords[random.Next() % (sizeof kWords / sizeof kWords[0])];
  }
  return text;
}

std::string EntryLine(Random& random, const Area& area, int serial) {
  char name[16];
  // The serial is zero-padded to fill eight characters after the stem: stem "BBS" and serial 42
  // give "BBS00042", then the extension. Serials wrap at 10,000.
  std::snprintf(name, sizeof name, "%s%0*d%s", area.stem,
                static_cast<int>(8 - std::string(area.stem).size()),
                serial % 10000,
                kExtensions[random.Next() % (sizeof kExtensions /
                                             sizeof kExtensions[0])]);
  std::string line = name;
  // Padding to 12 columns plus a blank starts every description in the same column, whatever the
  // name's length.
  line.resize(12, ' ');
  line += ' ';
  line += Words(random, random.Between(28, 66));
  line += " [" + std::to_string(random.Between(0, 999)) + "]";
  return line;
}

// Continuation lines come in the three shapes lists use: '|' in the first
// column, '|' under the description, or the description column indented.
std::string ContinuationLine(Random& random, int style) {
  std::string text = Words(random, random.Between(24, 52));
  switch (style) {
    case 0:
      return "|             " + text;
    case 1:
      return "             | " + text;
    default:
      return std::string(13, ' ') + text;
  }
}

// Lines of areas, endlessly: a separator line, entries, a blank line.
class AreaStream {
 public:
  std::string Next() {
    if (pending_.empty()) Refill();
    std::string line = pending_.back();
    pending_.pop_back();
    return line;
  }

 private:
  void Refill() {
    // Area and continuation style both come from the area count, so the style cycles 0, 1, 2 over
    // successive areas.
    const Area& area = kAreas[area_count_ % (sizeof kAreas / sizeof kAreas[0])];
    int style = area_count_ % 3;
    ++area_count_;
    std::vector<std::string> lines;
    lines.push_back(std::string("--- ") + area.title);
    int length = random_.Between(12, 48);
    // The length counts the separator too. The last entry's continuation lines can take the area
    // up to three lines past it.
    while (static_cast<int>(lines.size()) < length) {
      lines.push_back(EntryLine(random_, area, ++serial_));
      int roll = random_.Between(0, 99);
      // 45% of entries get no continuation line, 30% one, 15% two and 10% three.
      int continuations = roll < 45 ? 0 : roll < 75 ? 1 : roll < 90 ? 2 : 3;
      for (int i = 0; i < continuations; ++i) {
        lines.push_back(ContinuationLine(random_, style));
      }
    }
    lines.push_back(std::string());
    // Stored reversed so that Next, which pops from the back, hands the lines out in order.
    pending_.assign(lines.rbegin(), lines.rend());
  }

  Random random_;
  std::vector<std::string> pending_;
  int area_count_ = 0;
  int serial_ = 0;
};

// The last area: the nodelist area, kept in name order.
const char* const kTail[] = {
    "--- FidoNet nodelists and nodediffs",
    "NODEDIFF.363 FidoNet nodediff for day 363 [4]",
    "|             Apply with MakeNL or XlaxNode",
    "NODEDIFF.365 FidoNet nodediff for day 365 [3]",
    "|             Apply with MakeNL or XlaxNode",
    "NODELIST.363 FidoNet nodelist for day 363 [9]",
    kTargetLine,
};

}  // namespace

std::string GenerateList(int lines) {
  const int tail_lines = static_cast<int>(sizeof kTail / sizeof kTail[0]);
  std::vector<std::string> all;
  AreaStream areas;
  // The areas fill the list up to a blank line above the last area.
  int body = lines - 1 - tail_lines;
  // Exactly body - 1 area lines, so the last area is cut wherever the count ends, even between an
  // entry and its continuation lines. For 100 lines, body is 92: 91 area lines, a blank and 7 tail
  // lines make 99, and the empty line after the final CR LF makes 100.
  for (int i = 0; i + 1 < body; ++i) all.push_back(areas.Next());
  // For 8 lines, body is 0: there are no area lines and no blank, only the tail's 7 lines.
  if (body > 0) all.push_back(std::string());
  for (const char* line : kTail) all.push_back(line);
  std::string text;
  for (const std::string& line : all) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace bench
}  // namespace fbrenew
