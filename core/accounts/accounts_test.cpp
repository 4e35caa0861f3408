/*
 * Tests accounts::handle called directly on a State, with a Ctx that holds the built-in catalog
 * and a chosen clock. Each test checks either the returned Step (events, effects, persist and view
 * flags) or the refused error code, together with the State left behind. Refused commands are
 * expected to leave State unchanged. The helpers build accounts whose profile ids differ only in
 * their last byte, so a small number names each profile. The tests cover creating and naming,
 * renaming, the bounds of updates and what they report, proxy checks and the password rule,
 * reordering, trash, purge, expiry and the boot effects.
 */
#include "core/accounts/accounts.h"

#include <gtest/gtest.h>

namespace vardeko_core::accounts {
namespace {

using kernel::ErrorCode;
using app::effect::StoreSecret;

// A function-local static, so the catalog is built on first use and then shared by every Ctx.
const recipes::Catalog& catalog() {
  static const recipes::Catalog c = recipes::Catalog::builtin();
  return c;
}

// The handler takes created_at and trashed_at from `now`, as the Create and Trash tests check.
app::Ctx at(std::uint64_t now) { return app::Ctx{catalog(), now, {}}; }

// Only byte 15 is set, so profile(1) and profile(2) are distinct ids and the same n always gives
// the same id.
ProfileId profile(std::uint8_t n) {
  kernel::Uuid bytes{};
  bytes[15] = n;
  return ProfileId(bytes);
}

// The url is fixed whatever the recipe, so "custom" accounts made here carry it too. Their role in
// the tests below is only to be counted when naming.
Account account(std::string id, std::string recipe = "zalo", std::uint8_t n = 0) {
  Account a;
  a.id = AccountId(id);
  a.recipe = std::move(recipe);
  a.name = id;
  a.url = "https://chat.zalo.me/";
  a.profile = profile(n);
  return a;
}

State with(std::vector<Account> accounts) {
  State s;
  s.accounts = std::move(accounts);
  return s;
}

std::string repeat(std::string_view piece, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += piece;
  return s;
}

// The error code of a refused command, or nothing when it was accepted.
std::optional<ErrorCode> error_of(const std::expected<app::Step<Evt>, kernel::AppError>& r) {
  if (r) return std::nullopt;
  return r.error().code;
}

// Ids in list order, which the reorder, trash and purge checks compare against.
std::vector<std::string> ids(const State& s) {
  std::vector<std::string> out;
  for (const auto& a : s.accounts) out.push_back(a.id.str());
  return out;
}

// Each created account gets id "new" and profile(9); leaving out the url lets the recipe's own
// address apply.
cmd::Create create(std::string recipe, std::string name, std::optional<std::string> url = {}) {
  return cmd::Create{NewAccount{AccountId("new"), profile(9), std::move(recipe), std::move(name),
                                std::move(url)}};
}

// The name is trimmed, the url comes from the telegram recipe, created_at comes from the clock
// (42), and the account goes at the end of the list.
TEST(AccountCommands, CreateAppendsAFreshAccount) {
  State s = with({account("a")});
  auto step = handle(s, create("telegram", "  Work  "), at(42)).value();
  EXPECT_EQ(step, app::Step<Evt>::changed(evt::Created{AccountId("new")}));
  ASSERT_EQ(s.accounts.size(), 2u);
  Account expected;
  expected.id = AccountId("new");
  expected.recipe = "telegram";
  expected.name = "Work";
  expected.url = "https://web.telegram.org/k/";
  expected.profile = profile(9);
  expected.created_at = 42;
  EXPECT_EQ(s.accounts[1], expected);
}

// A blank name becomes the recipe's display name, numbered by the count of accounts with that
// recipe, trashed ones included. Trace: the first telegram is "Telegram"; it is trashed, yet the
// next two become "Telegram 2" and "Telegram 3". With custom accounts c and d present, the new
// custom account is "Web khác 3".
TEST(AccountCommands, CreateNamesAutomaticallyAndChecksInOrder) {
  State s;
  handle(s, create("telegram", " "), at(1)).value();
  EXPECT_EQ(s.accounts.back().name, "Telegram");
  s.accounts.back().trashed_at = 5;
  handle(s, create("telegram", ""), at(1)).value();
  handle(s, create("telegram", ""), at(1)).value();
  EXPECT_EQ(s.accounts.back().name, "Telegram 3");
  handle(s, create("zalo", ""), at(1)).value();
  EXPECT_EQ(s.accounts.back().name, "Zalo");
  s.accounts.push_back(account("c", "custom"));
  s.accounts.push_back(account("d", "custom"));
  handle(s, create("custom", "", " Example.COM/chat "), at(1)).value();
  EXPECT_EQ(s.accounts.back().name, "Web khác 3");
  EXPECT_EQ(s.accounts.back().url, "https://example.com/chat");
  // A given address wins over the recipe's own.
  handle(s, create("zalo", "", "https://id.zalo.me/"), at(1)).value();
  EXPECT_EQ(s.accounts.back().url, "https://id.zalo.me/");

  // "ệ" takes three bytes in UTF-8, so viet60 is 180 bytes but 60 characters. The limit counts
  // characters: 61 characters are refused and 60 are accepted.
  const std::string viet60 = repeat("ệ", 60);
  const State before = s;
  EXPECT_EQ(error_of(handle(s, create("zalo", viet60 + "a"), at(1))), ErrorCode::InvalidName);
  // The bad recipe wins over the bad name, so the recipe is checked before the name.
  EXPECT_EQ(handle(s, create("nope", viet60 + "a"), at(1)).error(),
            kernel::AppError(ErrorCode::UnknownRecipe, "nope"));
  // A custom recipe with no address, or with a blank or dotless one, is refused as InvalidUrl even
  // when the name is also too long, so the url is checked before the name.
  EXPECT_EQ(handle(s, create("custom", viet60 + "a"), at(1)).error(),
            kernel::AppError(ErrorCode::InvalidUrl));
  EXPECT_EQ(handle(s, create("custom", "x", "   "), at(1)).error(),
            kernel::AppError(ErrorCode::InvalidUrl));
  EXPECT_EQ(handle(s, create("custom", viet60 + "a", "intranet"), at(1)).error(),
            kernel::AppError(ErrorCode::InvalidUrl));
  EXPECT_EQ(s, before);
  ASSERT_TRUE(handle(s, create("zalo", viet60), at(1)));
  EXPECT_EQ(s.accounts.back().name, viet60);
}

// The name is checked before the look-up: an empty name for a missing id reports InvalidName, not
// AccountNotFound. A trashed account can still be renamed, and the reported Updated has recreate
// false.
TEST(AccountCommands, Rename) {
  State s = with({account("a")});
  s.accounts[0].trashed_at = 1;
  EXPECT_EQ(error_of(handle(s, cmd::Rename{AccountId("a"), " \t"}, at(1))), ErrorCode::InvalidName);
  EXPECT_EQ(error_of(handle(s, cmd::Rename{AccountId("zz"), "x"}, at(1))),
            ErrorCode::AccountNotFound);
  EXPECT_EQ(error_of(handle(s, cmd::Rename{AccountId("zz"), ""}, at(1))), ErrorCode::InvalidName);
  // The same name still counts as a change.
  EXPECT_EQ(handle(s, cmd::Rename{AccountId("a"), " a "}, at(1)).value(),
            app::Step<Evt>::changed(evt::Updated{AccountId("a"), false}));
}

// Limits traced by the cases: zoom 50 to 200 inclusive, idle minutes at least 1, names of 1 to 60
// characters and groups of up to 40 characters after trimming, and CSS and JS of up to 50,000 "a"s
// each. group40 has a space on each side, which trimming removes before the count.
TEST(AccountCommands, UpdateBounds) {
  struct Case {
    const char* patch;
    std::optional<ErrorCode> error;
  };
  const std::string css_ok = R"({"customCss":")" + repeat("a", 50'000) + R"("})";
  const std::string css_bad = R"({"customCss":")" + repeat("a", 50'001) + R"("})";
  const std::string js_bad = R"({"customJs":")" + repeat("a", 50'001) + R"("})";
  const std::string group40 = R"({"group":" )" + repeat("ấ", 40) + R"( "})";
  const std::string group41 = R"({"group":")" + repeat("ấ", 41) + R"("})";
  const std::string name61 = R"({"name":")" + repeat("ấ", 61) + R"("})";
  const std::vector<Case> cases = {
      {R"({"zoom":49})", ErrorCode::InvalidSetting},
      {R"({"zoom":201})", ErrorCode::InvalidSetting},
      {R"({"zoom":50})", {}},
      {R"({"zoom":200})", {}},
      {R"({"hibernate":{"kind":"afterIdle","minutes":0}})", ErrorCode::InvalidSetting},
      {R"({"hibernate":{"kind":"afterIdle","minutes":1}})", {}},
      {R"({"name":"  "})", ErrorCode::InvalidName},
      {name61.c_str(), ErrorCode::InvalidName},
      {group40.c_str(), {}},
      {group41.c_str(), ErrorCode::InvalidSetting},
      {css_ok.c_str(), {}},
      {css_bad.c_str(), ErrorCode::InvalidSetting},
      {js_bad.c_str(), ErrorCode::InvalidSetting},
      // Order of the checks: name, group, zoom, hibernate, CSS, JS.
      {R"({"zoom":1,"name":""})", ErrorCode::InvalidName},
  };
  for (const auto& c : cases) {
    State s = with({account("a")});
    // Each patch goes through read_account_patch from JSON, as the host's input does.
    auto patch = read_account_patch(kernel::parse(c.patch).value()).value();
    EXPECT_EQ(error_of(handle(s, cmd::Update{AccountId("a"), patch}, at(1))), c.error)
        << std::string(c.patch).substr(0, 60);
    // A bad patch is reported before the look-up.
    if (c.error) {
      EXPECT_EQ(error_of(handle(s, cmd::Update{AccountId("zz"), patch}, at(1))), c.error);
    }
  }
}

// A field set to its current value makes no change and gives the empty step. The recreate flag is
// true for media, customCss and customJs, and false for group, openExternal, zoom and hibernate.
// "group":null reads as no group given and changes nothing, while a blank group clears "g" and is
// reported with recreate false.
TEST(AccountCommands, UpdateReportsWhatChanged) {
  struct Case {
    const char* patch;
    std::optional<bool> recreate;  // none: the empty step
  };
  const Case cases[] = {
      {R"({"name":"a"})", {}},
      {R"({"name":" a "})", {}},
      {R"({"group":null})", {}},
      {R"({"group":"g"})", {}},
      {R"({"group":"  "})", false},
      {R"({"customCss":"body{}"})", {}},
      {R"({"openExternal":true})", false},
      {R"({"zoom":110})", false},
      {R"({"hibernate":{"kind":"afterIdle","minutes":3}})", false},
      {R"({"media":"allow"})", true},
      {R"({"media":"ask"})", {}},
      {R"({"customCss":""})", true},
      {R"({"customJs":"x"})", true},
  };
  for (const auto& c : cases) {
    State s = with({account("a")});
    s.accounts[0].group = "g";
    s.accounts[0].custom_css = "body{}";
    auto patch = read_account_patch(kernel::parse(c.patch).value()).value();
    auto step = handle(s, cmd::Update{AccountId("a"), patch}, at(1)).value();
    if (c.recreate) {
      EXPECT_EQ(step, app::Step<Evt>::changed(evt::Updated{AccountId("a"), *c.recreate})) << c.patch;
    } else {
      EXPECT_TRUE(step.empty()) << c.patch;
    }
  }
  State s = with({account("a")});
  // The group is trimmed when stored, and an empty string clears it to no group.
  handle(s, cmd::Update{AccountId("a"), {.group = " Nhà "}}, at(1)).value();
  EXPECT_EQ(s.accounts[0].group, "Nhà");
  handle(s, cmd::Update{AccountId("a"), {.group = ""}}, at(1)).value();
  EXPECT_FALSE(s.accounts[0].group);
}

// The password comes before the user among the parameters; every proxy built here is Http, for
// account "a".
cmd::SetProxy set_proxy(std::string host, std::uint16_t port = 8080,
                        std::optional<std::string> password = {},
                        std::optional<std::string> user = {}) {
  return cmd::SetProxy{AccountId("a"),
                       ProxyInput{ProxyKind::Http, std::move(host), port, std::move(user),
                                  std::move(password)}};
}

// Host rules from the cases: surrounding whitespace is trimmed; a plain name, a bracketed IPv6
// address or an IPv4 address is accepted; underscores, non-ASCII letters, inner spaces and blank
// hosts are refused; the limit is 253 characters. Port 0 is refused, while 1 and 65535 pass.
TEST(AccountCommands, SetProxyChecksTheHostAndPort) {
  struct Case {
    std::string host;
    std::uint16_t port;
    bool ok;
  };
  const Case cases[] = {
      {"  proxy.example.com\t", 8080, true}, {"[2001:db8::1]", 1, true},
      {"10.0.0.1", 65535, true},             {"my_proxy.lan", 8080, false},
      {"prôxy.vn", 8080, false},             {"a b", 8080, false},
      {"   ", 8080, false},                  {"h", 0, false},
      {repeat("a", 253), 80, true},          {repeat("a", 254), 80, false},
  };
  for (const auto& c : cases) {
    State s = with({account("a")});
    auto r = handle(s, set_proxy(c.host, c.port), at(1));
    EXPECT_EQ(r.has_value(), c.ok) << c.host << ":" << c.port;
    if (!c.ok) {
      EXPECT_EQ(r.error(), kernel::AppError(ErrorCode::InvalidProxy));
    }
  }
  State s = with({account("a")});
  handle(s, set_proxy(" proxy.example.com ", 3128, {}, "  "), at(1)).value();
  // A blank user is stored as no user, and an absent password with no stored one leaves
  // has_password false.
  EXPECT_EQ(s.accounts[0].proxy, (Proxy{ProxyKind::Http, "proxy.example.com", 3128, {}, false}));
  // The look-up comes first.
  EXPECT_EQ(error_of(handle(s, cmd::SetProxy{AccountId("zz"), ProxyInput{}}, at(1))),
            ErrorCode::AccountNotFound);
}

// An absent password keeps whatever was stored, and "" removes it (a StoreSecret with no
// password). A blank "  " is a real password, stored as is. Sending the same password again still
// emits StoreSecret and counts as a change. Removing the proxy also forgets its secret when it had
// one.
TEST(AccountCommands, SetProxyPasswordRule) {
  const Proxy stored{ProxyKind::Http, "h", 8080, "u", true};
  const StoreSecret forget{AccountId("a"), std::nullopt};
  struct Case {
    const char* what;
    std::optional<Proxy> old;
    std::optional<ProxyInput> input;
    std::vector<app::Effect> effects;
    bool changed;
    std::optional<Proxy> result;
  };
  const Case cases[] = {
      {"same proxy, password kept", stored, ProxyInput{ProxyKind::Http, "h", 8080, "u", {}}, {},
       false, stored},
      {"same proxy, password removed", stored, ProxyInput{ProxyKind::Http, "h", 8080, "u", ""},
       {forget}, true, Proxy{ProxyKind::Http, "h", 8080, "u", false}},
      {"empty password without a stored one", std::nullopt,
       ProxyInput{ProxyKind::Http, "h", 8080, {}, ""}, {}, true,
       Proxy{ProxyKind::Http, "h", 8080, {}, false}},
      {"blank password is a password", std::nullopt,
       ProxyInput{ProxyKind::Socks5, "h", 1, {}, "  "},
       {StoreSecret{AccountId("a"), "  "}}, true, Proxy{ProxyKind::Socks5, "h", 1, {}, true}},
      {"same password again still stored", stored,
       ProxyInput{ProxyKind::Http, "h", 8080, "u", "pw"}, {StoreSecret{AccountId("a"), "pw"}},
       true, stored},
      {"user name changes", stored, ProxyInput{ProxyKind::Http, "h", 8080, "U", {}}, {}, true,
       Proxy{ProxyKind::Http, "h", 8080, "U", true}},
      {"removed without a password", Proxy{ProxyKind::Http, "h", 1, {}, false}, std::nullopt, {},
       true, std::nullopt},
      {"removed with a password", stored, std::nullopt, {forget}, true, std::nullopt},
      {"nothing to remove", std::nullopt, std::nullopt, {}, false, std::nullopt},
  };
  for (const auto& c : cases) {
    State s = with({account("a")});
    s.accounts[0].proxy = c.old;
    auto step = handle(s, cmd::SetProxy{AccountId("a"), c.input}, at(1)).value();
    EXPECT_EQ(s.accounts[0].proxy, c.result) << c.what;
    if (!c.changed) {
      EXPECT_TRUE(step.empty()) << c.what;
      continue;
    }
    // Every proxy change is reported as Updated with recreate true, plus the case's StoreSecret
    // effects.
    auto expected = app::Step<Evt>::changed(evt::Updated{AccountId("a"), true});
    expected.effects = c.effects;
    EXPECT_EQ(step, expected) << c.what;
  }
}

// The unknown id "x" is ignored and only the first "c" counts, which gives c, a, b. Reorder emits
// no event but persists and marks the view changed. Asking for the current order, or for nothing,
// gives the empty step.
TEST(AccountCommands, Reorder) {
  State s = with({account("a"), account("b"), account("c")});
  auto step = handle(s, cmd::Reorder{{AccountId("c"), AccountId("x"), AccountId("a"),
                                      AccountId("c")}},
                     at(1))
                  .value();
  EXPECT_EQ(ids(s), (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_TRUE(step.events.empty());
  EXPECT_TRUE(step.persist && step.view_changed);
  EXPECT_TRUE(handle(s, cmd::Reorder{{AccountId("c"), AccountId("a")}}, at(1))->empty());
  EXPECT_TRUE(handle(s, cmd::Reorder{}, at(1))->empty());
  // Only b is named, so b moves to the front and c, a keep their relative order.
  reorder(s.accounts, {AccountId("b")});
  EXPECT_EQ(ids(s), (std::vector<std::string>{"b", "c", "a"}));
}

// Restore and Purge of a live account both report NotInTrash, and a second Trash reports
// AlreadyInTrash. Restore puts a back in its place, so the order stays a, b.
TEST(AccountCommands, TrashRestorePurge) {
  State s = with({account("a", "zalo", 1), account("b", "zalo", 2)});
  const AccountId a("a");
  EXPECT_EQ(error_of(handle(s, cmd::Restore{a}, at(1))), ErrorCode::NotInTrash);
  EXPECT_EQ(error_of(handle(s, cmd::Purge{a}, at(1))), ErrorCode::NotInTrash);
  EXPECT_EQ(error_of(handle(s, cmd::Trash{AccountId("zz")}, at(1))), ErrorCode::AccountNotFound);
  EXPECT_EQ(handle(s, cmd::Trash{a}, at(10)).value(), app::Step<Evt>::changed(evt::Trashed{a}));
  EXPECT_EQ(s.accounts[0].trashed_at, 10u);
  EXPECT_EQ(error_of(handle(s, cmd::Trash{a}, at(11))), ErrorCode::AlreadyInTrash);
  EXPECT_EQ(handle(s, cmd::Restore{a}, at(12)).value(), app::Step<Evt>::changed(evt::Restored{a}));
  EXPECT_EQ(ids(s), (std::vector<std::string>{"a", "b"}));

  handle(s, cmd::Trash{a}, at(13)).value();
  s.accounts[0].proxy = Proxy{ProxyKind::Http, "h", 1, {}, true};
  // Purge removes the account, queues its profile and, because the proxy had a password, deletes
  // the secret. A second Purge finds no account.
  auto step = handle(s, cmd::Purge{a}, at(14)).value();
  auto expected = app::Step<Evt>::changed(evt::Purged{a, profile(1)});
  expected.effects = {StoreSecret{a, std::nullopt}};
  EXPECT_EQ(step, expected);
  EXPECT_EQ(ids(s), (std::vector<std::string>{"b"}));
  EXPECT_EQ(s.purge_queue, (std::vector<ProfileId>{profile(1)}));
  EXPECT_EQ(error_of(handle(s, cmd::Purge{a}, at(15))), ErrorCode::AccountNotFound);
}

// Two accounts share id "a"; only the trashed one (profile 1) may be removed.
TEST(AccountCommands, PurgeNeverTakesALiveAccountSharingTheId) {
  State s = with({account("a", "zalo", 1), account("a", "zalo", 2)});
  s.accounts[0].trashed_at = 1;
  handle(s, cmd::Purge{AccountId("a")}, at(2)).value();
  ASSERT_EQ(s.accounts.size(), 1u);
  EXPECT_EQ(s.accounts[0].profile, profile(2));
}

// Account a was trashed at 1000, b at 2000 and d at 1500, while c is live. At 1000 + R - 1 none
// has expired. At 2000 + R all three have, and they are reported in list order. No StoreSecret is
// emitted because none has a password. Their profiles are appended after profile(7), which was
// already queued.
TEST(AccountCommands, ExpiryAfterThirtyDays) {
  State s = with({account("a", "zalo", 1), account("b", "zalo", 2), account("c", "zalo", 3),
                  account("d", "zalo", 4)});
  s.accounts[0].trashed_at = 1000;
  s.accounts[1].trashed_at = 2000;
  s.accounts[3].trashed_at = 1500;
  s.purge_queue = {profile(7)};
  EXPECT_TRUE(handle(s, cmd::PurgeExpired{}, at(1000 + kTrashRetentionMs - 1))->empty());
  EXPECT_TRUE(handle(s, cmd::PurgeExpired{}, at(0))->empty());  // clock behind the trash time
  auto step = handle(s, cmd::PurgeExpired{}, at(2000 + kTrashRetentionMs)).value();
  EXPECT_EQ(step.events, (std::vector<Evt>{evt::Purged{AccountId("a"), profile(1)},
                                           evt::Purged{AccountId("b"), profile(2)},
                                           evt::Purged{AccountId("d"), profile(4)}}));
  EXPECT_TRUE(step.effects.empty());
  EXPECT_EQ(ids(s), (std::vector<std::string>{"c"}));
  EXPECT_EQ(s.purge_queue, (std::vector<ProfileId>{profile(7), profile(1), profile(2), profile(4)}));

  // EmptyTrash ignores age: c, trashed at 5, goes at 6. With nothing in the trash the step is
  // empty.
  EXPECT_TRUE(handle(s, cmd::EmptyTrash{}, at(1))->empty());
  s.accounts[0].trashed_at = 5;
  EXPECT_EQ(handle(s, cmd::EmptyTrash{}, at(6))->events.size(), 1u);
  EXPECT_TRUE(s.accounts.empty());
}

TEST(AccountCommands, ProfilesRemovedAndBoot) {
  State s = with({account("a", "zalo", 1), account("b", "zalo", 2)});
  s.accounts[1].trashed_at = 1;
  s.purge_queue = {profile(7), profile(8), profile(9)};
  // A single PurgeDataStores carries the queue in its order and the profiles of every account, the
  // trashed b included.
  EXPECT_EQ(boot_effects(s),
            (std::vector<app::Effect>{app::effect::PurgeDataStores{
                {profile(7), profile(8), profile(9)}, {profile(1), profile(2)}}}));

  // Neither profile(1) (an account's profile) nor profile(5) is in the queue, so nothing changes.
  EXPECT_TRUE(handle(s, cmd::ProfilesRemoved{{profile(1), profile(5)}}, at(1))->empty());
  auto step = handle(s, cmd::ProfilesRemoved{{profile(9), profile(7)}}, at(1)).value();
  EXPECT_TRUE(step.persist);
  EXPECT_FALSE(step.view_changed);
  EXPECT_TRUE(step.events.empty());
  // Removing 9 and 7 leaves 8. Only the saved queue changed, so the step persists without a view
  // change.
  EXPECT_EQ(s.purge_queue, (std::vector<ProfileId>{profile(8)}));
}

}  // namespace
}  // namespace vardeko_core::accounts
