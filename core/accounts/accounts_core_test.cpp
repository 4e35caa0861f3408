// The accounts commands as the host sends them: through the core's turn.
#include <gtest/gtest.h>

#include "core/accounts/accounts.h"
#include "core/app/core.h"
#include "core/app/core_test_support.h"

namespace vardeko_core::accounts {
namespace {

using app::testing::account;
using app::testing::effect_names;
using app::testing::effects_of;
using kernel::AppError;
using kernel::ErrorCode;

// Drives the accounts commands through app::Core::handle the way the host does, and checks what
// each turn reports: its error, whether it persists, its effects and its UI updates. core_with
// builds a core from persisted accounts, and each test then feeds it commands, effect results or
// ticks. The tests follow a proxy password from SetProxy to a StoreSecret effect, and a failed
// store back to the account's has_password flag. They also check that refusals leave the accounts
// section untouched. T0 is the fixed clock, in milliseconds, passed as "now" to each turn.
constexpr std::uint64_t T0 = 1'700'000'000'000;

// Wraps `list` in a Persisted record and shares the built-in recipe catalog with the core as a
// const pointer.
app::Core core_with(std::vector<Account> list) {
  app::Persisted p;
  p.accounts.accounts = std::move(list);
  return app::Core(std::move(p), std::make_shared<const recipes::Catalog>(recipes::Catalog::builtin()));
}

// All cases run in turn on one core, so any change a refusal made would show up at the next
// comparison with `before`.
TEST(AccountsThroughCore, RefusalLeavesEverythingAsItWas) {
  auto core = core_with({account("a")});
  const State before = core.accounts;
  // One past the 60-character name limit that accounts_test checks.
  const std::string name61(61, 'x');
  struct Case {
    Cmd cmd;
    AppError error;
  };
  // The cases are an ftp address for a custom recipe (InvalidUrl), zoom 201 (InvalidSetting), port
  // 0 (InvalidProxy), and Restore of a live account (NotInTrash).
  const Case cases[] = {
      {cmd::Create{NewAccount{AccountId("n"), {}, "zalo", name61, {}}},
       AppError(ErrorCode::InvalidName)},
      {cmd::Create{NewAccount{AccountId("n"), {}, "custom", "", "ftp://x.com"}},
       AppError(ErrorCode::InvalidUrl)},
      {cmd::Update{AccountId("a"), {.zoom = 201}}, AppError(ErrorCode::InvalidSetting)},
      {cmd::SetProxy{AccountId("a"), ProxyInput{ProxyKind::Http, "h", 0, {}, "pw"}},
       AppError(ErrorCode::InvalidProxy)},
      {cmd::Restore{AccountId("a")}, AppError(ErrorCode::NotInTrash)},
  };
  for (const auto& c : cases) {
    auto out = core.handle(c.cmd, T0);
    EXPECT_EQ(out.error, c.error);
    EXPECT_FALSE(out.persist);
    EXPECT_TRUE(out.effects.empty());
    EXPECT_TRUE(out.ui.empty());
    EXPECT_EQ(core.accounts, before);
  }
}

// The password may travel only in the StoreSecret effect. Neither the persisted JSON nor the
// snapshot JSON may contain it, and the account keeps only the has_password flag.
TEST(AccountsThroughCore, PasswordGoesToTheKeychainOnly) {
  auto core = core_with({account("a")});
  auto out = core.handle(Cmd{cmd::SetProxy{AccountId("a"),
                                           ProxyInput{ProxyKind::Socks5, " h ", 1080, "u", "s3cret"}}},
                         T0);
  ASSERT_FALSE(out.error);
  EXPECT_TRUE(out.persist);
  ASSERT_EQ(effects_of<app::effect::StoreSecret>(out).size(), 1u);
  EXPECT_EQ(effects_of<app::effect::StoreSecret>(out)[0]->password, "s3cret");
  EXPECT_EQ(kernel::dump(app::to_json(core.persisted())).find("s3cret"), std::string::npos);
  EXPECT_EQ(kernel::dump(to_json(core.snapshot())).find("s3cret"), std::string::npos);
  EXPECT_TRUE(core.accounts.accounts[0].proxy->has_password);

  // The same proxy again without a password changes nothing.
  auto again = core.handle(Cmd{cmd::SetProxy{AccountId("a"),
                                             ProxyInput{ProxyKind::Socks5, "h", 1080, "u", {}}}},
                           T0);
  // The first host " h " was stored trimmed as "h", so this input equals the stored proxy. An
  // absent password keeps the stored one, which leaves nothing to persist or store.
  EXPECT_FALSE(again.persist);
  EXPECT_TRUE(again.effects.empty());
}

// Both accounts first get a stored password, so clearing one flag can be told apart from clearing
// both.
TEST(AccountsThroughCore, FailedKeychainStoreClearsThePasswordFlag) {
  auto core = core_with({account("a"), account("b")});
  for (const char* id : {"a", "b"})
    core.handle(Cmd{cmd::SetProxy{AccountId(id), ProxyInput{ProxyKind::Http, "h", 8080, "u", "pw"}}},
                T0);
  const AppError keychain(ErrorCode::StorageFailed, "keychain");

  // A failed delete names no account: nothing but the notice.
  auto deleted = core.handle(app::EffectResult{app::result::PersistFailed{keychain}}, T0);
  // A PersistFailed with no account id changes no flag and produces exactly one UI update, the
  // notice.
  EXPECT_FALSE(deleted.persist);
  EXPECT_EQ(app::testing::ui_names(deleted).size(), 1u);
  EXPECT_TRUE(core.accounts.find(AccountId("a"))->proxy->has_password);

  // A failed store: the account no longer claims a password, the change is
  // saved and shown, and the user still gets the storage error.
  auto stored = core.handle(
      app::EffectResult{app::result::PersistFailed{keychain, AccountId("a")}}, T0);
  // The failure is reported through the notice, not through the turn's error. The notice's UI name
  // carries the rev after this turn.
  EXPECT_FALSE(stored.error);
  EXPECT_TRUE(stored.persist);
  EXPECT_FALSE(core.accounts.find(AccountId("a"))->proxy->has_password);
  EXPECT_TRUE(core.accounts.find(AccountId("b"))->proxy->has_password);
  const auto names = app::testing::ui_names(stored);
  EXPECT_NE(std::find(names.begin(), names.end(), "notice@" + std::to_string(core.rev)),
            names.end());

  // Again, or for an account that is gone: nothing changes but the notice.
  for (const char* id : {"a", "gone"}) {
    // Account a's flag is already clear, and "gone" matches no account, so neither result has
    // anything to save.
    auto again = core.handle(
        app::EffectResult{app::result::PersistFailed{keychain, AccountId(id)}}, T0);
    EXPECT_FALSE(again.persist) << id;
    EXPECT_FALSE(again.error) << id;
  }
}

TEST(AccountsThroughCore, TickPurgesAtExactlyThirtyDays) {
  auto core = core_with({account("a", "An", 1), account("b", "Bình", 2)});
  core.handle(Cmd{cmd::Trash{AccountId("a")}}, T0);
  // Trash ran at T0, so a.trashed_at is T0. Setting the password flag directly makes the purge
  // also emit a StoreSecret to delete the secret.
  core.accounts.accounts[0].proxy = Proxy{ProxyKind::Http, "h", 1, {}, true};

  // One millisecond short of the retention: nothing is removed and nothing persists.
  auto early = core.handle(app::command::Tick{}, T0 + kTrashRetentionMs - 1);
  EXPECT_EQ(core.accounts.accounts.size(), 2u);
  EXPECT_FALSE(early.persist);

  // An elapsed time equal to kTrashRetentionMs already counts as expired.
  auto out = core.handle(app::command::Tick{}, T0 + kTrashRetentionMs);
  EXPECT_TRUE(out.persist);
  ASSERT_EQ(core.accounts.accounts.size(), 1u);
  EXPECT_EQ(core.accounts.accounts[0].id, AccountId("b"));
  EXPECT_EQ(core.accounts.purge_queue, std::vector<ProfileId>{account("a", "", 1).profile});
  auto names = effect_names(out);
  // The StoreSecret comes from the purged proxy's has_password flag.
  EXPECT_NE(std::find(names.begin(), names.end(), "StoreSecret"), names.end());

  // The state written for the file reads back as the same accounts section.
  auto back = read_state(app::to_json(core.persisted())["accounts"]);
  // Writing the accounts section and reading it back gives equal state, the purge queue included.
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, core.accounts);
}

}  // namespace
}  // namespace vardeko_core::accounts
