/*
 * Drives Core through whole turns and checks what each Output carries: the order of effects, the
 * numbering of view messages by the revision counter, when a save is asked for, and when a refusal
 * comes back. Each test builds a Core from a Persisted value and the shared test catalog, sends
 * commands with an explicit time, then reads both the Output and the Core's public fields. Several
 * tests set those fields directly before a turn, since the state machine reads only its own state,
 * the command and the time. Tray, tick, menu and persistence cases sit in their own groups.
 */
#include "core/app/core.h"

#include <gtest/gtest.h>

#include "core/app/core_test_support.h"

namespace vardeko_core::app {
namespace {

using testing::account;
using testing::effect_names;
using testing::effects_of;
using testing::test_catalog;
using testing::ui_names;
using Names = std::vector<std::string>;

// The turn time used throughout, in ms as Ctx::now expects; every scheduled tick is checked
// against it plus one interval.
constexpr std::uint64_t T0 = 1'700'000'000'000;

// A start with the lock enabled, two accounts with distinct profile numbers and one extra profile
// in the purge queue, so Boot has something to purge and something to lock.
Persisted locked_start() {
  Persisted p;
  p.security.settings.enabled = true;
  p.accounts.accounts = {account("a", "An", 1), account("b", "Bình", 2)};
  p.accounts.purge_queue = {ProfileId(kernel::Uuid{9})};
  return p;
}

// Boot must lock the core, since the lock is enabled, and report its effects in a fixed order; the
// view messages come as security then sessions.
TEST(CoreTurn, BootOrdersEffectsAndNumbersMessages) {
  Core core(locked_start(), test_catalog());
  auto out = core.handle(command::Boot{{420, 5}}, T0);

  EXPECT_EQ(core.env, (kernel::Env{420, 5}));
  EXPECT_TRUE(core.security.locked);
  // The sessions start before the lock reaches them: the first account opens
  // in the background, then the lock's reaction focuses the front end.
  EXPECT_EQ(effect_names(out), (Names{"PurgeDataStores", "SetAutostart", "SetGlobalShortcut",
                                      "CreateWebview", "SetBadge", "ScheduleTick", "FocusShell",
                                      "UpdateTray"}));
  auto purge = effects_of<effect::PurgeDataStores>(out);
  ASSERT_EQ(purge.size(), 1u);
  // The purge effect carries the queue unchanged, and one profile per account, here two.
  EXPECT_EQ(purge[0]->queued, core.accounts.purge_queue);
  EXPECT_EQ(purge[0]->profiles.size(), 2u);
  // The first tick is asked for one interval after the turn time: T0 + 60,000 ms, matching
  // kTickIntervalMs.
  EXPECT_EQ(effects_of<effect::ScheduleTick>(out)[0]->at, T0 + 60'000);
  EXPECT_EQ(effects_of<effect::SetBadge>(out)[0]->count, 0u);
  // The first tray build always goes out, even with nothing to show.
  auto tray = effects_of<effect::UpdateTray>(out)[0]->view;
  EXPECT_TRUE(tray.items.empty());
  EXPECT_TRUE(tray.lock_enabled);

  // Each state change takes the next revision, so two messages leave rev at 2; only the security
  // module's event is reported back.
  EXPECT_EQ(ui_names(out), (Names{"security@1", "sessions@2"}));
  EXPECT_EQ(core.rev, 2u);
  ASSERT_EQ(out.events.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<security::Evt>(out.events[0]));
}

// snapshot() reads the revision without bumping it, and the counter keeps counting from one turn
// to the next.
TEST(CoreTurn, RevisionsRunOnAcrossTurnsAndSnapshotDoesNotAdvance) {
  Core core(locked_start(), test_catalog());
  core.handle(command::Boot{}, T0);
  EXPECT_EQ(core.snapshot().rev, 2u);
  EXPECT_EQ(core.snapshot().rev, 2u);

  // Nothing changes: no messages, the revision stays.
  auto quiet = core.handle(security::Cmd{security::cmd::Lock{}}, T0 + 1);
  EXPECT_TRUE(quiet.ui.empty());
  EXPECT_TRUE(quiet.effects.empty());
  EXPECT_EQ(core.rev, 2u);

  // State changes come before notices, each with the next number.
  core.handle(security::Cmd{security::cmd::Unlock{}}, T0 + 2);
  EXPECT_EQ(core.rev, 3u);
  // A failed save becomes a notice, not a refusal and not a new save request; it is numbered 4,
  // following the unlock's 3.
  auto out = core.handle(EffectResult{result::PersistFailed{AppError(kernel::ErrorCode::StorageFailed, "disk")}}, T0 + 3);
  EXPECT_EQ(ui_names(out), (Names{"notice@4"}));
  EXPECT_FALSE(out.error);
  EXPECT_FALSE(out.persist);
  EXPECT_EQ(kernel::dump(to_json(out.ui[0])),
            R"({"type":"notice","rev":4,"notice":{"kind":"error","error":{"code":"storage_failed","detail":"disk"}}})");
}

// Outcomes of host effects turn into notices or into commands for the module they concern; the
// three notices take revisions 1 to 3 in order.
TEST(CoreTurn, EffectResultsBecomeNoticesOrModuleCommands) {
  Core core(Persisted{}, test_catalog());
  // Results holding an expected are built in place: g++ 12 at -O2 takes the move of an
  // expected that holds its value for a read of the unset error (maybe-uninitialized).
  auto exported = core.handle(
      EffectResult{std::in_place_type<result::LogsExported>, std::string("/tmp/x.zip")}, T0);
  EXPECT_EQ(kernel::dump(to_json(exported.ui.at(0))),
            R"({"type":"notice","rev":1,"notice":{"kind":"logsExported","path":"/tmp/x.zip"}})");
  auto failed = core.handle(
      EffectResult{result::LogsExported{std::unexpected(AppError(kernel::ErrorCode::Internal))}}, T0);
  ASSERT_EQ(failed.ui.size(), 1u);
  EXPECT_EQ(kernel::dump(to_json(failed.ui[0])),
            R"({"type":"notice","rev":2,"notice":{"kind":"error","error":{"code":"internal"}}})");

  auto shortcut = core.handle(
      EffectResult{result::ShortcutFailed{AppError(kernel::ErrorCode::ShortcutFailed, "x")}}, T0);
  EXPECT_EQ(ui_names(shortcut), (Names{"notice@3"}));

  // An outcome for an account nobody knows is not a refusal.
  auto created = core.handle(EffectResult{result::WebviewCreated{AccountId("ghost")}}, T0);
  EXPECT_FALSE(created.error);

  // Authentication outcomes reach the lock.
  core.security.settings.enabled = true;
  core.security.locked = core.security.authenticating = true;
  auto unlocked = core.handle(EffectResult{result::Authenticated{true}}, T0);
  EXPECT_FALSE(core.security.locked);
  EXPECT_EQ(ui_names(unlocked), (Names{"security@4"}));
}

// Shutdown changes nothing the front end sees and asks the host for nothing but a save.
TEST(CoreTurn, ShutdownOnlyAsksForASave) {
  Core core(locked_start(), test_catalog());
  auto out = core.handle(command::Shutdown{}, T0);
  EXPECT_TRUE(out.persist);
  EXPECT_TRUE(out.effects.empty());
  EXPECT_TRUE(out.ui.empty());
}

// One tick just before the pause end and one exactly at it: the pause clears when now reaches
// paused_until, which both saves and sends a notifications message, and a tick is rescheduled
// either way.
TEST(CoreTick, PauseEndsExactlyAtItsTime) {
  for (std::uint64_t now : {T0 - 1, T0}) {
    Core core(Persisted{}, test_catalog());
    core.notifications.paused_until = T0;
    auto out = core.handle(command::Tick{}, now);
    const bool ended = now >= T0;
    EXPECT_EQ(core.notifications.paused_until.has_value(), !ended) << now;
    EXPECT_EQ(out.persist, ended) << now;
    EXPECT_EQ(ui_names(out), ended ? Names{"notifications@1"} : Names{}) << now;
    EXPECT_EQ(effects_of<effect::ScheduleTick>(out).at(0)->at, now + 60'000);
  }
}

// Idle seconds are compared with minutes times 60: 15 minutes locks at 900 s but not at 899, zero
// minutes locks with no idle time, and no idle limit never locks.
TEST(CoreTick, IdleLockAtTheBoundary) {
  struct Case {
    std::optional<std::uint32_t> minutes;
    std::uint64_t idle_secs;
    bool locks;
  };
  const Case cases[] = {
      {15, 899, false}, {15, 900, true}, {5, 299, false}, {5, 300, true},
      {0, 0, true},     {std::nullopt, 1'000'000, false},
  };
  for (const auto& c : cases) {
    Core core(Persisted{}, test_catalog());
    core.security.settings.enabled = true;
    core.security.settings.idle_minutes = c.minutes;
    core.handle(command::Tick{{0, c.idle_secs}}, T0);
    EXPECT_EQ(core.security.locked, c.locks) << c.idle_secs;
  }
}

// The tray lists only accounts outside the trash that have unread messages, and UpdateTray goes
// out only when the rebuilt view differs from the one last sent.
TEST(CoreTray, SentOnlyWhenItDiffersAndNeverListsTrash) {
  Persisted p;
  p.accounts.accounts = {account("a", "An"), account("b", "Bình"), account("c", "Chi")};
  p.accounts.accounts[1].trashed_at = T0;
  Core core(std::move(p), test_catalog());
  core.unread.counts = {{AccountId("a"), 2}, {AccountId("b"), 5}};
  core.unread.total = 7;
  auto boot = core.handle(command::Boot{}, T0);
  auto tray = effects_of<effect::UpdateTray>(boot).at(0)->view;
  ASSERT_EQ(tray.items.size(), 1u);
  // Account c has no unread count and b is trashed, so a is the sole item.
  EXPECT_EQ(tray.items[0], (TrayItem{AccountId("a"), "An", 2}));
  EXPECT_EQ(tray.total, 7u);  // the total counts every entry
  EXPECT_FALSE(tray.paused);

  // A security change rebuilds the tray; the view differs only in lock_enabled.
  security::LockSettings on;
  on.enabled = true;
  auto enable = core.handle(security::Cmd{security::cmd::SetSettings{on}}, T0);
  ASSERT_EQ(effects_of<effect::UpdateTray>(enable).size(), 1u);
  EXPECT_TRUE(effects_of<effect::UpdateTray>(enable)[0]->view.lock_enabled);
  EXPECT_EQ(effect_names(enable).back(), "UpdateTray");

  // Locking changes the security view but not the tray.
  auto lock = core.handle(security::Cmd{security::cmd::Lock{}}, T0);
  EXPECT_TRUE(effects_of<effect::UpdateTray>(lock).empty());
  EXPECT_EQ(ui_names(lock), (Names{"security@3"}));
}

// The snapshot's JSON keys come in a fixed order, rev first and network last, and trashed accounts
// still appear in the accounts view.
TEST(CoreSnapshot, HoldsEveryViewInOrder) {
  Persisted p;
  p.accounts.accounts = {account("a", "An")};
  p.accounts.accounts[0].trashed_at = T0;
  Core core(std::move(p), test_catalog());
  auto j = to_json(core.snapshot());
  std::vector<std::string> keys;
  for (auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (Names{"rev", "catalog", "accounts", "sessions", "unread", "notifications",
                         "settings", "security", "network"}));
  EXPECT_EQ(j["catalog"]["recipes"].size(), 2u);
  EXPECT_EQ(j["accounts"]["accounts"].size(), 1u);  // trashed accounts are shown
  EXPECT_EQ(kernel::dump(j["security"]),
            R"({"settings":{"enabled":false,"idleMinutes":15,"onScreenLock":true},"locked":false,"authenticating":false})");
}

// The core takes last_active from the saved sessions; saving writes the current active account
// instead, leaves out the locked flag, and stamps version 1.
TEST(CorePersisted, TakesTheActiveAccountAndOnlyLockSettings) {
  Persisted p;
  p.sessions.last_active = AccountId("old");
  Core core(std::move(p), test_catalog());
  EXPECT_EQ(core.last_active, AccountId("old"));
  core.sessions.active = AccountId("now");
  core.security.locked = true;
  auto saved = core.persisted();
  EXPECT_EQ(saved.sessions.last_active, AccountId("now"));
  EXPECT_FALSE(saved.security.locked);
  EXPECT_EQ(saved.version, 1u);
}

// command_name gives at most two levels of the command's name, joined by "::".
TEST(CommandNames, FirstTwoNamesOfTheDiagnosticForm) {
  EXPECT_EQ(command_name(command::Boot{}), "Boot::Env");
  EXPECT_EQ(command_name(command::Shutdown{}), "Shutdown");
  EXPECT_EQ(command_name(command::Menu{menu::Zoom{ZoomStep::In}}), "Menu::Zoom");
  EXPECT_EQ(command_name(command::Menu{menu::ZoomAccount{AccountId("a"), ZoomStep::In}}),
            "Menu::ZoomAccount");
  EXPECT_EQ(command_name(sessions::Cmd{sessions::cmd::Cover{true}}), "Sessions::Cover");
  EXPECT_EQ(command_name(EffectResult{std::in_place_type<result::LogsExported>, std::string("p")}),
            "EffectResult::LogsExported");
}

// Positions are checked directly because the host logs effects by number; reordering the variant
// would change these indices.
TEST(Effects, PositionsAreStable) {
  EXPECT_EQ(Effect(effect::UpdateTray{}).index(), 17u);
  EXPECT_EQ(Effect(effect::ScheduleTick{}).index(), 23u);
  EXPECT_EQ(effect_name(Effect(effect::SetBadge{})), "SetBadge");
}

}  // namespace
}  // namespace vardeko_core::app

namespace vardeko_core::app {
namespace {

// Builds a core from a bare account list, without booting it.
Core core_with(std::vector<accounts::Account> list) {
  Persisted p;
  p.accounts.accounts = std::move(list);
  return Core(std::move(p), testing::test_catalog());
}

// "a" is the active account, "d" a detached one: the menu's zoom steps the
// active account, the one that names an account steps that account alone.
TEST(CoreMenu, ZoomStepsTheActiveAccountOrTheOneNamed) {
  struct Case {
    MenuCmd zoom;
    std::uint16_t from;  // of the account the step is for
    std::uint16_t to;
  };
  const AccountId d("d");
  // Zoom steps by 10 within 50 to 200 and resets to 100: 195 in stops at 200, 61 out gives 51, 55
  // out stops at 50, and 5 out jumps up to 50.
  const Case cases[] = {
      {menu::Zoom{ZoomStep::In}, 195, 200},
      {menu::Zoom{ZoomStep::In}, 200, 200},
      {menu::Zoom{ZoomStep::Out}, 55, 50},
      {menu::Zoom{ZoomStep::Out}, 61, 51},
      // Only possible from a hand-edited file: out to the lower bound.
      {menu::Zoom{ZoomStep::Out}, 5, 50},
      {menu::Zoom{ZoomStep::Reset}, 150, 100},
      {menu::ZoomAccount{d, ZoomStep::In}, 100, 110},
      {menu::ZoomAccount{d, ZoomStep::In}, 195, 200},
      {menu::ZoomAccount{d, ZoomStep::Out}, 61, 51},
      {menu::ZoomAccount{d, ZoomStep::Out}, 5, 50},
      {menu::ZoomAccount{d, ZoomStep::Reset}, 150, 100},
  };
  for (const auto& c : cases) {
    const bool named = std::holds_alternative<menu::ZoomAccount>(c.zoom);
    SCOPED_TRACE(std::string(named ? "named " : "active ") + std::to_string(c.from));
    auto active = testing::account("a");
    auto detached = testing::account("d");
    (named ? detached : active).zoom = c.from;
    Core core = core_with({active, detached});
    core.sessions.active = AccountId("a");
    core.sessions.detached = {d};
    core.sessions.phases = {{AccountId("a"), sessions::Phase::Ready}, {d, sessions::Phase::Ready}};
    auto out = core.handle(command::Menu{c.zoom}, T0);
    EXPECT_FALSE(out.error);
    const auto& stepped = core.accounts.accounts[named ? 1 : 0];
    const auto& other = core.accounts.accounts[named ? 0 : 1];
    EXPECT_EQ(stepped.zoom, c.to);
    EXPECT_EQ(other.zoom, 100);
    // A new zoom is saved, and the account's own page takes it.
    const bool changed = c.from != c.to;
    EXPECT_EQ(out.persist, changed);
    auto zooms = effects_of<effect::SetWebviewZoom>(out);
    ASSERT_EQ(zooms.size(), changed ? 1u : 0u);
    if (changed) {
      EXPECT_EQ(*zooms[0], (effect::SetWebviewZoom{stepped.id, c.to}));
    }
  }

  // Without an active account, or for an account not in the list, nothing happens.
  for (const MenuCmd& zoom : {MenuCmd{menu::Zoom{ZoomStep::In}},
                              MenuCmd{menu::ZoomAccount{AccountId("gone"), ZoomStep::In}}}) {
    Core idle = core_with({testing::account("a")});
    auto out = idle.handle(command::Menu{zoom}, T0);
    EXPECT_TRUE(out.ui.empty());
    EXPECT_TRUE(out.effects.empty());
    EXPECT_FALSE(out.error);
    EXPECT_FALSE(out.persist);
    EXPECT_EQ(idle.accounts.accounts[0].zoom, 100);
  }
}

// A refused command returns its error and nothing else: no messages, no save, and the revision
// stays 0.
TEST(CoreTurn, RefusedCommandCarriesTheErrorAndNoMessages) {
  Core core = core_with({testing::account("a")});
  auto out = core.handle(accounts::Cmd{accounts::cmd::Rename{AccountId("nobody"), "X"}}, T0);
  ASSERT_TRUE(out.error);
  EXPECT_EQ(out.error->code, kernel::ErrorCode::AccountNotFound);
  EXPECT_TRUE(out.ui.empty());
  EXPECT_FALSE(out.persist);
  EXPECT_EQ(core.rev, 0u);
}

// Unread counts are set between turns, so the tray picks them up only at the next rebuild, here
// the one caused by renaming b.
TEST(CoreTray, RenameResendsTheTrayOnlyForAccountsWithUnread) {
  Core core = core_with({testing::account("a", "An"), testing::account("b", "Bình")});
  core.handle(command::Boot{}, T0);
  core.unread.counts = {{AccountId("a"), 3}};
  core.unread.total = 3;
  // The tray learns of the count at the next rebuild.
  auto first = core.handle(accounts::Cmd{accounts::cmd::Rename{AccountId("b"), "Bảo"}}, T0);
  ASSERT_EQ(effects_of<effect::UpdateTray>(first).size(), 1u);
  EXPECT_TRUE(first.persist);

  // Renaming b again rebuilds the same tray, since b has no unread and is not listed, so nothing
  // is sent.
  auto quiet = core.handle(accounts::Cmd{accounts::cmd::Rename{AccountId("b"), "Bích"}}, T0);
  EXPECT_TRUE(effects_of<effect::UpdateTray>(quiet).empty());
  EXPECT_EQ(ui_names(quiet).size(), 1u);  // the accounts view still changes

  // a is listed, so its new name changes the tray item and the tray is sent.
  auto renamed = core.handle(accounts::Cmd{accounts::cmd::Rename{AccountId("a"), "Anh"}}, T0);
  auto tray = effects_of<effect::UpdateTray>(renamed);
  ASSERT_EQ(tray.size(), 1u);
  EXPECT_EQ(tray[0]->view.items.at(0).name, "Anh");
}

}  // namespace
}  // namespace vardeko_core::app

namespace vardeko_core::app {
namespace {

// ActivateIndex counts positions among untrashed accounts only: with b trashed, index 1 is c, and
// index 2 falls past the end and does nothing, without a refusal.
TEST(CoreMenu, ActivateIndexCountsOnlyAccountsOutsideTheTrash) {
  auto b = testing::account("b", "", 2);
  b.trashed_at = T0;
  Core core = core_with({testing::account("a", "", 1), b, testing::account("c", "", 3)});
  core.handle(command::Boot{}, T0);
  core.handle(command::Menu{menu::ActivateIndex{1}}, T0 + 1);
  EXPECT_EQ(core.sessions.active, AccountId("c"));
  auto none = core.handle(command::Menu{menu::ActivateIndex{2}}, T0 + 2);
  EXPECT_EQ(core.sessions.active, AccountId("c"));
  EXPECT_FALSE(none.error);
  EXPECT_TRUE(none.effects.empty());
}

}  // namespace
}  // namespace vardeko_core::app

#include "core/app/persisted_test_support.h"

namespace vardeko_core::app {
namespace {

// Reading then writing the sample state gives back the same text, and a core built from another
// core's persisted() shows the same snapshot after Boot.
TEST(CorePersisted, ASavedStateLoadsIntoTheSameCore) {
  Persisted p = testing::sample_state();
  const std::string text = write_persisted(p);

  auto read = read_persisted(kernel::parse(text).value());
  ASSERT_TRUE(read) << read.error();
  Core first(std::move(*read), testing::test_catalog());
  // The last active account counts again once Boot has brought it back.
  first.handle(command::Boot{}, T0);
  Core second(first.persisted(), testing::test_catalog());
  second.handle(command::Boot{}, T0);
  EXPECT_EQ(write_persisted(first.persisted()), text);
  EXPECT_EQ(kernel::dump(to_json(first.snapshot())), kernel::dump(to_json(second.snapshot())));
}

}  // namespace
}  // namespace vardeko_core::app
