/*
 * Tests the account and profile identifiers: mapping service web view labels back to accounts, the
 * label and hexadecimal text forms, byte order in a map, and reading profile identifiers from
 * JSON.
 */
#include "core/kernel/id.h"

#include <map>

#include <gtest/gtest.h>

namespace vardeko_core::kernel {
namespace {

TEST(AccountId, FromWebviewLabel) {
  struct Case {
    std::string_view label;
    std::optional<std::string> id;
  };
  // The cases expect the "acct-" prefix matched case-sensitively and the id cut at the last
  // underscore, so "acct-a_b_12" gives "a_b". A missing number is tolerated, but an empty id gives
  // none.
  const Case cases[] = {
      {"acct-3f2a_0", "3f2a"}, {"acct-a_b_12", "a_b"}, {"acct-abc", "abc"},
      {"acct-abc_", "abc"},    {"acct-", {}},          {"acct-_7", {}},
      {"acct", {}},            {"ACCT-abc_1", {}},     {"win-acct-abc_1", {}},
      {"popup-abc-1", {}},     {"", {}},               {"shell", {}},
  };
  for (const auto& c : cases) {
    auto got = AccountId::from_webview_label(c.label);
    ASSERT_EQ(got.has_value(), c.id.has_value()) << c.label;
    if (got) {
      EXPECT_EQ(got->str(), *c.id) << c.label;
    }
  }
}

TEST(AccountId, LabelsAndUuids) {
  EXPECT_EQ(AccountId("abc").webview_label(0), "acct-abc_0");
  EXPECT_EQ(AccountId("abc").webview_label(4294967295u), "acct-abc_4294967295");
  EXPECT_EQ(AccountId::from_uuid(Uuid{}).str(), std::string(32, '0'));
  Uuid u{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
         0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
  EXPECT_EQ(AccountId::from_uuid(u).str(), "00112233445566778899aabbccddeeff");
  EXPECT_EQ(ProfileId(u).hyphenated(), "00112233-4455-6677-8899-aabbccddeeff");
  EXPECT_EQ(AccountId("x\"y").debug(), "AccountId(\"x\\\"y\")");
}

TEST(AccountId, OrdersByBytes) {
  // Byte order puts "ab" between "a" and "b", because a prefix sorts before its longer forms.
  std::map<AccountId, int> m{{AccountId("b"), 1}, {AccountId("a"), 2}, {AccountId("ab"), 3}};
  std::string order;
  for (auto& [k, v] : m) order += k.str() + ",";
  EXPECT_EQ(order, "a,ab,b,");
}

TEST(ProfileId, ReadsAndRejects) {
  // Upper-case digits are accepted but written back in lower case. One digit too few, misplaced
  // hyphens and a number are all refused.
  auto p = read_profile_id(Json("00112233-4455-6677-8899-AABBCCDDEEFF"));
  ASSERT_TRUE(p);
  EXPECT_EQ(dump(to_json(*p)), "\"00112233-4455-6677-8899-aabbccddeeff\"");
  EXPECT_FALSE(read_profile_id(Json("00112233-4455-6677-8899-aabbccddeef")));
  EXPECT_FALSE(read_profile_id(Json("0011223344-55-6677-8899-aabbccddeeff")));
  EXPECT_FALSE(read_profile_id(Json(5)));
  EXPECT_TRUE(read_profile_id(Json("00112233445566778899aabbccddeeff")));
}

}  // namespace
}  // namespace vardeko_core::kernel
