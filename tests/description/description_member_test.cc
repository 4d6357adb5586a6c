// Which archive member names are the description.
#include "description/description_member.h"

#include <gtest/gtest.h>

namespace fbrenew {
namespace {

// Letter case does not matter and any number of leading "./" is allowed; every other prefix,
// suffix or separator, a backslash path and a trailing blank included, gives kNone.
TEST(ClassifyMemberTest, OnlyTheTwoNamesAtTheTop) {
  struct Case {
    const char* path;
    DescriptionMember expected;
  };
  constexpr DescriptionMember kDiz = DescriptionMember::kFileIdDiz;
  constexpr DescriptionMember kSdi = DescriptionMember::kDescSdi;
  constexpr DescriptionMember kNone = DescriptionMember::kNone;
  const Case cases[] = {
      {"FILE_ID.DIZ", kDiz},       {"file_id.diz", kDiz},
      {"File_Id.Diz", kDiz},       {"./FILE_ID.DIZ", kDiz},
      {"././file_id.diz", kDiz},   {"DESC.SDI", kSdi},
      {"desc.sdi", kSdi},          {"./Desc.Sdi", kSdi},
      {"DOCS/FILE_ID.DIZ", kNone}, {"DOCS\\FILE_ID.DIZ", kNone},
      {"/FILE_ID.DIZ", kNone},     {"../FILE_ID.DIZ", kNone},
      {"FILE_ID.DIZ/", kNone},     {".FILE_ID.DIZ", kNone},
      {"FILE_ID.DIZ.BAK", kNone},  {"XFILE_ID.DIZ", kNone},
      {"FILE_ID.DI", kNone},       {"FILE-ID.DIZ", kNone},
      {"FILE_ID", kNone},          {"", kNone},
      {"DESC.SDI ", kNone},        {"DESC", kNone},
  };
  for (const Case& c : cases) {
    // The path is quoted so that an empty name or a trailing blank shows in the failure message.
    EXPECT_EQ(c.expected, ClassifyMember(c.path)) << "'" << c.path << "'";
  }
}

}  // namespace
}  // namespace fbrenew
