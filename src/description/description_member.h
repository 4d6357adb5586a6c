// The search for the description member that every archive reader shares:
// which member names count, which member wins, and how much of it is kept.
#ifndef FBRENEW_DESCRIPTION_DESCRIPTION_MEMBER_H_
#define FBRENEW_DESCRIPTION_DESCRIPTION_MEMBER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "description/archive_description.h"

namespace fbrenew {

enum class DescriptionMember { kNone, kDescSdi, kFileIdDiz };

// What the member stored as `path` is: FILE_ID.DIZ or DESC.SDI in any case,
// at the top of the archive. Leading "./" parts are allowed; any other
// directory part ('/' or '\') makes it kNone.
DescriptionMember ClassifyMember(std::string_view path);

// Walks along with a reader through the members in archive order.
class DescriptionSearch {
 public:
  // Which member `path` is if the reader should read its data; kNone for a
  // member to skip (also a DESC.SDI after the first one).
  DescriptionMember Wanted(std::string_view path) const;

  // Keeps the data of a member Wanted() asked for. True when the search is
  // over: the member is FILE_ID.DIZ.
  bool Keep(DescriptionMember member, std::string path, std::string text);

  // The same for a member that cannot be read (encrypted, or compressed
  // with a method the build lacks): the result is then kUnreadable with
  // `reason`, unless a FILE_ID.DIZ after a DESC.SDI can be read.
  bool KeepUnreadable(DescriptionMember member, std::string path,
                      std::string reason);

  // kFound or kUnreadable with the kept member, or kNoDescription.
  ArchiveDescription Result() const;

 private:
  ArchiveDescription kept_;
  bool have_desc_sdi_ = false;
};

// The parts of a DescriptionBudget, and the result for a search that went
// past one: kOverBudget, its reason "over 256 MiB to decompress", "over 1
// second of processor time", "over 10 seconds", "over 256 MiB of memory".
enum class BudgetPart { kBytes, kProcessorTime, kClockTime, kMemory };
ArchiveDescription OverBudget(BudgetPart part, const DescriptionBudget& budget);

// Appends what is left of `size` bytes at `data` after `text` has reached
// kMaxArchiveDescriptionBytes.
void AppendMemberBytes(std::string* text, const char* data, std::size_t size);

}  // namespace fbrenew

#endif  // FBRENEW_DESCRIPTION_DESCRIPTION_MEMBER_H_
