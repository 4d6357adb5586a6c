#include "driver/edit_input.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "charset/charset.h"
#include "description/archive_description.h"
#include "description/description_reader.h"
#include "description/description_text.h"
#include "driver/commands_file.h"
#include "strutil/string_helpers.h"

namespace fbrenew {

bool ReadAtMost(const std::string& name, std::size_t limit,
                FileSystem& file_system, TextIn& in, Reporter& err,
                std::string* bytes, bool* more) {
  std::string extra;
  if (name == "-") {
    if (in.ReadAtMost(limit, bytes) && in.ReadAtMost(1, &extra)) {
      *more = !extra.empty();
      return true;
    }
    err.Warning("standard input", "cannot be read");
    return false;
  }
  std::unique_ptr<ReadableFile> file;
  std::string reason;
  if (file_system.OpenForReading(name, &file, &reason) != FileStatus::kOkay) {
    err.Warning(name, reason);
    return false;
  }
  char buffer[64 * 1024];
  for (;;) {
    std::size_t wanted = std::min(sizeof buffer, limit + 1 - bytes->size());
    long count = file->Read(buffer, wanted, &reason);
    if (count < 0) {
      err.Warning(name, reason);
      return false;
    }
    if (count == 0) break;
    bytes->append(buffer, static_cast<std::size_t>(count));
    if (bytes->size() > limit) break;
  }
  *more = bytes->size() > limit;
  if (*more) bytes->resize(limit);
  return true;
}

namespace {

void Warn(Reporter& err, const std::string& where, const std::string& text) {
  err.Warning(where, text);
}

}  // namespace

std::string ReplacedCharacters(int count, const std::string& charset) {
  return std::to_string(count) + (count == 1 ? " character" : " characters") +
         " not in " + charset + " written as '?'";
}

void WarnReplaced(Reporter& err, const std::string& where, int count,
                  const std::string& charset) {
  if (count > 0) err.Warning(where, ReplacedCharacters(count, charset));
}

namespace {

bool ReadCommandsFile(const std::string& name, FileSystem& file_system,
                      TextIn& in, Reporter& err, std::vector<Edit>* edits) {
  std::string bytes;
  bool more = false;
  if (!ReadAtMost(name, kMaxCommandsFileBytes, file_system, in, err, &bytes,
                  &more)) {
    return false;
  }
  if (more) {
    err.Error(name == "-" ? "standard input" : name,
              "larger than a commands file can be (" +
                  std::to_string(kMaxCommandsFileBytes) + " bytes)");
    return false;
  }
  std::string shown = name == "-" ? "standard input" : name;
  const std::vector<CommandsFileLine> lines = SplitCommandsFile(bytes);
  edits->reserve(edits->size() + lines.size());
  for (const CommandsFileLine& line : lines) {
    Edit edit{shown + ":" + std::to_string(line.line_number), EditCommand()};
    if (!line.error.empty()) {
      Warn(err, edit.where, line.error);
      return false;
    }
    std::string misplaced = OptionAfterListFile(line.words);
    if (!misplaced.empty()) {
      Warn(err, edit.where, misplaced);
      return false;
    }
    // A NUL would end a word early and change the edit.
    for (const std::string& word : line.words) {
      if (word.find('\0') != std::string::npos) {
        Warn(err, edit.where, "the line holds a NUL byte");
        return false;
      }
    }
    std::string error;
    if (!ParseEditWords(line.words, &edit.command, &error)) {
      Warn(err, edit.where, error);
      return false;
    }
    edits->push_back(std::move(edit));
  }
  return true;
}

// The raw FILE_ID.DIZ (else DESC.SDI) of `archive`: false when the archive
// cannot be read or is none (said on err); true with an empty text when it
// holds no description it can give (a warning).
bool ReadDiz(const std::string& archive, Reporter& err, std::string* text) {
  std::unique_ptr<DescriptionReader> reader = DescriptionReader::Open();
  ArchiveDescription found = reader->Read(archive);
  text->clear();
  switch (found.status) {
    case ArchiveDescriptionStatus::kFound:
      *text = found.text;
      return true;
    case ArchiveDescriptionStatus::kNoDescription:
      Warn(err, archive,
           "no FILE_ID.DIZ or DESC.SDI in the archive: the entry is as typed");
      return true;
    case ArchiveDescriptionStatus::kUnreadable:
      Warn(err, archive,
           found.member + " is " + found.reason + ": the entry is as typed");
      return true;
    case ArchiveDescriptionStatus::kOverBudget:
      Warn(err, archive,
           "description not read (" + found.reason +
               "): the entry is as typed");
      return true;
    case ArchiveDescriptionStatus::kNotAnArchive:
      Warn(err, archive,
           found.reason + " (this build reads " + ArchiveFormatsRead() + ")");
      return false;
    case ArchiveDescriptionStatus::kDamaged:
      Warn(err, archive, "damaged archive: " + found.reason);
      return false;
    case ArchiveDescriptionStatus::kCannotOpen:
    case ArchiveDescriptionStatus::kNoReader:
      Warn(err, archive, found.reason);
      return false;
  }
  return false;
}

// Converts texts into the list's character set and counts what it lacks.
class Recoder {
 public:
  Recoder() = default;
  // False with `error` set for a character set the system does not know.
  bool Open(const std::string& from, const std::string& to, std::string* error) {
    if (to.empty() || SameCharset(from, to)) return true;
    converter_ = CharsetConverter::Open(from, to, error);
    return converter_ != nullptr;
  }
  // Texts from files are converted only when they are UTF-8: text saved in
  // a code page already is in one.
  void set_utf8_only(bool utf8_only) { utf8_only_ = utf8_only; }
  // Converts `text`; returns how many of its characters became '?'.
  int Convert(std::string* text) {
    if (converter_ == nullptr || (utf8_only_ && !IsValidUtf8(*text))) return 0;
    int replaced = 0;
    *text = converter_->Convert(*text, &replaced);
    replaced_ += replaced;
    return replaced;
  }
  int replaced() const { return replaced_; }

 private:
  std::unique_ptr<CharsetConverter> converter_;
  int replaced_ = 0;
  bool utf8_only_ = false;
};

// Converts a file name into the list's character set. A name the list
// cannot hold is refused: as '?' it would be another name, and a later
// replace of a name that also became '?' would take its entry.
bool ConvertName(Recoder& recoder, std::string* name, const std::string& where,
                 const std::string& charset, Reporter& err) {
  const std::string typed = *name;
  if (recoder.Convert(name) == 0) return true;
  Warn(err, where, "the name " + typed + " cannot be written in " + charset);
  return false;
}

}  // namespace

std::string DizCharset(const Options& options) {
  if (options.has_diz_charset) return options.diz_charset;
  if (options.has_charset && IsDosCodePage(options.charset)) {
    return options.charset;
  }
  return "cp437";
}

DescriptionText CleanDiz(const std::string& raw, const std::string& diz_charset,
                         CharsetConverter* to_list, int* replaced) {
  DescriptionText text = CleanDescriptionText(
      raw, SameCharset(diz_charset, "utf-8") ? TextEncoding::kUtf8
                                             : TextEncoding::kSingleByte);
  if (to_list != nullptr) {
    for (std::string& line : text.lines) {
      int line_replaced = 0;
      line = to_list->Convert(line, &line_replaced);
      *replaced += line_replaced;
    }
  }
  return text;
}

namespace {

// The run's sources of edits: the command line's words or a commands file,
// and a description from -d or --diz. A usage error when they do not go
// together.
bool SourcesGoTogether(const Options& options,
                       const std::vector<std::string>& edit_words,
                       std::string* error) {
  bool describes = options.has_description_file || options.has_diz;
  if (options.has_description_file && options.has_diz) {
    *error = "-d and --diz: one description at a time";
    return false;
  }
  if (options.has_commands_file && !edit_words.empty()) {
    *error = "edits come from the commands file or the command line, not both";
    return false;
  }
  if (options.has_commands_file && describes) {
    *error = "-d and --diz describe the edit on the command line, not -f's";
    return false;
  }
  return true;
}

// Gathers one run's edits; GatherEdits below is its one use.
class EditGatherer {
 public:
  EditGatherer(const Options& options, const std::string& list_file,
               FileSystem& file_system, TextIn& in, Reporter& err)
      : options_(options),
        list_file_(list_file),
        file_system_(file_system),
        in_(in),
        err_(err),
        list_charset_(options.has_charset ? options.charset
                                          : DefaultListCharset()) {}

  // Typed text is UTF-8 (on Windows, the arguments made so); the list's
  // character set is the one given, or the platform's default for the
  // command line (none on POSIX: bytes as typed; the OEM code page on
  // Windows). Text from files (-f, -d) is converted as typed text is;
  // without -C only text that is UTF-8: on Windows a file saved in the
  // console's code page needs no conversion, one saved as UTF-8 does.
  bool OpenRecoders(std::string* error) {
    const std::string typed = "utf-8";
    if (!words_.Open(typed, list_charset_, error) ||
        !given_.Open(typed, list_charset_, error)) {
      return false;
    }
    given_.set_utf8_only(!options_.has_charset);
    return !options_.has_diz_charset ||
           CharsetConverter::Open(options_.diz_charset, typed, error) != nullptr;
  }

  // The edits of a commands file, in the list's character set.
  InputOutcome FromCommandsFile(std::vector<Edit>* edits) {
    if (!ReadCommandsFile(options_.commands_file, file_system_, in_, err_,
                          edits)) {
      return InputOutcome::kFailed;
    }
    for (Edit& edit : *edits) {
      if (!ConvertNames(given_, edit.where, &edit.command)) {
        return InputOutcome::kFailed;
      }
      for (std::string& word : edit.command.description) given_.Convert(&word);
    }
    return InputOutcome::kReady;
  }

  // The edit the command line's words ask for, with its description.
  InputOutcome FromWords(const std::vector<std::string>& edit_words,
                         std::vector<Edit>* edits, std::string* error) {
    Edit edit{list_file_, EditCommand()};
    if (!ParseEditWords(edit_words, &edit.command, error)) {
      return InputOutcome::kUsageError;
    }
    EditCommand& command = edit.command;
    if (!ConvertNames(words_, list_file_, &command)) return InputOutcome::kFailed;
    for (std::string& word : command.description) words_.Convert(&word);
    command.keep_description = options_.keep_description;
    if (options_.has_description_file || options_.has_diz) {
      DescriptionText text;
      InputOutcome read = options_.has_description_file
                              ? FromDescriptionFile(&text)
                              : FromArchive(&text, error);
      if (read != InputOutcome::kReady) return read;
      Describe(&text, &command);
    }
    edits->push_back(std::move(edit));
    return InputOutcome::kReady;
  }

  // Says how many characters of the words and files the list's character
  // set could not hold.
  void WarnReplacedCharacters() {
    WarnReplaced(err_, list_file_, words_.replaced() + given_.replaced(),
                 list_charset_);
  }

 private:
  bool ConvertNames(Recoder& recoder, const std::string& where,
                    EditCommand* command) {
    return ConvertName(recoder, &command->old_name, where, list_charset_,
                       err_) &&
           ConvertName(recoder, &command->new_name, where, list_charset_, err_);
  }

  // A -d file, read only as far as 25 lines can need; cleaned, then
  // converted.
  InputOutcome FromDescriptionFile(DescriptionText* text) {
    const std::string& name = options_.description_file;
    std::string raw;
    bool more = false;
    if (!ReadAtMost(name, kMaxDescriptionFileBytes, file_system_, in_, err_,
                    &raw, &more)) {
      return InputOutcome::kFailed;
    }
    if (more && raw.find('\x1a') == std::string::npos) {
      Warn(err_, name == "-" ? "standard input" : name,
           "longer than " + std::to_string(kMaxDescriptionFileBytes >> 10) +
               " KiB: the rest was not read");
    }
    std::string_view bytes = WithoutByteOrderMark(raw);
    // Taken as UTF-8 when converted; else when it is UTF-8.
    bool utf8 = options_.has_charset || IsUtf8(bytes, more);
    *text = CleanDescriptionText(
        bytes, utf8 ? TextEncoding::kUtf8 : TextEncoding::kSingleByte);
    // The file is UTF-8 or it is not: a line of a code-page text that
    // happens to read as UTF-8 is not converted on its own.
    if (utf8) {
      for (std::string& line : text->lines) given_.Convert(&line);
    }
    return InputOutcome::kReady;
  }

  // The archive's FILE_ID.DIZ, cleaned, then brought into the list's
  // character set.
  InputOutcome FromArchive(DescriptionText* text, std::string* error) {
    std::string raw;
    if (!ReadDiz(options_.diz_archive, err_, &raw)) return InputOutcome::kFailed;
    const std::string diz_charset = DizCharset(options_);
    std::unique_ptr<CharsetConverter> to_list;
    if (options_.has_charset && !SameCharset(diz_charset, options_.charset)) {
      to_list = CharsetConverter::Open(diz_charset, options_.charset, error);
      if (to_list == nullptr) return InputOutcome::kUsageError;
    }
    int replaced = 0;
    *text = CleanDiz(raw, diz_charset, to_list.get(), &replaced);
    WarnReplaced(err_, list_file_, replaced, options_.charset);
    return InputOutcome::kReady;
  }

  // The description's first line goes on the entry line unless words were
  // typed; the others become continuation lines. A line cut here is longer
  // still with its name or its '|' in front: the session cuts it again and
  // says so once.
  void Describe(DescriptionText* text, EditCommand* command) {
    if (text->lines_dropped) {
      Warn(err_, list_file_,
           "description cut: only the first " +
               std::to_string(kMaxDescriptionLines) + " lines are kept");
    }
    std::vector<std::string>& lines = text->lines;
    if (!lines.empty() && command->description.empty()) {
      command->description.push_back(lines.front());
      lines.erase(lines.begin());
    }
    command->more_description = std::move(lines);
  }

  const Options& options_;
  const std::string& list_file_;
  FileSystem& file_system_;
  TextIn& in_;
  Reporter& err_;
  const std::string list_charset_;
  Recoder words_;
  Recoder given_;
};

}  // namespace

InputOutcome GatherEdits(const Options& options, const std::string& list_file,
                         const std::vector<std::string>& edit_words,
                         FileSystem& file_system, TextIn& in,
                         Reporter& err, std::vector<Edit>* edits,
                         std::string* error) {
  if (!SourcesGoTogether(options, edit_words, error)) {
    return InputOutcome::kUsageError;
  }
  EditGatherer gatherer(options, list_file, file_system, in, err);
  if (!gatherer.OpenRecoders(error)) return InputOutcome::kUsageError;
  InputOutcome outcome = options.has_commands_file
                             ? gatherer.FromCommandsFile(edits)
                             : gatherer.FromWords(edit_words, edits, error);
  if (outcome != InputOutcome::kReady) return outcome;
  for (Edit& edit : *edits) edit.command.exact = options.exact;
  gatherer.WarnReplacedCharacters();
  return InputOutcome::kReady;
}

}  // namespace fbrenew
