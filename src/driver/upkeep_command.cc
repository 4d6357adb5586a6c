#include "driver/upkeep_command.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "charset/charset.h"
#include "description/archive_description.h"
#include "description/description_reader.h"
#include "driver/commands_file.h"
#include "driver/console.h"
#include "driver/driver.h"
#include "driver/edit_input.h"
#include "driver/help_screen.h"

namespace fbrenew {
namespace {

// An areas file is the sysop's own, but it is read only as far as a list
// of areas can go.
constexpr std::size_t kMaxAreasFileBytes = 4 << 20;

// The FILE_ID.DIZ of archives in download areas, read by one reader for
// the whole run, each within its budget, cleaned and brought into the list's
// character set as --diz does. A file that is no archive, or one without a
// description, simply has none.
class ArchiveDescriptions : public DescriptionSource {
 public:
  // `to_list` converts from the DIZ's character set `diz_charset` into the
  // list's, `list_charset` (null: none needed).
  ArchiveDescriptions(const std::string& diz_charset,
                      const std::string& list_charset,
                      std::unique_ptr<CharsetConverter> to_list)
      : reader_(DescriptionReader::Open()),
        diz_charset_(diz_charset),
        list_charset_(list_charset),
        to_list_(std::move(to_list)) {}

  bool Describe(const std::string& path, DescriptionText* text,
                std::string* warning) override {
    ArchiveDescription found = reader_->Read(path);
    switch (found.status) {
      case ArchiveDescriptionStatus::kFound: {
        int replaced = 0;
        *text = CleanDiz(found.text, diz_charset_, to_list_.get(), &replaced);
        if (replaced > 0) *warning = ReplacedCharacters(replaced, list_charset_);
        return true;
      }
      case ArchiveDescriptionStatus::kUnreadable:
        *warning = found.member + " is " + found.reason + ": no description";
        return false;
      case ArchiveDescriptionStatus::kOverBudget:
        *warning = "description not read (" + found.reason + ")";
        return false;
      case ArchiveDescriptionStatus::kDamaged:
        *warning = "damaged archive: " + found.reason + ": no description";
        return false;
      case ArchiveDescriptionStatus::kCannotOpen:
      case ArchiveDescriptionStatus::kNoReader:
        *warning = found.reason;
        return false;
      case ArchiveDescriptionStatus::kNoDescription:
      case ArchiveDescriptionStatus::kNotAnArchive:
        return false;
    }
    return false;
  }

 private:
  std::unique_ptr<DescriptionReader> reader_;
  std::string diz_charset_;
  std::string list_charset_;
  std::unique_ptr<CharsetConverter> to_list_;
};

}  // namespace

bool ParseAreasFile(const std::string& name, const std::string& bytes,
                    std::vector<Area>* areas, std::string* error) {
  // A '#' comment is skipped whatever it holds, as a ';' one is: an odd
  // double quote or a third word in it is no error.
  for (const CommandsFileLine& line : SplitCommandsFile(bytes, ";#")) {
    const std::string where = name + ":" + std::to_string(line.line_number);
    if (!line.error.empty()) {
      *error = where + ": " + line.error;
      return false;
    }
    if (line.words.empty()) continue;
    if (line.words.size() > 2 || line.words[0].empty()) {
      *error = where + ": a line holds a list and, at most, its directory";
      return false;
    }
    areas->push_back({line.words[0], line.words.size() > 1 ? line.words[1] : ""});
  }
  return true;
}

namespace {

// What is wrong with the options of an upkeep run, as a usage error: an
// edit's option, or one that goes with an upkeep option not asked for.
// "" when nothing is.
std::string MisplacedOption(const Options& options) {
  const char* edit_option = options.has_commands_file       ? "-f"
                            : options.has_description_file ? "-d"
                            : options.has_diz              ? "--diz"
                            : options.keep_description     ? "-k"
                            : options.exact                ? "-x"
                                                           : nullptr;
  if (edit_option != nullptr) {
    return std::string(edit_option) +
           " is for an edit, not for whole-list upkeep";
  }
  const UpkeepOptions& asked = options.upkeep;
  if (options.sort_by_given && !asked.sort) {
    return "--sort-by and --reverse go with --sort";
  }
  if (asked.by_content && !asked.dupes) {
    return "--by-content goes with --dupes";
  }
  if (!options.add_new_option.empty() && !asked.add_new) {
    return options.add_new_option + " goes with --add-new";
  }
  if (asked.json && !asked.check && !asked.dupes) {
    return "--json goes with --check or --dupes";
  }
  // Standard output holds the JSON document alone.
  const bool changes =
      asked.prune || asked.fix_case || asked.add_new || asked.sort;
  if (asked.json && options.verbose) {
    return "--json writes one JSON document: not with -v's lines";
  }
  if (asked.json && options.dry_run && changes) {
    return "--json writes one JSON document: not with -n's diff";
  }
  return "";
}

// The lists of the run, from word `first` on and from the areas file, in
// `areas`. 0, or the status to end with (the reason said).
int GatherAreas(const CommandLine& words, int first, const Options& options,
                FileSystem& file_system, TextIn& in, Reporter& reporter,
                std::vector<Area>* areas) {
  for (int n = first; n <= words.WordCount(); ++n) {
    const std::string& list = words.Word(n);
    if (!options.ended && IsOptionWord(list)) {
      return UsageError(reporter, "'" + list +
                                      "' is an option: options go before the "
                                      "lists");
    }
    if (IsSwitchWord(list)) {
      return UsageError(reporter, "'" + list +
                                      "' is no list file: options begin with -");
    }
    areas->push_back({list, ""});
  }
  if (options.has_areas) {
    const std::string shown =
        options.areas_file == "-" ? "standard input" : options.areas_file;
    std::string bytes;
    bool more = false;
    if (!ReadAtMost(options.areas_file, kMaxAreasFileBytes, file_system, in,
                    reporter, &bytes, &more)) {
      return kExitFailed;
    }
    if (more) {
      reporter.Error(shown, "larger than an areas file can be (" +
                                std::to_string(kMaxAreasFileBytes) + " bytes)");
      return kExitFailed;
    }
    std::string error;
    if (!ParseAreasFile(shown, bytes, areas, &error)) {
      reporter.Error("usage", error);
      return kExitFailed;
    }
  }
  if (areas->empty()) return UsageError(reporter, "no list file is named");
  if (options.has_dir) {
    if (areas->size() != 1) {
      return UsageError(reporter, "--dir names the directory of one list only");
    }
    (*areas)[0].directory = options.dir;
  }
  return 0;
}

}  // namespace

int RunUpkeepCommand(const CommandLine& words, int first, const Options& options,
                     FileSystem& file_system, TextIn& in, Reporter& reporter) {
  const std::string misplaced = MisplacedOption(options);
  if (!misplaced.empty()) return UsageError(reporter, misplaced);
  std::vector<Area> areas;
  if (int status = GatherAreas(words, first, options, file_system, in,
                               reporter, &areas)) {
    return status;
  }
  UpkeepOptions upkeep = options.upkeep;
  upkeep.dry_run = options.dry_run;
  upkeep.backup = options.backup;
  upkeep.indented = options.indented;
  upkeep.wait_seconds = options.wait_seconds;
  upkeep.charset = options.has_charset ? options.charset : DefaultListCharset();
  upkeep.progress = StandardErrorIsTerminal() && !reporter.quiet();
  std::string error;
  if (!upkeep.charset.empty()) {
    std::unique_ptr<CharsetConverter> typed =
        CharsetConverter::Open("utf-8", upkeep.charset, &error);
    if (typed == nullptr) return UsageError(reporter, error);
    // The default description is typed, as an edit's words are.
    int replaced = 0;
    upkeep.default_description =
        typed->Convert(upkeep.default_description, &replaced);
    WarnReplaced(reporter, "--default-description", replaced, upkeep.charset);
  }
  const std::string diz_charset = DizCharset(options);
  if (options.has_diz_charset &&
      CharsetConverter::Open(diz_charset, "utf-8", &error) == nullptr) {
    return UsageError(reporter, error);
  }
  std::unique_ptr<CharsetConverter> to_list;
  if (!upkeep.charset.empty() && !SameCharset(diz_charset, upkeep.charset)) {
    to_list = CharsetConverter::Open(diz_charset, upkeep.charset, &error);
    if (to_list == nullptr) return UsageError(reporter, error);
  }
  // Nothing but the document on standard output: the console text that an
  // edit writes there goes too.
  if (upkeep.json) reporter.set_quiet(true);
  ArchiveDescriptions descriptions(diz_charset, upkeep.charset,
                                   std::move(to_list));
  return RunUpkeep(areas, upkeep, file_system, reporter, &descriptions);
}

}  // namespace fbrenew
