// Title changes as the host reports them: through the core's turn, with the
// badge, the tray and the reactions of the accounts module.
#include <gtest/gtest.h>

#include "core/app/core.h"
#include "core/app/core_test_support.h"

namespace vardeko_core::unread {
namespace {

using app::testing::account;
using app::testing::effect_names;
using app::testing::effects_of;
using app::testing::test_catalog;
using app::testing::ui_names;
using Names = std::vector<std::string>;

constexpr std::uint64_t T0 = 1'700'000'000'000;

app::Core booted() {
  app::Persisted p;
  p.accounts.accounts = {account("a", "An", 1), account("b", "Bình", 2)};
  app::Core core(std::move(p), test_catalog());
  core.handle(app::command::Boot{}, T0);
  return core;
}

app::Output title(app::Core& core, const char* id, std::string text) {
  return core.handle(Cmd{cmd::TitleChanged{AccountId(id), std::move(text)}}, T0);
}

TEST(UnreadThroughCore, BadgeOnlyWhenTheTotalChanges) {
  auto core = booted();
  const std::uint64_t rev = core.rev;
  auto a3 = title(core, "a", "(3) Zalo");
  EXPECT_EQ(effect_names(a3), (Names{"SetBadge", "UpdateTray"}));
  EXPECT_EQ(effects_of<app::effect::SetBadge>(a3)[0]->count, 3u);
  EXPECT_EQ(effects_of<app::effect::UpdateTray>(a3)[0]->view.items,
            (std::vector<app::TrayItem>{{AccountId("a"), "An", 3}}));
  EXPECT_EQ(ui_names(a3), (Names{"unread@" + std::to_string(rev + 1)}));
  EXPECT_FALSE(a3.persist);

  // The same count again: nothing at all.
  auto again = title(core, "a", "Zalo (3)");
  EXPECT_TRUE(again.effects.empty());
  EXPECT_TRUE(again.ui.empty());
  EXPECT_EQ(core.rev, rev + 1);
}

// An account moved to the system browser has no page any more: its count must
// leave the badge and the tray at once, not when it is trashed or at restart.
TEST(UnreadThroughCore, OpeningInTheBrowserClearsTheCount) {
  auto core = booted();
  title(core, "a", "(3)");
  title(core, "b", "(4)");
  auto out = core.handle(
      accounts::Cmd{accounts::cmd::Update{AccountId("a"), {.open_external = true}}}, T0);
  ASSERT_FALSE(out.error);
  EXPECT_FALSE(core.unread.counts.contains(AccountId("a")));
  ASSERT_EQ(effects_of<app::effect::SetBadge>(out).size(), 1u);
  EXPECT_EQ(effects_of<app::effect::SetBadge>(out)[0]->count, 4u);
  auto tray = effects_of<app::effect::UpdateTray>(out);
  ASSERT_EQ(tray.size(), 1u);
  EXPECT_EQ(tray[0]->view.items, (std::vector<app::TrayItem>{{AccountId("b"), "Bình", 4}}));

  // A title report still on its way from the destroyed page brings nothing back.
  auto late = title(core, "a", "(5)");
  EXPECT_TRUE(late.effects.empty());
  EXPECT_FALSE(core.unread.counts.contains(AccountId("a")));

  // Trashing the other account empties the badge.
  auto trashed = core.handle(accounts::Cmd{accounts::cmd::Trash{AccountId("b")}}, T0);
  EXPECT_EQ(effects_of<app::effect::SetBadge>(trashed).at(0)->count, 0u);
  EXPECT_TRUE(core.unread.counts.empty());
}

}  // namespace
}  // namespace vardeko_core::unread
