// OptionCollection: the lines of one list file. Constructing it with a file
// name loads the file; the editing code changes the lines and clears the
// clean flag; WriteListFile puts the lines back in the file when they have
// changed. It can also restrict its view to a '[section]' of the lines.
//
// The list file's bytes and lines follow list_format.h. Lines that the
// load found stay where they were read, in one buffer the collection owns;
// only lines that an edit puts in are copies of their own.
#ifndef FBRENEW_COLLECTION_OPTION_COLLECTION_H_
#define FBRENEW_COLLECTION_OPTION_COLLECTION_H_

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "collection/list_format.h"
#include "collection/text_collection.h"
#include "filesystem/file_system.h"

namespace fbrenew {

// What the last load found.
enum class LoadStatus {
  kLoaded,   // the file was read; the lines are its lines
  kMissing,  // there is no such file (or no name): an empty list, to create
  kFailed,   // it exists but could not be read whole: never write it back
};

// What a save did.
enum class SaveStatus {
  kUnchanged,  // clean, no name, or nothing to do: no file touched
  kWritten,    // the file now holds the lines
  kFailed,     // the file was left as it was; see save_error()
};

class OptionCollection : public TextCollection {
 public:
  // Takes a copy of `file_name` and, when it is not empty and a file system
  // is given, loads the file through it (unlocked).
  OptionCollection(int capacity, int grow_by, const char* file_name,
                   FileSystem* file_system = nullptr);
  ~OptionCollection() override;

  // Replaces all lines by the file's. A missing file gives an empty list that
  // is not clean (the save creates the file); an unreadable file, one with a
  // line over kMaxCStringLength characters or more lines than the collection
  // holds gives an empty list that is not clean and that the save refuses.
  LoadStatus ReadListFile(FileSystem& file_system);
  // The same from a file already open (null: there is no such file yet).
  // `original`, when given, receives the file's bytes as they were read.
  LoadStatus ReadListFile(ReadableFile* file, std::string* original = nullptr);
  // Writes the lines to the file when the clean flag is clear, replacing the
  // file in one step (replacement.h); sets the flag on success. With `lock`,
  // the file is the one the lock holds, and another program that holds it
  // open is waited for up to `wait_seconds`; with `backup`, the file as it
  // was is kept as its backup (BackupName).
  SaveStatus WriteListFile(FileSystem& file_system, ListLock* lock = nullptr,
                           bool backup = false, double wait_seconds = 0);
  // The bytes a save would write now.
  std::string ListBytes();
  // Makes the lines what reading back the bytes a save writes now would
  // give, so that edits made one after another in one run leave the list
  // that as many runs would.
  void AsReadBack();
  // How the lines are ended when written.
  const LineEnds& line_ends() const { return line_ends_; }

  bool clean() const { return clean_; }
  void set_clean(bool clean) { clean_ = clean; }
  const char* FileName() const { return file_name_; }
  bool Loaded() const { return loaded_; }
  int LoadCount() const { return load_count_; }
  LoadStatus load_status() const { return load_status_; }
  // Why the last load failed or the last save failed ("Permission denied").
  const std::string& load_error() const { return load_error_; }
  const std::string& save_error() const { return save_error_; }
  // Lines the load left in place are not released on their own: they go
  // with the buffer they were read into.
  void DisposeItem(Item item) override;

  // Sections: a header line is '[Name]' or '[Name|Key]' (at least four
  // characters). Names and keys match with blanks removed and 'a'..'z'
  // upper-cased.

  // Selects the section `name` and all of it as the range; an empty name
  // selects the whole list. A name not found leaves the selection.
  void SelectSection(const char* name);
  // Selects the range `key` within the section; empty selects the section.
  void SelectRange(const char* key);
  bool FindSection(const char* name, int& first, int& end);
  bool FindRange(const char* key, int& first, int& end);
  // The unfolded name (key) of the selected section (range); empty when
  // none is selected. `destination` holds maximum + 1 bytes.
  char* CurrentSectionName(char* destination, std::size_t maximum);
  char* CurrentRangeKey(char* destination, std::size_t maximum);

  // Line `index` of the selected range (negative: lines before it, then the
  // header strings).
  const char* LineInRange(char* destination, int index,
                          std::size_t maximum) override;
  // Lines in the selected range: RangeEnd (lowered to ItemCount) - RangeFirst.
  int CountInRange() override;

  int SectionFirst() const { return section_first_; }
  int SectionEnd() const { return section_end_; }
  int RangeFirst() const { return range_first_; }
  int RangeEnd() const { return range_end_; }

 private:
  void FailLoad(LoadStatus status, std::string reason);
  bool ReadBytes(ReadableFile& file, std::string* original);
  // The file's bytes, in a heap block of `*size` + 1 bytes at least (for
  // the split's NUL): false with load_error_ set when it is too large or
  // cannot be read. `*stopped`: the read stopped early at bytes that are
  // no list.
  bool ReadFileBytes(ReadableFile& file, char** bytes, std::size_t* size,
                     bool* stopped);
  void ReleaseBuffer();
  bool InBuffer(Item item) const;
  // A loaded line's key is read from the buffer eight bytes at once.
  std::uint64_t PrefixOf(Item item) const override;
  // The lines and the tail as the file's bytes, handed to `sink` in blocks.
  bool JoinLines(const ByteSink& sink);
  // Lines `first` .. `last` joined in place for a write.
  struct UntouchedRun {
    int first;
    int last;
  };
  std::size_t JoinUntouched(int first, int last, int* odd);
  void SplitUntouched(int first, int last);
  std::size_t JoinRun(int* first, int run_end, int* join_from,
                      std::vector<UntouchedRun>* joined);
  void GatherPieces(std::vector<ByteSpan>* pieces,
                    std::vector<char*>* restored,
                    std::vector<UntouchedRun>* joined);
  void NoteChanged() override { clean_ = false; }

  int section_first_ = 0;
  int section_end_ = 0;
  int range_first_ = 0;
  int range_end_ = 0;
  char* file_name_ = nullptr;
  bool loaded_ = false;
  bool clean_ = true;
  int load_count_ = 0;
  LoadStatus load_status_ = LoadStatus::kMissing;
  std::string load_error_;
  std::string save_error_;
  // The bytes from the first Ctrl-Z to the physical end of the file: not
  // lines, and written back unchanged after the last line.
  std::string tail_;
  LineEnds line_ends_;
  bool has_byte_order_mark_ = false;  // written before the first line
  char* buffer_ = nullptr;  // the file's bytes as loaded, lines in place
  std::size_t buffer_size_ = 0;
};

// The section name (the bracket text before its first '|') of `line`, at
// most `maximum` characters, folded when `fold`; empty for a non-header.
char* SectionNameOf(char* destination, const char* line, bool fold,
                    std::size_t maximum);
// The range key (the bracket text after its first '|', or all of it; a
// final ']' removed), at most `maximum` characters, folded when `fold`.
char* RangeKeyOf(char* destination, const char* line, bool fold,
                 std::size_t maximum);

}  // namespace fbrenew

#endif  // FBRENEW_COLLECTION_OPTION_COLLECTION_H_
