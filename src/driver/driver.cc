#include "driver/driver.h"

#include <new>
#include <string>
#include <vector>

#include "charset/charset.h"
#include "driver/command_line.h"
#include "driver/console.h"
#include "driver/edit_input.h"
#include "driver/help_screen.h"
#include "driver/options.h"
#include "driver/upkeep_command.h"
#include "listdiff/unified_diff.h"
#include "session/edit_command.h"
#include "session/edit_session.h"
#include "strutil/heap.h"
#include "strutil/reporter.h"

namespace fbrenew {

const char kBanner[] = "FBRENEW V1.0 : Files.BBS update utility by Tarvick.";

namespace {

const char kCrLf[] = "\r\n";


// The edits, applied to the list in one session: saved, or with -n shown
// as a diff.
int ApplyEdits(const Options& options, const std::string& list_file,
               const std::vector<Edit>& edits, FileSystem& file_system,
               Reporter& reporter) {
  EditSession session(file_system, reporter);
  session.set_indented(options.indented);
  session.set_utf8(SameCharset(
      options.has_charset ? options.charset : DefaultListCharset(), "utf-8"));
  session.set_expected_edits(static_cast<int>(edits.size()));
  if (!session.Open(list_file, options.wait_seconds, options.dry_run)) {
    return kExitFailed;
  }
  for (const Edit& edit : edits) {
    if (session.Apply(edit.command, edit.where) == EditOutcome::kRefused) {
      return kExitFailed;
    }
  }
  if (options.dry_run) {
    // A save that would be refused is foreseen, with its message.
    if (session.Changed() && !session.CheckSave()) return kExitFailed;
    // What the save would write, as a patch against the list as it is.
    if (session.Changed()) {
      reporter.real_out() << UnifiedDiff(session.original_bytes(),
                                         session.NewBytes(), list_file,
                                         list_file);
    }
    reporter.real_out().Flush();
    // The diff is the job of a dry run: one that cannot be shown failed.
    if (reporter.real_out().Failed()) {
      reporter.Error("standard output", "cannot be written: the diff is lost");
      return kExitFailed;
    }
    return session.Changed() ? kExitWritten : kExitUnchanged;
  }
  switch (session.Save(options.backup)) {
    case SaveStatus::kWritten:
      return kExitWritten;
    case SaveStatus::kUnchanged:
      return kExitUnchanged;
    case SaveStatus::kFailed:
      break;
  }
  return kExitFailed;
}

// An edit run: the list file and the words after it (the first is word
// `first`), checked, then the edits they or a commands file ask for.
int RunEdits(const CommandLine& words, int first, const Options& options,
             FileSystem& file_system, TextIn& in, Reporter& reporter) {
  const int count = words.WordCount();
  // An edit would leave it unread.
  if (!options.upkeep_option.empty()) {
    return UsageError(reporter, options.upkeep_option +
                                    " is for whole-list upkeep: name what to "
                                    "do (--check, --prune, --fix-case, "
                                    "--add-new, --sort, --dupes)");
  }
  if (first > count) return UsageError(reporter, "no list file is named");
  const std::string& list_file = words.Word(first);
  std::vector<std::string> edit_words;
  for (int n = first + 1; n <= count; ++n) edit_words.push_back(words.Word(n));
  if (IsSwitchWord(list_file)) {
    return UsageError(reporter, "'" + list_file +
                                    "' is no list file: options begin with -");
  }
  // "fbrenew files.bbs -b ..." would otherwise add an entry named "-b".
  // After "--" a name may begin with '-'.
  if (!options.ended) {
    std::string misplaced = OptionAfterListFile(edit_words);
    if (!misplaced.empty()) return UsageError(reporter, misplaced);
  }
  std::vector<Edit> edits;
  std::string usage;
  switch (GatherEdits(options, list_file, edit_words, file_system, in,
                      reporter, &edits, &usage)) {
    case InputOutcome::kReady:
      break;
    case InputOutcome::kUsageError:
      return UsageError(reporter, usage);
    case InputOutcome::kFailed:
      return kExitFailed;
  }
  return ApplyEdits(options, list_file, edits, file_system, reporter);
}

int Run(const std::vector<std::string>& arguments, FileSystem& file_system,
        TextIn& in, Reporter& reporter) {
  CommandLine words = LocateCommandLine(arguments);
  int count = words.WordCount();
  Options options;
  int first = 1;
  std::string usage;
  OptionsOutcome outcome = count == 0 ? OptionsOutcome::kHelp
                                      : ParseOptions(words, &options, &first, &usage);
  // Quiet: nothing on standard output but the help and a dry run's diff;
  // for a usage error too, when -q came before it.
  reporter.set_quiet(options.quiet && (outcome == OptionsOutcome::kRun ||
                                       outcome == OptionsOutcome::kUsageError));
  reporter.set_verbose(options.verbose);
  TextOut& out = reporter.out();
  // A JSON document is all that a --json run writes on standard output.
  const bool json = outcome == OptionsOutcome::kRun && options.Upkeep() &&
                    options.upkeep.json;
  if (!json) out << kBanner << kCrLf;
  if (count == 0) {
    ShowHelp(out, in);
    return kExitUnchanged;
  }
  switch (outcome) {
    case OptionsOutcome::kHelp:
      ShowHelpWithoutPause(out);
      return kExitUnchanged;
    case OptionsOutcome::kVersion:
      return kExitUnchanged;
    case OptionsOutcome::kUsageError:
      return UsageError(reporter, usage);
    case OptionsOutcome::kRun:
      break;
  }
  for (int n = 1; n <= count; ++n) {
    if (words.Word(n).empty()) {
      return UsageError(reporter, "argument " + std::to_string(n) + " is empty");
    }
  }
  if (options.Upkeep()) {
    return RunUpkeepCommand(words, first, options, file_system, in, reporter);
  }
  return RunEdits(words, first, options, file_system, in, reporter);
}

}  // namespace

int RunFbrenew(const std::vector<std::string>& arguments, std::istream& in,
               std::ostream& out, std::ostream& err) {
  return RunFbrenew(arguments, SystemFileSystem(), in, out, err);
}

int RunFbrenew(const std::vector<std::string>& arguments,
               FileSystem& file_system, std::istream& in, std::ostream& out,
               std::ostream& err) {
  StreamTextIn text_in(in);
  StreamTextOut text_out(out);
  StreamTextOut text_err(err);
  return RunFbrenew(arguments, file_system, text_in, text_out, text_err);
}

int RunFbrenew(const std::vector<std::string>& arguments, TextIn& in,
               TextOut& out, TextOut& err) {
  return RunFbrenew(arguments, SystemFileSystem(), in, out, err);
}

int RunFbrenew(const std::vector<std::string>& arguments,
               FileSystem& file_system, TextIn& in, TextOut& out,
               TextOut& err) {
  HeapSite site;
  Reporter reporter(out, err);
  reporter.set_path_shower(&PathForConsole);
  try {
    int status = Run(arguments, file_system, in, reporter);
    // What standard output did not take is said, but the status stays the
    // list's: a list that was saved was saved.
    out.Flush();
    if (out.Failed() && status != kExitFailed) {
      reporter.Warning("standard output", "cannot be written");
    }
    return status;
  } catch (const HeapOverflow& overflow) {
    site = overflow.site();
  } catch (const std::bad_alloc&) {
    site = HeapSite::kOther;
  }
  // Everything the run wrote goes out first; the message has no line end.
  // A quiet run keeps standard output empty: the error goes with the others.
  char message[40];
  FormatRuntimeError(kHeapOverflowError, site, message);
  TextOut& to = reporter.quiet() ? err : out;
  to << message;
  to.Flush();
  return kExitHeapOverflow;
}

}  // namespace fbrenew
