// An edit session: one run's work on one list. The list is locked against
// other runs and loaded, one or more edits are applied to it in memory, and
// it is then saved (or only shown) and unlocked. Runs that edit the same
// list therefore behave as if they had run one after another.
#ifndef FBRENEW_SESSION_EDIT_SESSION_H_
#define FBRENEW_SESSION_EDIT_SESSION_H_

#include <memory>
#include <string>

#include "collection/option_collection.h"
#include "filesystem/file_system.h"
#include "listedit/list_edit.h"
#include "session/edit_command.h"
#include "strutil/reporter.h"
#include "strutil/text_out.h"

namespace fbrenew {

// How long a run waits for another run's lock unless told otherwise.
constexpr double kDefaultWaitSeconds = 30;

class EditSession {
 public:
  // Messages of the edits ("Adding to group 3.") and collection reports go
  // to the reporter's standard output; diagnostics, one line each, through
  // the reporter.
  EditSession(FileSystem& file_system, Reporter& reporter);

  // Lines that begin with a blank continue the entry above them (-i): a
  // replace or remove drops them with the entry, and a new entry's further
  // description lines are written as such lines.
  void set_indented(bool indented) { indented_ = indented; }
  // The list's text is UTF-8: a new line is cut to its length in
  // characters, never inside one.
  void set_utf8(bool utf8) { utf8_ = utf8; }
  // How many edits the session will apply: many are searched for faster.
  void set_expected_edits(int count) { expected_edits_ = count; }
  ~EditSession();
  EditSession(const EditSession&) = delete;
  EditSession& operator=(const EditSession&) = delete;

  // Locks the list at `path`, waiting up to `wait_seconds` for another
  // holder, removes what killed runs left beside it, and loads it. Returns
  // false when the list cannot be locked or read; the reason is reported
  // then, and the list is left as it was. A session that will only
  // show its change (`preview`) keeps the list's bytes as read and removes
  // nothing.
  bool Open(const std::string& path, double wait_seconds, bool preview = false);

  // Applies `command` to the loaded list. Warnings and a refusal are
  // reported as "fbrenew: <where>: <text>", `where` naming the list or the
  // line of a commands file. kRefused: nothing of the edit was applied.
  EditOutcome Apply(const EditCommand& command, const std::string& where);

  // True when there was no list to load: an empty one, created by a save.
  bool Missing() const;

  // True when an applied edit changed the list (or it is to be created).
  bool Changed() const { return !list_->clean(); }

  // Writes the list back when it changed, replacing it in one step; with
  // `backup`, the list as it was is kept as its backup.
  // kFailed: the list is as it was and the reason was reported.
  SaveStatus Save(bool backup = false);

  // A preview session's list as read ("" when there was none), and the
  // bytes a save would write now.
  const std::string& original_bytes() const { return original_; }
  std::string NewBytes() { return list_->ListBytes(); }

  // What a save would refuse (a list or a directory the user may not
  // write), found without writing: false, and the reason is reported.
  bool CheckSave();

  // Lets go of the lock; the session is done.
  void Close();

  OptionCollection& list() { return *list_; }

 private:
  // The new entry's line and continuation lines for `command`; false when
  // they would break the list (refused, said).
  bool ComposeNewEntry(const EditCommand& command, const std::string& where,
                       std::string* entry_line,
                       std::vector<std::string>* continuation,
                       bool* keep_continuation);
  // Puts the new entry in, or replaces or removes the old one.
  EditOutcome Place(const EditCommand& command, const EntryRequest& request);

  FileSystem& file_system_;
  Reporter& reporter_;
  TextOut& out_;
  std::string path_;
  double wait_seconds_ = 0;
  std::unique_ptr<ListLock> lock_;
  std::unique_ptr<OptionCollection> list_;
  std::string original_;
  // The last edit changed the lines: a run of its own would have saved them.
  bool saved_since_read_ = false;
  bool indented_ = false;
  bool utf8_ = false;
  int expected_edits_ = 1;
};

}  // namespace fbrenew

#endif  // FBRENEW_SESSION_EDIT_SESSION_H_
