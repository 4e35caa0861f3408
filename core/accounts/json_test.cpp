/*
 * Tests how account records, the accounts state and the command payloads are read from JSON and
 * written back. Most cases parse text through `j`, pass it to a `read_*` function, and check
 * either the value or the exact error string. The round-trip cases write with `to_json` and read
 * the result back. `minimal_account` is the starting object for most cases, and a case's extra key
 * replaces the same key there because duplicates are read last-wins. Error wording and key order
 * are compared literally, so any change to the writer or the readers shows up here.
 */
#include <gtest/gtest.h>

#include "core/accounts/types.h"

namespace vardeko_core::accounts {
namespace {

using kernel::Json;

// Read as the state file is: a key given again replaces the earlier one, which
// lets a case below override a key of the minimal account.
Json j(std::string_view text) {
  return kernel::parse(text, 128, kernel::DuplicateKeys::LastWins).value();
}

// Hyphenated profile id used in the minimal account; the tests compare `profile.hyphenated()` and
// the written text against it.
constexpr std::string_view kProfile = "6f1c2d3e-4b5a-4978-8695-a4b3c2d1e0f9";

// An account object with only the keys that have no default, plus `extra`.
Json minimal_account(std::string_view extra = "") {
  // The six keys that have no default; the text stops after createdAt without a closing brace so
  // that `extra` can be appended.
  std::string text = R"({"id":"a1","recipe":"zalo","name":"Zalo","url":"https://chat.zalo.me/",)"
                     R"("profile":")" + std::string(kProfile) + R"(","createdAt":1000)";
  // The comma is added only when there is extra text, so the default call still yields valid JSON.
  if (!extra.empty()) text += "," + std::string(extra);
  return j(text + "}");
}

// Every key absent from the minimal account must take its default, and the writer must emit all
// fifteen keys.
TEST(AccountJson, MissingKeysTakeDefaultsAndAreWrittenBackInFull) {
  auto a = read_account(minimal_account()).value();
  EXPECT_EQ(a.id.str(), "a1");
  EXPECT_EQ(a.profile.hyphenated(), kProfile);
  EXPECT_EQ(a.created_at, 1000u);
  EXPECT_FALSE(a.trashed());
  EXPECT_FALSE(a.group);
  EXPECT_FALSE(a.proxy);
  EXPECT_EQ(a.hibernate, Hibernate(HibernateNever{}));
  EXPECT_FALSE(a.open_external);
  EXPECT_EQ(a.zoom, 100);
  EXPECT_EQ(a.media, MediaPolicy::Ask);
  EXPECT_EQ(a.custom_css, "");
  EXPECT_EQ(a.custom_js, "");

  // Keys come out in Account's field order, and absent optionals are written as null rather than
  // left out.
  EXPECT_EQ(kernel::dump(to_json(a)),
            R"({"id":"a1","recipe":"zalo","name":"Zalo","url":"https://chat.zalo.me/",)"
            R"("profile":"6f1c2d3e-4b5a-4978-8695-a4b3c2d1e0f9","createdAt":1000,)"
            R"("trashedAt":null,"group":null,"hibernate":{"kind":"never"},"proxy":null,)"
            R"("openExternal":false,"zoom":100,"media":"ask","customCss":"","customJs":""})");
}

// Sets every field of a second account to a non-default value, so a field the writer drops or the
// reader misreads breaks the equality at the end.
TEST(AccountJson, StateRoundTripsWithEveryField) {
  State s;
  s.accounts.push_back(read_account(minimal_account()).value());
  Account b = s.accounts[0];
  b.id = AccountId("b2");
  b.trashed_at = 5000;
  b.group = "Công việc";
  b.hibernate = HibernateAfterIdle{15};
  // Fields in order: kind, host, port, username, has_password. The bracketed IPv6 host must come
  // back unchanged.
  b.proxy = Proxy{ProxyKind::Socks5, "[::1]", 1080, "bob", true};
  b.open_external = true;
  b.zoom = 20;  // out of the commands' bounds: the reader takes it as it is
  b.media = MediaPolicy::Deny;
  b.custom_css = "body{}";
  // U+2028 must survive both `dump_pretty` and a plain parse.
  b.custom_js = "\u2028";
  s.accounts.push_back(b);
  // b is a copy of the first account, so this profile is shared by both accounts and also queued;
  // read_state accepts that.
  s.purge_queue.push_back(b.profile);

  Json written = to_json(s);
  EXPECT_EQ(written["accounts"][1]["proxy"].dump(),
            R"({"kind":"socks5","host":"[::1]","port":1080,"username":"bob","hasPassword":true})");
  EXPECT_EQ(written["accounts"][1]["hibernate"].dump(), R"({"kind":"afterIdle","minutes":15})");
  // Reading the pretty form with the default parse shows that whitespace does not matter to the
  // reader.
  auto back = read_state(kernel::parse(kernel::dump_pretty(written)).value());
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, s);
}

TEST(AccountJson, SectionDefaults) {
  // An empty object yields an empty State, because both sections default to empty lists.
  EXPECT_EQ(read_state(j("{}")).value(), State{});
  auto s = read_state(j(R"({"accounts":[]})")).value();
  EXPECT_TRUE(s.purge_queue.empty());
  // An absent username reads as nullopt, and an absent hasPassword reads as false.
  auto p = read_proxy(j(R"({"kind":"http","host":"h","port":8080})")).value();
  EXPECT_EQ(p, (Proxy{ProxyKind::Http, "h", 8080, std::nullopt, false}));
  // For "never" a stray minutes key is ignored; the next case shows that key order and unknown
  // keys do not matter either.
  EXPECT_EQ(read_hibernate(j(R"({"kind":"never","minutes":5})")).value(),
            Hibernate(HibernateNever{}));
  EXPECT_EQ(read_hibernate(j(R"({"minutes":5,"kind":"afterIdle","x":1})")).value(),
            Hibernate(HibernateAfterIdle{5}));
  // Hibernate can also be given as a [tag, minutes] array.
  EXPECT_EQ(read_hibernate(j(R"(["afterIdle",7])")).value(), Hibernate(HibernateAfterIdle{7}));
}

// The array form lists values in field order. Trailing values may be omitted and take defaults:
// here ten values are given, so zoom comes out as 100. The proxy is an array too, and its missing
// hasPassword reads as false.
TEST(AccountJson, ArrayFormListsValuesByPosition) {
  Json arr = j(R"(["a1","zalo","Zalo","https://chat.zalo.me/",")" + std::string(kProfile) +
               R"(",1000,null,"G",{"kind":"never"},["http","h",1,null]])");
  auto a = read_account(arr);
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(a->group, "G");
  EXPECT_EQ(a->proxy, (Proxy{ProxyKind::Http, "h", 1, std::nullopt, false}));
  EXPECT_EQ(a->zoom, 100);

  // Copying the written object's values in order gives all fifteen positions; reading that array
  // back equal proves the writer's key order matches the reader's positions.
  const Json object = to_json(*a);
  Json full = Json::array();
  for (const auto& value : object) full.push_back(value);
  EXPECT_EQ(read_account(full).value(), *a);
  // A sixteenth value has no field to go to and is refused.
  full.push_back(0);
  EXPECT_FALSE(read_account(full)) << "more values than keys";
  // Only two values, so name, url, profile and createdAt, which have no default, are missing.
  EXPECT_FALSE(read_account(j(R"(["a1","zalo"])")));
}

TEST(AccountJson, BadValuesAreReadErrors) {
  struct Case {
    std::string extra;
    std::string error;
  };
  // Each extra key replaces the minimal account's key of the same name, so only that one value is
  // bad.
  const Case cases[] = {
      {R"("zoom":null)", "invalid type: null, expected u16"},
      {R"("openExternal":null)", "invalid type: null, expected a boolean"},
      {R"("media":null)", "invalid type: null, expected variant identifier"},
      {R"("media":"Ask")", "unknown variant `Ask`, expected one of `ask`, `allow`, `deny`"},
      {R"("zoom":65536)", "invalid value: integer `65536`, expected u16"},
      {R"("createdAt":-1)", "invalid value: integer `-1`, expected u64"},
      {R"("trashedAt":1.5)", "invalid type: floating point `1.5`, expected u64"},
      {R"("hibernate":{"kind":"afterIdle"})", "missing field `minutes`"},
      {R"("hibernate":{"kind":"afterIdle","minutes":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"("hibernate":{"kind":"sometimes"})",
       "unknown variant `sometimes`, expected one of `never`, `afterIdle`"},
      {R"("hibernate":null)", "invalid type: null, expected internally tagged enum Hibernate"},
      {R"("hibernate":{})", "missing field `kind`"},
      {R"("proxy":{"kind":"socks4","host":"h","port":1})",
       "unknown variant `socks4`, expected one of `http`, `socks5`"},
      {R"("proxy":{"kind":"http","host":"h","port":70000})",
       "invalid value: integer `70000`, expected u16"},
      {R"("proxy":{"kind":"http","host":"h","port":1,"hasPassword":null})",
       "invalid type: null, expected a boolean"},
      {R"("proxy":{"kind":"http","port":1})", "missing field `host`"},
      {R"("profile":"nope")", "invalid value: string \"nope\", expected UUID"},
      {R"("name":null)", "invalid type: null, expected a string"},
  };
  // "accepted" stands in for success, so a case that wrongly passes fails with its message shown
  // beside the expected error.
  for (const auto& c : cases) {
    auto r = read_account(minimal_account(c.extra));
    EXPECT_EQ(r ? std::string("accepted") : r.error(), c.error) << c.extra;
  }
  // Several required keys are missing, but the error names only recipe, the first of them in field
  // order.
  EXPECT_EQ(read_account(j(R"({"id":"a"})")).error(), "missing field `recipe`");
  // One bad account in the list fails the whole state.
  EXPECT_FALSE(read_state(j(R"({"accounts":[{"id":"a"}]})")));
  // A null purgeQueue is not read as absent, and an entry must parse as a profile id.
  EXPECT_FALSE(read_state(j(R"({"purgeQueue":null})")));
  EXPECT_FALSE(read_state(j(R"({"purgeQueue":["x"]})")));
  // The top level must be an object.
  EXPECT_FALSE(read_state(j("7")));
}

TEST(AccountJson, ViewLeavesOutTheProfile) {
  Account a = read_account(minimal_account(R"("trashedAt":77)")).value();
  State s;
  s.accounts = {a};
  Json view = to_json(s.view());
  ASSERT_EQ(view["accounts"].size(), 1u);
  const Json& v = view["accounts"][0];
  EXPECT_FALSE(v.contains("profile"));
  EXPECT_EQ(v["trashedAt"], 77);
  // 14 is Account's fifteen fields minus the profile.
  EXPECT_EQ(v.size(), 14u);
  // Keys keep field order even with profile removed.
  EXPECT_EQ(v.begin().key(), "id");
  // The compact dump has no spaces; none of the values here contains one.
  EXPECT_EQ(kernel::dump(view).find(' '), std::string::npos);
}

TEST(AccountJson, CommandPayloads) {
  // A null name counts as absent, a whitespace-only group is kept as given, and the unknown key x
  // is ignored.
  auto patch = read_account_patch(j(R"({"name":null,"group":"  ","zoom":120,"x":[]})")).value();
  EXPECT_FALSE(patch.name);
  EXPECT_EQ(patch.group, "  ");
  EXPECT_EQ(patch.zoom, 120);
  // A numeric string is not coerced to a number.
  EXPECT_EQ(read_account_patch(j(R"({"zoom":"120"})")).error(),
            "invalid type: string \"120\", expected u16");
  // Enum tags are case-sensitive, and 1 is not taken as a boolean.
  EXPECT_FALSE(read_account_patch(j(R"({"media":"ALLOW"})")));
  EXPECT_FALSE(read_account_patch(j(R"({"openExternal":1})")));
  EXPECT_EQ(read_account_patch(j("{}")).value(), AccountPatch{});

  // The reader accepts port 0 and an empty password; the empty password means removal in
  // ProxyInput.
  auto in = read_proxy_input(j(R"({"kind":"socks5","host":" h ","port":0,"password":""})")).value();
  EXPECT_EQ(in.host, " h ");  // trimming is the handler's business
  EXPECT_EQ(in.port, 0);
  EXPECT_EQ(in.password, "");
  EXPECT_FALSE(in.username);
  // Port is required in the input even though Proxy defaults it to 0.
  EXPECT_EQ(read_proxy_input(j(R"({"kind":"http","host":"h"})")).error(), "missing field `port`");
  EXPECT_FALSE(read_proxy_input(j(R"({"kind":"http","host":"h","port":-1})")));
  // null is not a payload object.
  EXPECT_FALSE(read_proxy_input(j("null")));
}

}  // namespace
}  // namespace vardeko_core::accounts
