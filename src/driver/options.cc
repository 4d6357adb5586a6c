/*
 * Reads the option words at the front of the command line into Options, up to the list file.
 * ParseOptions walks the words from the first after the program name. It returns at once for help
 * or --version, and stops at "--" or at the first word that is not an option. Each option is
 * looked up by long name or letter in the kOptions table and passed to Apply, which sets the
 * members the table entry points to and then runs that option's own value checks. IsOptionWord and
 * OptionAfterListFile use the same table to catch options written after the list file.
 */
#include "driver/options.h"

#include <cmath>
#include <cstdlib>

#include "session/edit_session.h"

namespace fbrenew {
namespace {

// A number of seconds to wait: a decimal number from 0 up.
bool ReadSeconds(const std::string& text, double* seconds) {
  // A sign is refused before strtod sees it, so "-0" and "+5" fail even though strtod would accept
  // them. The empty text fails here too.
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  // All of the text must be used, so "5s" stops at 's' and fails. Infinities, NaN and values above
  // 1e7 fail too. "1.5" gives 1.5 seconds.
  if (end != text.c_str() + text.size() || !std::isfinite(value) ||
      value < 0 || value > 1e7) {
    return false;
  }
  *seconds = value;
  return true;
}

// One name per option, for Apply's switch and for the ShapesUpkeep and ShapesAddNew tests.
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

// Where an option's setting goes: a flag of the run or of its upkeep, a
// text with the flag that says it was given; or, for the options whose
// value is read (kNone), Apply's own steps.
struct KnownOption {
  Id id;
  // Only the options with a letter can be written as "-x" or grouped as "-nq".
  char short_name;  // 0: none
  const char* long_name;
  // True makes ParseOptions take a value, either from "=", from the rest of a short word or from
  // the next word.
  bool takes_value;
  // Set to true whenever the option appears, before any check of its value. Null means the option
  // has no flag.
  bool Options::*flag = nullptr;
  bool UpkeepOptions::*upkeep_flag = nullptr;
  // Receives the value as typed. A later use of the same option replaces it.
  std::string Options::*text = nullptr;  // set with `flag`
};

using O = Options;
using U = UpkeepOptions;

// Looked up by linear search; the first match wins. Entries with a value but no member (wait,
// place, default-description, sort-by, ignore) take effect only through Apply's switch. --reverse
// sets both sort_by_given and the upkeep's reverse flag.
const KnownOption kOptions[] = {
    {Id::kWait, 0, "wait", true},
    {Id::kCommands, 'f', "commands", true, &O::has_commands_file, nullptr,
     &O::commands_file},
    {Id::kDryRun, 'n', "dry-run", false, &O::dry_run},
    {Id::kBackup, 'b', "backup", false, &O::backup},
    {Id::kQuiet, 'q', "quiet", false, &O::quiet},
    {Id::kDescriptionFile, 'd', "description-file", true,
     &O::has_description_file, nullptr, &O::description_file},
    {Id::kDiz, 0, "diz", true, &O::has_diz, nullptr, &O::diz_archive},
    {Id::kIndented, 'i', "indented", false, &O::indented},
    {Id::kKeepDescription, 'k', "keep-description", false,
     &O::keep_description},
    {Id::kCharset, 'C', "charset", true, &O::has_charset, nullptr,
     &O::charset},
    {Id::kExact, 'x', "exact", false, &O::exact},
    {Id::kVerbose, 'v', "verbose", false, &O::verbose},
    {Id::kCheck, 0, "check", false, nullptr, &U::check},
    {Id::kPrune, 0, "prune", false, nullptr, &U::prune},
    {Id::kFixCase, 0, "fix-case", false, nullptr, &U::fix_case},
    {Id::kAddNew, 0, "add-new", false, nullptr, &U::add_new},
    {Id::kPlace, 0, "place", true},
    {Id::kDefaultDescription, 0, "default-description", true},
    {Id::kAddDirs, 0, "add-dirs", false, nullptr, &U::add_dirs},
    {Id::kSort, 0, "sort", false, nullptr, &U::sort},
    {Id::kSortBy, 0, "sort-by", true},
    {Id::kReverse, 0, "reverse", false, &O::sort_by_given, &U::reverse},
    {Id::kDupes, 0, "dupes", false, nullptr, &U::dupes},
    {Id::kByContent, 0, "by-content", false, nullptr, &U::by_content},
    {Id::kAreas, 0, "areas", true, &O::has_areas, nullptr, &O::areas_file},
    {Id::kDir, 0, "dir", true, &O::has_dir, nullptr, &O::dir},
    {Id::kIgnore, 0, "ignore", true},
    {Id::kJson, 0, "json", false, nullptr, &U::json},
    {Id::kDizCharset, 0, "diz-charset", true, &O::has_diz_charset, nullptr,
     &O::diz_charset},
};

// The options that shape whole-list upkeep but ask for none of it, and
// those that shape --add-new (--diz-charset also shapes an edit's --diz).
bool ShapesUpkeep(Id id) {
  // Used only to record the first such option in upkeep_option.
  return id == Id::kPlace || id == Id::kDefaultDescription ||
         id == Id::kAddDirs || id == Id::kSortBy || id == Id::kReverse ||
         id == Id::kByContent || id == Id::kAreas || id == Id::kDir ||
         id == Id::kIgnore || id == Id::kJson;
}
bool ShapesAddNew(Id id) {
  // --diz-charset counts here, so it is recorded in add_new_option even when it serves an edit's
  // --diz.
  return id == Id::kPlace || id == Id::kDefaultDescription ||
         id == Id::kAddDirs || id == Id::kDizCharset;
}

// Matches the exact lower-case word: "Name" fails. On failure *key is left as it was.
bool ReadSortKey(const std::string& value, SortKey* key) {
  const struct {
    const char* word;
    SortKey key;
  } kKeys[] = {{"name", SortKey::kName},
               {"ext", SortKey::kExtension},
               {"date", SortKey::kDate},
               {"size", SortKey::kSize}};
  for (const auto& known : kKeys) {
    if (value == known.word) {
      *key = known.key;
      return true;
    }
  }
  return false;
}

// Stores one option; false with `error` set when its value is no good.
bool Apply(const KnownOption& known, const std::string& value, Options* options,
           std::string* error) {
  // Always the long form, even for an option given by letter, so messages name options one way.
  const std::string name = std::string("--") + known.long_name;
  // Only the first option is recorded: with "--json --dir x", upkeep_option stays "--json".
  if (ShapesUpkeep(known.id) && options->upkeep_option.empty()) {
    options->upkeep_option = name;
  }
  if (ShapesAddNew(known.id) && options->add_new_option.empty()) {
    options->add_new_option = name;
  }
  // The flags and texts are stored before the switch. Options such as -C get no check of their
  // value here.
  if (known.flag != nullptr) options->*known.flag = true;
  if (known.upkeep_flag != nullptr) options->upkeep.*known.upkeep_flag = true;
  if (known.text != nullptr) options->*known.text = value;
  switch (known.id) {
    case Id::kWait:
      if (!ReadSeconds(value, &options->wait_seconds)) {
        *error = "--wait needs a number of seconds, not '" + value + "'";
        return false;
      }
      // The value is already stored in wait_seconds; there is no flag. A later --wait replaces it.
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
    case Id::kSortBy:
      if (!ReadSortKey(value, &options->upkeep.sort_by)) {
        *error = "--sort-by needs name, ext, date or size, not '" + value + "'";
        return false;
      }
      // Set only once the key is known to be good, so a refused --sort-by leaves sort_by_given as
      // it was.
      options->sort_by_given = true;
      return true;
    case Id::kIgnore:
      // Repeatable: each --ignore adds a pattern, and none replaces another.
      options->upkeep.ignore.push_back(value);
      return true;
    default:
      // The flags and texts stored above were all this option needed.
      return true;
  }
}

// The option called `name` after "--", or the one whose letter is `letter`;
// null when there is none.
const KnownOption* FindLong(const std::string& name) {
  for (const KnownOption& known : kOptions) {
    // Exact names only, with no shortened forms: "--dry" is unknown.
    if (name == known.long_name) return &known;
  }
  return nullptr;
}
const KnownOption* FindShort(char letter) {
  for (const KnownOption& known : kOptions) {
    // The zero test keeps a NUL letter from matching an option that has no letter.
    if (known.short_name != 0 && letter == known.short_name) return &known;
  }
  return nullptr;
}

std::string Named(const KnownOption& known) {
  // "-f" for the commands option, "--wait" for an option with no letter.
  return known.short_name != 0 ? std::string("-") + known.short_name
                              : std::string("--") + known.long_name;
}

}  // namespace

OptionsOutcome ParseOptions(const CommandLine& words, Options* options,
                            int* next, std::string* error) {
  // Set first, so the default holds unless --wait appears later in the words.
  options->wait_seconds = kDefaultWaitSeconds;
  int count = words.WordCount();
  // Word 0 is the program name.
  int n = 1;
  for (; n <= count; ++n) {
    const std::string& word = words.Word(n);
    if (word == "--") {
      options->ended = true;
      // n then points at the first word after "--", which is taken as the list file even if it
      // starts with '-'.
      ++n;
      break;
    }
    // "/?" counts only as the first word, where no list file can come before it.
    if (word == "--help" || word == "-h" || (n == 1 && word == "/?")) {
      return OptionsOutcome::kHelp;
    }
    if (word == "--version") return OptionsOutcome::kVersion;
    // A lone "-" or a word not starting with '-' ends the options; that word is the list file.
    if (word.size() < 2 || word[0] != '-') break;
    if (word[1] == '-') {
      std::string name = word.substr(2);
      std::string value;
      bool has_value = false;
      std::string::size_type equals = name.find('=');
      // Split at the first '=': "--wait=5" gives name "wait" and value "5".
      if (equals != std::string::npos) {
        value = name.substr(equals + 1);
        name.resize(equals);
        has_value = true;
      }
      const KnownOption* known = FindLong(name);
      // "--dry-run=x" fails here because dry-run takes no value.
      if (known == nullptr || (has_value && !known->takes_value)) {
        *error = "unknown option '" + word + "'";
        return OptionsOutcome::kUsageError;
      }
      if (known->takes_value && !has_value) {
        if (n == count) {
          *error = word + " needs a value";
          return OptionsOutcome::kUsageError;
        }
        // The next word is taken even if it starts with '-'. "--wait -1" gets the value "-1",
        // which ReadSeconds then refuses.
        value = words.Word(++n);
      }
      if (!Apply(*known, value, options, error)) {
        return OptionsOutcome::kUsageError;
      }
      continue;
    }
    // Short options, perhaps several in one word.
    for (std::string::size_type at = 1; at < word.size(); ++at) {
      // Each letter is looked up in turn: "-nq" applies -n, then -q.
      const KnownOption* known = FindShort(word[at]);
      if (known == nullptr) {
        *error = "unknown option '" + word + "'";
        return OptionsOutcome::kUsageError;
      }
      std::string value;
      if (known->takes_value) {
        if (at + 1 < word.size()) {
          // "-fcmds.txt": the rest of the word is the value, so "-fn" gives the value "n", not a
          // second option.
          value = word.substr(at + 1);
        } else if (n < count) {
          // "-nf cmds.txt": -f is the last letter, so its value is the next word.
          value = words.Word(++n);
        } else {
          *error = Named(*known) + " needs a value";
          return OptionsOutcome::kUsageError;
        }
        // This ends the letter loop, because the value has used up the rest of the word.
        at = word.size();
      }
      if (!Apply(*known, value, options, error)) {
        return OptionsOutcome::kUsageError;
      }
    }
  }
  *next = n;
  // n is the index of the first word that is not an option, or count + 1 when every word was one.
  return OptionsOutcome::kRun;
}

// Uses the same table as ParseOptions. A lone "--" fails both tests below: it is too short for the
// long test, and '-' is no letter. "/?" is not counted.
bool IsOptionWord(const std::string& word) {
  if (word == "--help" || word == "--version" || word == "-h") return true;
  if (word.size() > 2 && word[0] == '-' && word[1] == '-') {
    // Without '=', find gives npos; npos - 2 is huge, so substr takes the rest of the word.
    // "--wait=5" gives "wait".
    std::string name = word.substr(2, word.find('=') - 2);
    return FindLong(name) != nullptr;
  }
  if (word.size() < 2 || word[0] != '-') return false;
  // Every letter up to the first option that takes a value must be known: "-nq" is true, "-nz"
  // false, "-fxyz" true.
  for (std::string::size_type at = 1; at < word.size(); ++at) {
    const KnownOption* known = FindShort(word[at]);
    if (known == nullptr) return false;
    // "-fcmds.txt": the rest of the word is the option's value.
    if (known->takes_value) return true;
  }
  return true;
}

std::string OptionAfterListFile(const std::vector<std::string>& words) {
  // Only the first two words are tested, so a later word such as "-x" is kept as ordinary text.
  for (std::size_t i = 0; i < words.size() && i < 2; ++i) {
    if (IsOptionWord(words[i])) {
      return "'" + words[i] +
             "' is an option: options go before the list file";
    }
  }
  // The empty string means no option was found; ReadCommandsFile tests for it.
  return "";
}

}  // namespace fbrenew
