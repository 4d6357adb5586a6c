// What a run's edits are made of, gathered before the list is touched: the
// edit words after the list file or the lines of a commands file, the new
// entry's description from a text file (-d) or an archive's FILE_ID.DIZ
// (--diz), all brought into the list's character set.
#ifndef FBRENEW_DRIVER_EDIT_INPUT_H_
#define FBRENEW_DRIVER_EDIT_INPUT_H_

#include <string>
#include <vector>

#include "charset/charset.h"
#include "description/description_text.h"
#include "driver/options.h"
#include "filesystem/file_system.h"
#include "session/edit_command.h"
#include "strutil/reporter.h"
#include "strutil/text_out.h"

namespace fbrenew {

// One edit and where it came from, for messages: the list file's name for
// the command line, "cmds.txt:3" for a line of a commands file.
struct Edit {
  std::string where;
  EditCommand command;
};

// The most a commands file may hold: far more than the edits of a list of
// 16,380 lines.
constexpr std::size_t kMaxCommandsFileBytes = 16 << 20;

// The first `limit` bytes of `name` ("-": standard input) in `bytes`, and
// whether it holds more. False when it cannot be read, the reason said.
bool ReadAtMost(const std::string& name, std::size_t limit,
                FileSystem& file_system, TextIn& in, Reporter& err,
                std::string* bytes, bool* more);

// How gathering the edits ended.
enum class InputOutcome {
  kReady,       // `edits` holds the run's edits (perhaps none)
  kUsageError,  // `error` says what is wrong with the command line
  kFailed,      // a file could not be read or a line is no edit; said on err
};

// A FILE_ID.DIZ's character set: as --diz-charset says; else the list's
// own where -C names a DOS code page, as a DIZ of a Russian area is CP866;
// else CP437, by convention.
std::string DizCharset(const Options& options);

// "3 characters not in cp437 written as '?'".
std::string ReplacedCharacters(int count, const std::string& charset);
// Says that on `err`, unless `count` is 0.
void WarnReplaced(Reporter& err, const std::string& where, int count,
                  const std::string& charset);

// A FILE_ID.DIZ's raw text, cleaned in its own character set `diz_charset`
// (so that lengths, tab stops and control codes are those of its
// characters), then brought into the list's through `to_list` (null: kept as
// it is). Adds to *replaced the characters that became '?'.
DescriptionText CleanDiz(const std::string& raw, const std::string& diz_charset,
                         CharsetConverter* to_list, int* replaced);

// Gathers the edits of a run on `list_file`: `edit_words` (the words after
// it) or, with -f, the commands file; then the description and the
// character set. Warnings (an archive without a description, characters the
// list's character set lacks, a description cut) go to `err` as
// "fbrenew: <file>: <text>". Standard input (-f -, -d -) is read from `in`.
InputOutcome GatherEdits(const Options& options, const std::string& list_file,
                         const std::vector<std::string>& edit_words,
                         FileSystem& file_system, TextIn& in,
                         Reporter& err, std::vector<Edit>* edits,
                         std::string* error);

}  // namespace fbrenew

#endif  // FBRENEW_DRIVER_EDIT_INPUT_H_
