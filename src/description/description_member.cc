/*
 * Decides which archive members count as descriptions and which one a reader keeps. A reader asks
 * Wanted() for each member in archive order and, for a wanted one, calls Keep() or
 * KeepUnreadable(), then Result() at the end. A DESC.SDI is kept until a FILE_ID.DIZ replaces it,
 * and that ends the search. Once any member is kept, later DESC.SDI members are skipped. It also
 * words the over-budget reasons and caps a member's kept bytes.
 */
#include "description/description_member.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

namespace fbrenew {
namespace {

// `upper` must already be upper case: only the ASCII letters of `name` are folded, so
// "file_id.diz" matches.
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
  // A FILE_ID.DIZ is still wanted after something has been kept; a second DESC.SDI is not.
  return member == DescriptionMember::kDescSdi && have_desc_sdi_
             ? DescriptionMember::kNone
             : member;
}

bool DescriptionSearch::Keep(DescriptionMember member, std::string path,
                             std::string text) {
  // The earlier result is replaced whole, so a FILE_ID.DIZ after a DESC.SDI wins.
  kept_ = ArchiveDescription();
  kept_.status = ArchiveDescriptionStatus::kFound;
  kept_.member = std::move(path);
  kept_.text = std::move(text);
  // Set for a FILE_ID.DIZ too, so no later DESC.SDI can displace whatever was kept.
  have_desc_sdi_ = true;
  return member == DescriptionMember::kFileIdDiz;
}

bool DescriptionSearch::KeepUnreadable(DescriptionMember member,
                                       std::string path, std::string reason) {
  kept_ = ArchiveDescription();
  kept_.status = ArchiveDescriptionStatus::kUnreadable;
  kept_.member = std::move(path);
  kept_.reason = std::move(reason);
  have_desc_sdi_ = true;
  return member == DescriptionMember::kFileIdDiz;
}

ArchiveDescription DescriptionSearch::Result() const { return kept_; }

namespace {

std::string Amount(std::uint64_t bytes) {
  // MiB only for whole multiples: 268435456 gives "256 MiB", 1000000 gives "1000000 bytes".
  return bytes >= (1 << 20) && bytes % (1 << 20) == 0
             ? std::to_string(bytes >> 20) + " MiB"
             : std::to_string(bytes) + " bytes";
}

std::string Seconds(double seconds) {
  // %g gives "0.5 seconds" and "10 seconds"; only exactly 1 is singular.
  if (seconds == 1) return "1 second";
  char text[32];
  std::snprintf(text, sizeof text, "%g seconds", seconds);
  return text;
}

}  // namespace

ArchiveDescription OverBudget(BudgetPart part,
                              const DescriptionBudget& budget) {
  ArchiveDescription result;
  result.status = ArchiveDescriptionStatus::kOverBudget;
  switch (part) {
    case BudgetPart::kBytes:
      result.reason =
          "over " + Amount(budget.decompressed_bytes) + " to decompress";
      break;
    case BudgetPart::kProcessorTime:
      result.reason = "over " + Seconds(budget.cpu_seconds) +
                      " of processor time";
      break;
    case BudgetPart::kClockTime:
      result.reason = "over " + Seconds(budget.wall_seconds);
      break;
    case BudgetPart::kMemory:
      result.reason = "over " + Amount(budget.memory_bytes) + " of memory";
      break;
  }
  return result;
}

void AppendMemberBytes(std::string* text, const char* data, std::size_t size) {
  // The min() keeps room at zero, not wrapping, when `text` is already at or past the cap.
  std::size_t room = kMaxArchiveDescriptionBytes -
                     std::min(text->size(), kMaxArchiveDescriptionBytes);
  text->append(data, std::min(size, room));
}

}  // namespace fbrenew
