// Page notifications on their whole road through the core's turn: the bridge's
// window and clipping, then the policy, then the Notify effect.
#include <gtest/gtest.h>

#include "core/app/core.h"
#include "core/app/core_test_support.h"

namespace vardeko_core::notifications {
namespace {

using app::testing::account;
using app::testing::effects_of;
using app::testing::test_catalog;
using app::testing::ui_names;
using Names = std::vector<std::string>;

// Fixed start time in milliseconds. Every turn in these tests is stamped relative to it.
constexpr std::uint64_t T0 = 1'700'000'000'000;

// Builds a core with one account "a" named "An" and sends Boot. With lock_enabled set, the booted
// core starts locked.
app::Core booted(bool lock_enabled = false) {
  app::Persisted p;
  p.accounts.accounts = {account("a", "An", 1)};
  p.security.settings.enabled = lock_enabled;
  app::Core core(std::move(p), test_catalog());
  core.handle(app::command::Boot{}, T0);
  return core;
}

// Sends a page Notify from account "a" with the padded body " Xin chào " and tag "n7". The title
// is a parameter so tests can check its trimming.
app::Output page_notify(app::Core& core, std::string title, std::uint64_t now = T0) {
  return core.handle(bridge::Cmd{bridge::cmd::Page{
                         AccountId("a"), bridge::page::Notify{std::move(title), " Xin chào ", "n7"}}},
                     now);
}

TEST(NotifyThroughCore, PageNotificationBecomesNotifyEffect) {
  auto core = booted();
  // Title and body are trimmed on the way through, so "  Lan  " arrives as "Lan".
  auto out = page_notify(core, "  Lan  ");
  auto n = effects_of<app::effect::Notify>(out);
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(*n[0], (app::effect::Notify{AccountId("a"), "An", "Lan", "Xin chào", "n7"}));
  EXPECT_EQ(out.effects.size(), 1u);
  EXPECT_TRUE(out.ui.empty());  // the bridge has no view
  EXPECT_FALSE(out.persist);

  // The window lets ten through; the rest are dropped without a trace.
  for (int i = 0; i < 9; ++i) page_notify(core, "x", T0 + 1);
  // Nine more at T0 + 1 and the first one at T0 make ten. One at T0 + 9'999 still falls inside
  // that window and is dropped.
  EXPECT_TRUE(page_notify(core, "x", T0 + 9'999).effects.empty());
  // At 10'000 ms after the first notification, one more is let through again.
  EXPECT_EQ(effects_of<app::effect::Notify>(page_notify(core, "x", T0 + 10'000)).size(), 1u);
}

TEST(NotifyThroughCore, LockedApplicationHidesTheContent) {
  auto core = booted(/*lock_enabled=*/true);
  ASSERT_TRUE(core.security.locked);  // a start with the lock on is locked
  const auto out = page_notify(core, "Lan");
  auto n = effects_of<app::effect::Notify>(out);
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0]->title, "");
  // The body is swapped for the hidden text and the title is cleared, while the account name is
  // kept.
  EXPECT_EQ(n[0]->body, "Có tin nhắn mới");
  EXPECT_EQ(n[0]->name, "An");
}

TEST(NotifyThroughCore, MenuPauseTogglesAndTheTrayShowsIt) {
  auto core = booted();
  // Toggling while unpaused pauses for one hour, ending 60 × 60'000 ms after the turn's time.
  auto paused = core.handle(app::command::Menu{app::menu::TogglePause{}}, T0);
  EXPECT_EQ(core.notifications.paused_until, T0 + 60 * 60'000);
  EXPECT_TRUE(paused.persist);
  EXPECT_TRUE(effects_of<app::effect::UpdateTray>(paused).at(0)->view.paused);
  // While paused, a page notification yields no effects at all.
  EXPECT_TRUE(page_notify(core, "x", T0 + 1).effects.empty());

  // A second toggle resumes and clears the stored end.
  auto resumed = core.handle(app::command::Menu{app::menu::TogglePause{}}, T0 + 2);
  EXPECT_FALSE(core.notifications.paused_until);
  EXPECT_FALSE(effects_of<app::effect::UpdateTray>(resumed).at(0)->view.paused);
  EXPECT_EQ(effects_of<app::effect::Notify>(page_notify(core, "x", T0 + 3)).size(), 1u);

  // Refusals reach the turn as its error.
  auto bad = core.handle(Cmd{cmd::Pause{10'081}}, T0);
  ASSERT_TRUE(bad.error);
  EXPECT_EQ(bad.error->code, kernel::ErrorCode::InvalidSetting);
  EXPECT_TRUE(bad.ui.empty());
}

TEST(NotifyThroughCore, PurgeForgetsTheMute) {
  auto core = booted();
  ASSERT_FALSE(core.handle(Cmd{cmd::SetMuted{AccountId("a"), true}}, T0).error);
  // Trashing the account leaves its mute in place.
  core.handle(accounts::Cmd{accounts::cmd::Trash{AccountId("a")}}, T0);
  EXPECT_TRUE(core.notifications.muted.contains(AccountId("a")));
  auto purged = core.handle(accounts::Cmd{accounts::cmd::Purge{AccountId("a")}}, T0);
  EXPECT_TRUE(core.notifications.muted.empty());
  // Purging a muted account changes the notification settings, and the test expects a UI message
  // whose name starts with "notifications@".
  const auto names = ui_names(purged);
  EXPECT_NE(std::find_if(names.begin(), names.end(),
                         [](const std::string& n) { return n.starts_with("notifications@"); }),
            names.end());
}

}  // namespace
}  // namespace vardeko_core::notifications
