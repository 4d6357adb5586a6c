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

  // kFound with the kept member, or kNoDescription.
  ArchiveDescription Result() const;

 private:
  ArchiveDescription kept_;
};

// Appends what is left of `size` bytes at `data` after `text` has reached
// kMaxArchiveDescriptionBytes.
void AppendMemberBytes(std::string* text, const char* data, std::size_t size);

}  // namespace fbrenew

#endif  // FBRENEW_DESCRIPTION_DESCRIPTION_MEMBER_H_
