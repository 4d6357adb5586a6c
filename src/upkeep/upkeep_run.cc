#include "upkeep/upkeep_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "charset/charset.h"
#include "description/description_text.h"
#include "listdiff/unified_diff.h"
#include "listedit/entry_line.h"
#include "session/edit_command.h"
#include "session/edit_session.h"
#include "upkeep/dupes.h"
#include "upkeep/survey_report.h"

namespace fbrenew {
namespace {

using Clock = std::chrono::steady_clock;

// Says on standard error how far a long run over many areas has come, once
// it has taken more than a second, on one line that each report rewrites.
class Progress {
 public:
  Progress(Reporter& reporter, bool shown, int areas)
      : reporter_(reporter), shown_(shown), areas_(areas),
        started_(Clock::now()) {}
  ~Progress() {
    if (written_) {
      reporter_.err() << "\r" << std::string(width_, ' ') << "\r";
      reporter_.err().Flush();
    }
  }
  void Area(int number) {
    area_ = number;
    Show();
  }
  void Archive() {
    ++archives_;
    Show();
  }

 private:
  void Show() {
    if (!shown_ || Clock::now() - started_ < std::chrono::seconds(1)) return;
    std::string line = "fbrenew: area " + std::to_string(area_) + " of " +
                       std::to_string(areas_) + ", " +
                       std::to_string(archives_) + " archives read";
    width_ = std::max(width_, line.size());
    reporter_.err() << "\r" << line;
    reporter_.err().Flush();
    written_ = true;
  }

  Reporter& reporter_;
  bool shown_;
  int areas_;
  int area_ = 0;
  int archives_ = 0;
  Clock::time_point started_;
  bool written_ = false;
  std::size_t width_ = 0;
};

class UpkeepRun {
 public:
  UpkeepRun(const UpkeepOptions& options, FileSystem& file_system,
            Reporter& reporter, DescriptionSource* descriptions)
      : options_(options),
        file_system_(file_system),
        reporter_(reporter),
        descriptions_(descriptions) {}

  int Run(const std::vector<Area>& areas) {
    std::string charset = options_.charset;
    std::string error;
    if (!charset.empty() && !SameCharset(charset, "utf-8")) {
      to_directory_ = CharsetConverter::Open(charset, "utf-8", &error);
      to_list_ = CharsetConverter::Open("utf-8", charset, &error);
    }
    Progress progress(reporter_, options_.progress, static_cast<int>(areas.size()));
    progress_ = &progress;
    // Each list's directory, and the lists each directory holds: a list is
    // no file of another list's area.
    std::vector<std::string> directories;
    std::map<std::string, std::vector<std::string>> lists_in;
    for (const Area& area : areas) {
      directories.push_back(area.directory.empty()
                                ? file_system_.DirectoryOf(area.list)
                                : area.directory);
      lists_in[directories.back()].push_back(
          file_system_.FileNameOf(area.list));
    }
    // A list named twice (on the command line and in the areas file) is
    // done once: a second time it would only list each of its names twice.
    std::set<std::pair<std::string, std::string>> done;
    for (std::size_t i = 0; i < areas.size(); ++i) {
      progress.Area(static_cast<int>(i) + 1);
      if (!done.insert({areas[i].list, directories[i]}).second) continue;
      DoArea(areas[i].list, directories[i], lists_in[directories[i]]);
    }
    progress_ = nullptr;
    if (options_.dupes) {
      DupesReport dupes = FindDupes(listed_, options_.by_content
                                                 ? &directories_
                                                 : nullptr,
                                    file_system_);
      if (!dupes.names.empty() || !dupes.contents.empty()) found_ = true;
      if (options_.json) {
        json_dupes_ = DupesJson(dupes);
      } else {
        reporter_.real_out() << DupesText(dupes);
      }
    }
    if (options_.json) {
      reporter_.real_out() << JsonDocument(json_lists_, json_dupes_,
                                           options_.dupes);
    }
    reporter_.real_out().Flush();
    if (failed_) return 2;
    return found_ || written_ ? 1 : 0;
  }

 private:
  bool Modifies() const {
    return options_.prune || options_.fix_case || options_.add_new ||
           options_.sort;
  }
  // The lines that go with an entry when it is removed: its continuation
  // lines, and with -i its indented ones.
  EntryLines Rule() const {
    return options_.indented ? EntryLines::kIndented : EntryLines::kBars;
  }


  // A file of `directory` as the run opens and names it: a file of the
  // current directory by its name alone ("GAME.ZIP", not "./GAME.ZIP"),
  // on every build.
  std::string PathIn(const std::string& directory,
                     const std::string& name) const {
    return directory == "." ? name : file_system_.Join(directory, name);
  }

  // The upkeep of one list, whose files are those of `directory` but for
  // the run's lists `lists` there.
  void DoArea(const std::string& list, const std::string& directory,
              const std::vector<std::string>& lists) {
    EditSession session(file_system_, reporter_);
    session.set_indented(options_.indented);
    session.set_utf8(SameCharset(options_.charset, "utf-8"));
    const bool preview = options_.dry_run || !Modifies();
    if (!session.Open(list, options_.wait_seconds, preview)) {
      failed_ = true;
      return;
    }
    // Only --add-new makes a list where there was none: for anything else
    // a missing list is a wrong name, not an empty area.
    if (session.Missing() && !options_.add_new) {
      reporter_.Error(list, "no such list (--add-new starts one)");
      failed_ = true;
      return;
    }
    SurveyOptions survey_options;
    survey_options.list_names = lists;
    survey_options.ignore = options_.ignore;
    survey_options.to_directory = to_directory_.get();
    Survey survey;
    if (!SurveyArea(session, directory, survey_options, &survey)) {
      failed_ = true;
      return;
    }
    if (options_.dupes) NoteForDupes(list, directory, survey);
    if (options_.check) ReportSurvey(list, directory, survey);
    if (!Modifies()) return;
    if (!Change(session, list, directory, survey_options, &survey)) {
      failed_ = true;
      return;
    }
    if (session.Changed()) Finish(session, list);
  }

  // Reads `directory` and surveys the session's list against it. False
  // when the directory cannot be read (said).
  bool SurveyArea(EditSession& session, const std::string& directory,
                  const SurveyOptions& survey_options, Survey* survey) {
    std::vector<DirectoryEntry> files;
    std::string reason;
    // Sizes and times only for what needs them: sorting by them, and
    // comparing contents.
    const bool details =
        (options_.sort && (options_.sort_by == SortKey::kDate ||
                           options_.sort_by == SortKey::kSize)) ||
        options_.by_content;
    if (file_system_.ReadDirectory(
            directory, details ? DirectoryRead::kDetails : DirectoryRead::kKinds,
            &files, &reason) != FileStatus::kOkay) {
      reporter_.Error(directory, reason);
      return false;
    }
    *survey = SurveyList(session.list(), std::move(files), survey_options);
    return true;
  }

  // Keeps the list's names, and the files to compare, for --dupes.
  void NoteForDupes(const std::string& list, const std::string& directory,
                    const Survey& survey) {
    for (const SurveyedLine& line : survey.lines) {
      if (line.file_entry) listed_.push_back({list, line.line + 1, line.name});
    }
    for (std::size_t i = 0; i < survey.files.size(); ++i) {
      if (!survey.counted[i] || survey.files[i].directory) continue;
      std::string path = PathIn(directory, survey.files[i].name);
      // A directory that two lists describe is compared once.
      if (!compared_.insert(path).second) continue;
      directories_.push_back(
          {std::move(path), survey.files[i].name, survey.files[i].size});
    }
  }

  // --check: the findings, as text now or as JSON at the end.
  void ReportSurvey(const std::string& list, const std::string& directory,
                    const Survey& survey) {
    if (!survey.Clean()) found_ = true;
    if (options_.json) {
      json_lists_.push_back(SurveyJson(list, directory, survey));
    } else {
      reporter_.real_out() << SurveyText(list, survey, reporter_.verbose());
    }
  }

  // The changes asked for, in their order, each on the list as the one
  // before left it. False when the list could not take a new entry.
  bool Change(EditSession& session, const std::string& list,
              const std::string& directory,
              const SurveyOptions& survey_options, Survey* survey) {
    if (options_.fix_case) {
      int fixed = FixCase(session.list(), *survey, to_list_.get());
      if (fixed > 0) {
        reporter_.Done(list, "wrote " + Plural(fixed, "name", "names") +
                                 " in their files' case");
      }
    }
    if (options_.prune) {
      // The indented lines left behind, said once for the list.
      int kept = 0;
      int below = 0;
      std::string below_name;
      for (const PrunedEntry& entry :
           PruneMissing(session.list(), *survey, Rule())) {
        reporter_.Done(list,
                       "removed " + entry.name + ": the file is not there");
        if (entry.indented_kept == 0) continue;
        kept += entry.indented_kept;
        ++below;
        below_name = entry.name;
      }
      if (kept > 0) {
        reporter_.Warning(
            list, Plural(kept, "indented line", "indented lines") + " below " +
                      (below == 1 ? below_name
                                  : Plural(below, "removed entry",
                                           "removed entries")) +
                      " kept in the list (-i takes them along)");
      }
    }
    if (options_.add_new) {
      // Surveyed again after the changes above, on the same names.
      *survey = SurveyList(session.list(), std::move(survey->files),
                           survey_options);
      if (!AddNew(session, list, directory, *survey)) return false;
    }
    if (options_.sort) {
      *survey = SurveyList(session.list(), std::move(survey->files),
                           survey_options);
      int groups = SortGroups(session.list(), *survey, options_.sort_by,
                              options_.reverse, options_.indented);
      if (groups > 0) {
        reporter_.Done(list, "sorted " + Plural(groups, "group", "groups"));
      }
    }
    return true;
  }

  // A changed list: its diff with -n, else saved.
  void Finish(EditSession& session, const std::string& list) {
    if (options_.dry_run) {
      if (!session.CheckSave()) {
        failed_ = true;
        return;
      }
      reporter_.real_out() << UnifiedDiff(session.original_bytes(),
                                          session.NewBytes(), list, list);
      written_ = true;
      return;
    }
    switch (session.Save(options_.backup)) {
      case SaveStatus::kWritten:
        written_ = true;
        break;
      case SaveStatus::kUnchanged:
        break;
      case SaveStatus::kFailed:
        failed_ = true;
        break;
    }
  }

  // Adds an entry for each file no entry names, in name order, where
  // --place puts a new entry. False when the list could not take one.
  bool AddNew(EditSession& session, const std::string& list,
              const std::string& directory, const Survey& survey) {
    // Every new entry goes where an add with the --place word puts it (the
    // word was checked with the options).
    EditCommand placed;
    std::string error;
    if (!ParseEditWords({options_.place, "x"}, &placed, &error)) {
      reporter_.Error(list, error);
      return false;
    }
    placed.announce = false;
    for (int index : survey.unlisted) {
      const DirectoryEntry& file = survey.files[static_cast<std::size_t>(index)];
      if (file.directory && !options_.add_dirs) continue;
      std::string name = file.name;
      // Such a name cannot stand on a line of the list.
      if (HoldsLineBreak(name)) {
        reporter_.Warning(list, "the name " + file.name +
                                    " holds a CR, LF or Ctrl-Z byte: not added");
        continue;
      }
      if (to_list_ != nullptr) {
        int replaced = 0;
        name = to_list_->Convert(name, &replaced);
        if (replaced > 0) {
          reporter_.Warning(list, "the name " + file.name +
                                      " cannot be written in " +
                                      options_.charset + ": not added");
          continue;
        }
      }
      // A line that begins with '-' or '|' is a separator or a continuation
      // line, not an entry: such a name stands in quotes, as a name with a
      // blank does (which the entry line quotes by itself).
      if ((name[0] == '-' || name[0] == '|') &&
          name.find_first_of(" \t") == std::string::npos) {
        name = "\"" + name + "\"";
      }
      EditCommand command = placed;
      command.new_name = name;
      std::vector<std::string> lines;
      if (!file.directory)
        lines = Description(PathIn(directory, file.name), list);
      if (!lines.empty()) {
        command.description.push_back(lines.front());
        command.more_description.assign(lines.begin() + 1, lines.end());
      } else if (!options_.default_description.empty()) {
        command.description.push_back(options_.default_description);
      }
      if (session.Apply(command, list) == EditOutcome::kRefused) return false;
    }
    return true;
  }

  // The cleaned lines of a file's FILE_ID.DIZ, in the list's character set;
  // none when it has none.
  std::vector<std::string> Description(const std::string& path,
                                       const std::string& list) {
    if (descriptions_ == nullptr) return {};
    DescriptionText text;
    std::string warning;
    bool found = descriptions_->Describe(path, &text, &warning);
    if (progress_ != nullptr) progress_->Archive();
    if (!warning.empty()) reporter_.Warning(path, warning);
    if (!found) return {};
    if (text.lines_dropped) {
      reporter_.Warning(list, "description of " + path +
                                  " cut: only the first " +
                                  std::to_string(kMaxDescriptionLines) +
                                  " lines are kept");
    }
    return text.lines;
  }

  const UpkeepOptions& options_;
  FileSystem& file_system_;
  Reporter& reporter_;
  DescriptionSource* descriptions_;
  std::unique_ptr<CharsetConverter> to_directory_;
  std::unique_ptr<CharsetConverter> to_list_;
  Progress* progress_ = nullptr;
  bool failed_ = false;
  bool found_ = false;
  bool written_ = false;
  std::vector<ListedName> listed_;
  std::vector<DirectoryFile> directories_;
  std::set<std::string> compared_;  // the paths in directories_
  std::vector<std::string> json_lists_;
  std::string json_dupes_;
};

}  // namespace

bool IsPlaceWord(const std::string& word) {
  EditCommand command;
  std::string error;
  return !word.empty() && word[0] == '/' &&
         ParseEditWords({word, "x"}, &command, &error) &&
         command.kind == EditCommand::Kind::kAdd &&
         (command.group_text.empty() || command.group != 0);
}

int RunUpkeep(const std::vector<Area>& areas, const UpkeepOptions& options,
              FileSystem& file_system, Reporter& reporter,
              DescriptionSource* descriptions) {
  return UpkeepRun(options, file_system, reporter, descriptions).Run(areas);
}

}  // namespace fbrenew
