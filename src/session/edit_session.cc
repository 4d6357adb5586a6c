/*
 * Runs edits against one locked list file. Open takes the lock, removes leftovers unless
 * previewing, and reads the list. Apply composes each command's entry line and continuation lines,
 * places them with the list_edit functions and reports what happened. Save writes the list back
 * through the lock, and Close, also called by the destructor, releases it. After a changed edit,
 * saved_since_read_ makes the next Apply call AsReadBack first.
 */
#include "session/edit_session.h"

#include <cstdio>

#include "filesystem/replacement.h"
#include "listedit/continuation.h"
#include "listedit/entry.h"
#include "listedit/entry_line.h"
#include "listedit/list_edit.h"

namespace fbrenew {
namespace {

const char kCrLf[] = "\r\n";

// Exactly one takes the singular: Lines(1, "indented") is "1 indented line", and Lines(3,
// "continuation") is "3 continuation lines".
std::string Lines(int count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? " line" : " lines");
}

// What an edit did, in words, for -v.
std::string DoneText(const EditCommand& command, const EditDone& done) {
  std::string at = " at line " + std::to_string(done.line + 1);
  std::string dropped =
      done.dropped > 0
          ? " (" + Lines(done.dropped, "continuation") + " removed with it)"
          : "";
  switch (done.what) {
    // Still kNothing when a removal found no old entry; Apply reports this unchanged outcome under
    // -v too.
    case EditDone::What::kNothing:
      return command.old_name + " is not listed: nothing removed";
    case EditDone::What::kReplaced:
      return "replaced " + done.old_name + at + " by " + command.new_name +
             dropped;
    case EditDone::What::kRemoved:
      return "removed " + done.old_name + at + dropped;
    case EditDone::What::kAdded:
      break;
  }
  // Only kAdded gets here. not_listed, set when a replace found no old entry, is tested before
  // no_group; the append that ReplaceEntry makes never sets no_group.
  if (done.not_listed) {
    return command.old_name + " is not listed: added " + command.new_name + at;
  }
  if (done.no_group) {
    return "there is no group " + command.group_text + ": added " +
           command.new_name + at + ", below the last entry";
  }
  return "added " + command.new_name + at;
}

std::string Seconds(double seconds) {
  char number[32];
  std::snprintf(number, sizeof number, "%g", seconds);
  return std::string(number) + (seconds == 1 ? " second" : " seconds");
}

}  // namespace

EditSession::EditSession(FileSystem& file_system, Reporter& reporter)
    : file_system_(file_system), reporter_(reporter), out_(reporter.out()) {}

EditSession::~EditSession() { Close(); }

bool EditSession::Open(const std::string& path, double wait_seconds,
                       bool preview) {
  path_ = path;
  std::string reason;
  // Only kLocked goes on: kBusy means the wait ran out, and kFailed comes with a reason.
  switch (file_system_.LockList(path, wait_seconds, &lock_, &reason)) {
    case LockStatus::kLocked:
      break;
    case LockStatus::kBusy:
      reporter_.Error(path, "in use by another process (waited " +
                         Seconds(wait_seconds) + ")");
      return false;
    case LockStatus::kFailed:
      reporter_.Error(path, reason);
      return false;
  }
  wait_seconds_ = wait_seconds;
  if (!preview) RemoveLeftovers(file_system_, lock_->target());
  list_.reset(new OptionCollection(16, 16, path.c_str()));
  list_->SetReportOut(&out_);
  std::unique_ptr<ReadableFile> file;
  FileStatus status = lock_->OpenList(&file, &reason);
  if (status == FileStatus::kBusy) {
    reporter_.Error(path, "in use by another process (waited " +
                       Seconds(wait_seconds) + ")");
    return false;
  }
  // kNotFound is not an error here: it goes on to ReadListFile, and Save later tells of creating
  // the list when load_status is kMissing.
  if (status != FileStatus::kOkay && status != FileStatus::kNotFound) {
    reporter_.Error(path, reason);
    return false;
  }
  if (list_->ReadListFile(file.get(), preview ? &original_ : nullptr) ==
      LoadStatus::kFailed) {
    reporter_.Error(path, list_->load_error());
    return false;
  }
  // Each edit looks for its entry from the top: for many edits, the lines
  // are indexed by their first bytes.
  if (expected_edits_ > 8) list_->KeepNameIndex();
  return true;
}

bool EditSession::ComposeNewEntry(const EditCommand& command,
                                  const std::string& where,
                                  std::string* entry_line,
                                  std::vector<std::string>* continuation,
                                  bool* keep_continuation) {
  OptionCollection& list = *list_;
  // A replace with no new name is a removal and puts no entry in; an add always puts one in.
  bool adds_entry =
      command.kind == EditCommand::Kind::kAdd || !command.new_name.empty();
  std::vector<std::string> description = command.description;
  *keep_continuation = false;
  if (command.keep_description && command.kind == EditCommand::Kind::kAdd) {
    reporter_.Warning(where, "-k: an added entry has no old description to keep");
  } else if (command.keep_description && adds_entry && description.empty() &&
             command.more_description.empty()) {
    // The old entry's description, after its name and the blanks behind it.
    int old = FindEntry(list, command.old_name.c_str(), command.exact);
    // When the old entry is found, its text after the name becomes the one description word and
    // its continuation lines are kept; when it is not, a warning is given and the entry gets the
    // new name alone.
    if (old >= 0) {
      const char* line = LineAt(list, old);
      const char* text = line + ParseEntryName(line).text;
      if (*text != 0) description.push_back(text);
      *keep_continuation = true;
    } else {
      reporter_.Warning(where, "-k: " + command.old_name +
                                   " is not listed: there is no description "
                                   "to keep");
    }
  }
  // cut starts as whether ComposeEntryLine dropped description text, and also becomes true when
  // any continuation line below is shortened.
  bool cut = !ComposeEntryLine(command.new_name, description, utf8_, entry_line);
  if (adds_entry && !command.more_description.empty()) {
    ContinuationStyle style = ListContinuationStyle(list, indented_);
    for (const std::string& text : command.more_description) {
      std::string line = ContinuationLine(style, text);
      if (line.empty()) continue;
      // Each continuation line is cut to 201 characters, counted as UTF-8 characters when utf8_ is
      // set, and never inside a character.
      const std::size_t kept = BytesOfCharacters(line, kEntryLineLength, utf8_);
      if (kept < line.size()) {
        line.resize(kept);
        cut = true;
      }
      continuation->push_back(line);
    }
  }
  // A line the list could not be read back with.
  if (adds_entry && entry_line->size() > kMaxLineLength) {
    // ComposeEntryLine never cuts the name, so a long name can still make the line longer than
    // kMaxLineLength; only an entry that goes in is checked.
    reporter_.Error(where, "the new entry is longer than " +
                               std::to_string(kMaxLineLength) + " characters");
    return false;
  }
  if (cut) {
    reporter_.Warning(where, "description cut: the entry line is full at " +
                                 std::to_string(kEntryLineLength) +
                                 " characters");
  }
  // A removal stops here: its composed line is never put in, so it is not checked for line breaks.
  if (!adds_entry) return true;
  // A CR, LF or Ctrl-Z in the entry line or in any continuation line would split or end the lines
  // when the list is read back, so the edit is refused.
  bool breaks = HoldsLineBreak(*entry_line);
  for (const std::string& line : *continuation) {
    breaks = breaks || HoldsLineBreak(line);
  }
  if (breaks) {
    reporter_.Error(where, "the new entry holds a CR, LF or Ctrl-Z byte");
    return false;
  }
  return true;
}

EditOutcome EditSession::Place(const EditCommand& command,
                               const EntryRequest& request) {
  OptionCollection& list = *list_;
  if (command.kind != EditCommand::Kind::kAdd) {
    return ReplaceEntry(list, request);
  }
  if (command.announce) {
    out_ << "Adding to group " << command.group_text << "." << kCrLf;
  }
  // A group outside the int range that AddEntry takes gets the entry appended at the end,
  // unsorted, and no_group is not set.
  if (command.group < -32768 || command.group > 32767) {
    return AppendEntry(list, request, false);
  }
  return AddEntry(list, request, static_cast<int>(command.group),
                  command.sorted);
}

EditOutcome EditSession::Apply(const EditCommand& command,
                               const std::string& where) {
  // A run that made the last edit alone would have saved the list, and the
  // run of the next edit would read it back.
  if (saved_since_read_) {
    list_->AsReadBack();
    saved_since_read_ = false;
  }
  if (command.kind == EditCommand::Kind::kClean) {
    out_ << "Sorry, Not Implemented !" << kCrLf;
    return EditOutcome::kUnchanged;
  }
  std::string entry_line;
  std::vector<std::string> continuation;
  bool keep_continuation = false;
  if (!ComposeNewEntry(command, where, &entry_line, &continuation,
                       &keep_continuation)) {
    // Nothing was placed, and the reason has already been reported.
    return EditOutcome::kRefused;
  }
  EntryRequest request{command.old_name.c_str(), command.new_name.c_str(),
                       entry_line.c_str()};
  request.continuation = &continuation;
  request.indented = indented_;
  request.keep_continuation = keep_continuation;
  request.exact = command.exact;
  EditDone done;
  request.done = &done;
  EditOutcome outcome = Place(command, request);
  if (outcome == EditOutcome::kChanged) saved_since_read_ = true;
  // The -v report covers unchanged outcomes too, such as a removal that found nothing; a refusal
  // gets the error below instead.
  if (outcome != EditOutcome::kRefused && reporter_.verbose()) {
    reporter_.Done(where, DoneText(command, done));
  }
  // This warning comes with or without -v, for a replace or removal without -i that left indented
  // lines behind.
  if (done.indented_kept > 0) {
    reporter_.Warning(where, Lines(done.indented_kept, "indented") +
                                 " below " + done.old_name +
                                 " kept in the list (-i takes them along)");
  }
  if (outcome == EditOutcome::kRefused) {
    reporter_.Error(where, "the list is full (" +
                               std::to_string(kMaxItemCount) +
                               " lines); the entry was not added");
  }
  return outcome;
}

bool EditSession::CheckSave() {
  std::string reason;
  if (Replacement::Check(file_system_, *lock_, &reason)) return true;
  reporter_.Error(path_, reason);
  return false;
}

SaveStatus EditSession::Save(bool backup) {
  SaveStatus status =
      list_->WriteListFile(file_system_, lock_.get(), backup, wait_seconds_);
  if (status == SaveStatus::kFailed) reporter_.Error(path_, list_->save_error());
  // Nothing may be asked of the heap once the list is saved, unless to say
  // what was done.
  if (status == SaveStatus::kWritten && reporter_.verbose() &&
      list_->load_status() == LoadStatus::kMissing) {
    reporter_.Done(path_, "the list did not exist: created");
  }
  return status;
}

bool EditSession::Missing() const {
  return list_->load_status() == LoadStatus::kMissing;
}

// Resetting lock_ releases the lock; when the destructor calls this again, lock_ is already empty.
void EditSession::Close() { lock_.reset(); }

}  // namespace fbrenew
