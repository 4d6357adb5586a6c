#include "driver/options.h"

#include <cmath>
#include <cstdlib>

#include "session/edit_session.h"

namespace fbrenew {
namespace {

// A number of seconds to wait: a decimal number from 0 up.
bool ReadSeconds(const std::string& text, double* seconds) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value) ||
      value < 0 || value > 1e7) {
    return false;
  }
  *seconds = value;
  return true;
}

enum class Id {
  kWait,
  kCommands,
  kDryRun,
  kBackup,
  kQuiet,
  kDescriptionFile,
  kDiz,
  kIndented,
  kKeepDescription,
  kCharset,
  kExact,
  kVerbose,
  kCheck,
  kPrune,
  kFixCase,
  kAddNew,
  kPlace,
  kDefaultDescription,
  kAddDirs,
  kSort,
  kSortBy,
  kReverse,
  kDupes,
  kByContent,
  kAreas,
  kDir,
  kIgnore,
  kJson,
  kDizCharset,
};

struct KnownOption {
  Id id;
  char short_name;  // 0: none
  const char* long_name;
  bool takes_value;
};

const KnownOption kOptions[] = {
    {Id::kWait, 0, "wait", true},
    {Id::kCommands, 'f', "commands", true},
    {Id::kDryRun, 'n', "dry-run", false},
    {Id::kBackup, 'b', "backup", false},
    {Id::kQuiet, 'q', "quiet", false},
    {Id::kDescriptionFile, 'd', "description-file", true},
    {Id::kDiz, 0, "diz", true},
    {Id::kIndented, 'i', "indented", false},
    {Id::kKeepDescription, 'k', "keep-description", false},
    {Id::kCharset, 'C', "charset", true},
    {Id::kExact, 'x', "exact", false},
    {Id::kVerbose, 'v', "verbose", false},
    {Id::kCheck, 0, "check", false},
    {Id::kPrune, 0, "prune", false},
    {Id::kFixCase, 0, "fix-case", false},
    {Id::kAddNew, 0, "add-new", false},
    {Id::kPlace, 0, "place", true},
    {Id::kDefaultDescription, 0, "default-description", true},
    {Id::kAddDirs, 0, "add-dirs", false},
    {Id::kSort, 0, "sort", false},
    {Id::kSortBy, 0, "sort-by", true},
    {Id::kReverse, 0, "reverse", false},
    {Id::kDupes, 0, "dupes", false},
    {Id::kByContent, 0, "by-content", false},
    {Id::kAreas, 0, "areas", true},
    {Id::kDir, 0, "dir", true},
    {Id::kIgnore, 0, "ignore", true},
    {Id::kJson, 0, "json", false},
    {Id::kDizCharset, 0, "diz-charset", true},
};

// The options that shape whole-list upkeep but ask for none of it, and
// those among them that shape --add-new.
bool ShapesUpkeep(Id id) {
  return id == Id::kPlace || id == Id::kDefaultDescription ||
         id == Id::kAddDirs || id == Id::kSortBy || id == Id::kReverse ||
         id == Id::kByContent || id == Id::kAreas || id == Id::kDir ||
         id == Id::kIgnore || id == Id::kJson;
}
bool ShapesAddNew(Id id) {
  return id == Id::kPlace || id == Id::kDefaultDescription ||
         id == Id::kAddDirs;
}

// Stores one option; false with `error` set when its value is no good.
bool Apply(const KnownOption& known, const std::string& value, Options* options,
           std::string* error) {
  const std::string name = std::string("--") + known.long_name;
  if (ShapesUpkeep(known.id) && options->upkeep_option.empty()) {
    options->upkeep_option = name;
  }
  if (ShapesAddNew(known.id) && options->add_new_option.empty()) {
    options->add_new_option = name;
  }
  switch (known.id) {
    case Id::kWait:
      if (!ReadSeconds(value, &options->wait_seconds)) {
        *error = "--wait needs a number of seconds, not '" + value + "'";
        return false;
      }
      return true;
    case Id::kCommands:
      options->has_commands_file = true;
      options->commands_file = value;
      return true;
    case Id::kDryRun:
      options->dry_run = true;
      return true;
    case Id::kBackup:
      options->backup = true;
      return true;
    case Id::kQuiet:
      options->quiet = true;
      return true;
    case Id::kDescriptionFile:
      options->has_description_file = true;
      options->description_file = value;
      return true;
    case Id::kDiz:
      options->has_diz = true;
      options->diz_archive = value;
      return true;
    case Id::kIndented:
      options->indented = true;
      return true;
    case Id::kKeepDescription:
      options->keep_description = true;
      return true;
    case Id::kCharset:
      options->has_charset = true;
      options->charset = value;
      return true;
    case Id::kExact:
      options->exact = true;
      return true;
    case Id::kVerbose:
      options->verbose = true;
      return true;
    case Id::kCheck:
      options->upkeep.check = true;
      return true;
    case Id::kPrune:
      options->upkeep.prune = true;
      return true;
    case Id::kFixCase:
      options->upkeep.fix_case = true;
      return true;
    case Id::kAddNew:
      options->upkeep.add_new = true;
      return true;
    case Id::kPlace:
      if (!IsPlaceWord(value)) {
        *error = "--place needs where an add puts an entry (/, /3, /S, /S3, "
                 "/-1), not '" + value + "'";
        return false;
      }
      options->upkeep.place = value;
      return true;
    case Id::kDefaultDescription:
      options->upkeep.default_description = value;
      return true;
    case Id::kAddDirs:
      options->upkeep.add_dirs = true;
      return true;
    case Id::kSort:
      options->upkeep.sort = true;
      return true;
    case Id::kSortBy:
      if (value == "name") {
        options->upkeep.sort_by = SortKey::kName;
      } else if (value == "ext") {
        options->upkeep.sort_by = SortKey::kExtension;
      } else if (value == "date") {
        options->upkeep.sort_by = SortKey::kDate;
      } else if (value == "size") {
        options->upkeep.sort_by = SortKey::kSize;
      } else {
        *error = "--sort-by needs name, ext, date or size, not '" + value + "'";
        return false;
      }
      options->sort_by_given = true;
      return true;
    case Id::kReverse:
      options->upkeep.reverse = true;
      options->sort_by_given = true;
      return true;
    case Id::kDupes:
      options->upkeep.dupes = true;
      return true;
    case Id::kByContent:
      options->upkeep.by_content = true;
      return true;
    case Id::kAreas:
      options->has_areas = true;
      options->areas_file = value;
      return true;
    case Id::kDir:
      options->has_dir = true;
      options->dir = value;
      return true;
    case Id::kIgnore:
      options->upkeep.ignore.push_back(value);
      return true;
    case Id::kJson:
      options->upkeep.json = true;
      return true;
    case Id::kDizCharset:
      options->has_diz_charset = true;
      options->diz_charset = value;
      return true;
  }
  return false;
}

// The option called `name` after "--", or the one whose letter is `letter`;
// null when there is none.
const KnownOption* FindLong(const std::string& name) {
  for (const KnownOption& known : kOptions) {
    if (name == known.long_name) return &known;
  }
  return nullptr;
}
const KnownOption* FindShort(char letter) {
  for (const KnownOption& known : kOptions) {
    if (known.short_name != 0 && letter == known.short_name) return &known;
  }
  return nullptr;
}

std::string Named(const KnownOption& known) {
  return known.short_name != 0 ? std::string("-") + known.short_name
                              : std::string("--") + known.long_name;
}

}  // namespace

OptionsOutcome ParseOptions(const CommandLine& words, Options* options,
                            int* next, std::string* error) {
  options->wait_seconds = kDefaultWaitSeconds;
  int count = words.WordCount();
  int n = 1;
  for (; n <= count; ++n) {
    const std::string& word = words.Word(n);
    if (word == "--") {
      options->ended = true;
      ++n;
      break;
    }
    if (word == "--help" || word == "-h" || (n == 1 && word == "/?")) {
      return OptionsOutcome::kHelp;
    }
    if (word == "--version") return OptionsOutcome::kVersion;
    if (word.size() < 2 || word[0] != '-') break;
    if (word[1] == '-') {
      std::string name = word.substr(2);
      std::string value;
      bool has_value = false;
      std::string::size_type equals = name.find('=');
      if (equals != std::string::npos) {
        value = name.substr(equals + 1);
        name.resize(equals);
        has_value = true;
      }
      const KnownOption* known = FindLong(name);
      if (known == nullptr || (has_value && !known->takes_value)) {
        *error = "unknown option '" + word + "'";
        return OptionsOutcome::kUsageError;
      }
      if (known->takes_value && !has_value) {
        if (n == count) {
          *error = word + " needs a value";
          return OptionsOutcome::kUsageError;
        }
        value = words.Word(++n);
      }
      if (!Apply(*known, value, options, error)) {
        return OptionsOutcome::kUsageError;
      }
      continue;
    }
    // Short options, perhaps several in one word.
    for (std::string::size_type at = 1; at < word.size(); ++at) {
      const KnownOption* known = FindShort(word[at]);
      if (known == nullptr) {
        *error = "unknown option '" + word + "'";
        return OptionsOutcome::kUsageError;
      }
      std::string value;
      if (known->takes_value) {
        if (at + 1 < word.size()) {
          value = word.substr(at + 1);
        } else if (n < count) {
          value = words.Word(++n);
        } else {
          *error = Named(*known) + " needs a value";
          return OptionsOutcome::kUsageError;
        }
        at = word.size();
      }
      if (!Apply(*known, value, options, error)) {
        return OptionsOutcome::kUsageError;
      }
    }
  }
  *next = n;
  return OptionsOutcome::kRun;
}

bool IsOptionWord(const std::string& word) {
  if (word == "--help" || word == "--version" || word == "-h") return true;
  if (word.size() > 2 && word[0] == '-' && word[1] == '-') {
    std::string name = word.substr(2, word.find('=') - 2);
    return FindLong(name) != nullptr;
  }
  if (word.size() < 2 || word[0] != '-') return false;
  for (std::string::size_type at = 1; at < word.size(); ++at) {
    const KnownOption* known = FindShort(word[at]);
    if (known == nullptr) return false;
    // "-fcmds.txt": the rest of the word is the option's value.
    if (known->takes_value) return true;
  }
  return true;
}

std::string OptionAfterListFile(const std::vector<std::string>& words) {
  for (std::size_t i = 0; i < words.size() && i < 2; ++i) {
    if (IsOptionWord(words[i])) {
      return "'" + words[i] +
             "' is an option: options go before the list file";
    }
  }
  return "";
}

}  // namespace fbrenew
