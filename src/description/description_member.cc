#include "description/description_member.h"

#include <algorithm>
#include <utility>

namespace fbrenew {
namespace {

bool SameNameIgnoringCase(std::string_view name, std::string_view upper) {
  return name.size() == upper.size() &&
         std::equal(name.begin(), name.end(), upper.begin(),
                    [](char a, char b) {
                      return (a >= 'a' && a <= 'z' ? a - 'a' + 'A' : a) == b;
                    });
}

}  // namespace

DescriptionMember ClassifyMember(std::string_view path) {
  while (path.substr(0, 2) == "./") path.remove_prefix(2);
  if (path.find_first_of("/\\") != std::string_view::npos) {
    return DescriptionMember::kNone;
  }
  if (SameNameIgnoringCase(path, "FILE_ID.DIZ")) {
    return DescriptionMember::kFileIdDiz;
  }
  if (SameNameIgnoringCase(path, "DESC.SDI"))
    return DescriptionMember::kDescSdi;
  return DescriptionMember::kNone;
}

DescriptionMember DescriptionSearch::Wanted(std::string_view path) const {
  DescriptionMember member = ClassifyMember(path);
  bool have_desc_sdi = kept_.status == ArchiveDescriptionStatus::kFound;
  return member == DescriptionMember::kDescSdi && have_desc_sdi
             ? DescriptionMember::kNone
             : member;
}

bool DescriptionSearch::Keep(DescriptionMember member, std::string path,
                             std::string text) {
  kept_.status = ArchiveDescriptionStatus::kFound;
  kept_.member = std::move(path);
  kept_.text = std::move(text);
  return member == DescriptionMember::kFileIdDiz;
}

ArchiveDescription DescriptionSearch::Result() const { return kept_; }

void AppendMemberBytes(std::string* text, const char* data, std::size_t size) {
  std::size_t room = kMaxArchiveDescriptionBytes -
                     std::min(text->size(), kMaxArchiveDescriptionBytes);
  text->append(data, std::min(size, room));
}

}  // namespace fbrenew
