/*
 * Tests the settings module through its handler and JSON readers. It covers sidebar changes,
 * shortcut trimming and validation, the all-or-nothing patch, the effects sent and their order,
 * and the boot effects. It also covers how missing, null and bad JSON values are read.
 */
#include <gtest/gtest.h>

#include "core/settings/settings.h"

namespace vardeko_core::settings {
namespace {

using app::Effect;
using app::effect::SetAutostart;
using app::effect::SetGlobalShortcut;
using kernel::ErrorCode;
using Effects = std::vector<Effect>;

// Records a failure when the command is refused, then returns an empty step so the test can go on.
app::Step<Evt> ok(State& s, Cmd cmd) {
  auto r = handle(s, cmd);
  EXPECT_TRUE(r) << "refused";
  return r ? *r : app::Step<Evt>{};
}

SettingsPatch shortcut(std::string text) {
  SettingsPatch p;
  p.global_shortcut = std::move(text);
  return p;
}

TEST(SettingsSidebar, SetAndToggle) {
  State s;
  // A fresh State is already Slim, so this command changes nothing.
  EXPECT_TRUE(ok(s, cmd::SetSidebar{SidebarMode::Slim}).empty());
  auto full = ok(s, cmd::SetSidebar{SidebarMode::Full});
  EXPECT_TRUE(full.persist && full.view_changed && full.effects.empty());

  auto t1 = ok(s, cmd::ToggleSidebar{});
  EXPECT_EQ(s.sidebar, SidebarMode::Slim);
  auto t2 = ok(s, cmd::ToggleSidebar{});
  EXPECT_EQ(s.sidebar, SidebarMode::Full);
  EXPECT_TRUE(t1.persist && t1.view_changed && t2.persist && t2.view_changed);
}

TEST(SettingsUpdate, ShortcutIsTrimmedAndOnlyAChangeIsSent) {
  State s;
  // The stored shortcut again, with spaces: nothing changes.
  EXPECT_TRUE(ok(s, cmd::Update{shortcut("  CommandOrControl+Shift+O\u00a0")}).empty());

  // Spaces around the text go, so "Alt+K" is what gets stored and sent.
  auto changed = ok(s, cmd::Update{shortcut(" Alt+K ")});
  EXPECT_EQ(s.global_shortcut, "Alt+K");
  EXPECT_EQ(changed.effects, (Effects{SetGlobalShortcut{"Alt+K"}}));
  EXPECT_TRUE(changed.persist && changed.view_changed);

  auto removed = ok(s, cmd::Update{shortcut("   ")});
  EXPECT_EQ(s.global_shortcut, std::nullopt);
  EXPECT_EQ(removed.effects, (Effects{SetGlobalShortcut{std::nullopt}}));
  // With no shortcut stored, emptying it again is no change.
  EXPECT_TRUE(ok(s, cmd::Update{shortcut("")}).empty());
}

TEST(SettingsUpdate, ABadShortcutLeavesTheWholePatchUnapplied) {
  // Fifty-eight 'b's after "A+" make exactly the 60-byte limit, which is still accepted.
  const std::string sixty = "A+" + std::string(58, 'b');
  ASSERT_EQ(sixty.size(), 60u);
  {
    State s;
    EXPECT_EQ(ok(s, cmd::Update{shortcut(sixty)}).effects, (Effects{SetGlobalShortcut{sixty}}));
  }
  // One bad input is one byte over the limit and the other has no '+'. Either way, the launch and
  // limit fields in the same patch are not applied.
  for (const std::string& bad : {sixty + "c", std::string("CommandOrControl")}) {
    State s;
    SettingsPatch p = shortcut(bad);
    p.launch_at_login = true;
    p.max_awake = 3;
    auto r = handle(s, cmd::Update{p});
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error(), kernel::AppError(ErrorCode::InvalidSetting));
    EXPECT_EQ(s, State{}) << bad;
  }
}

TEST(SettingsUpdate, AutostartAndAwakeLimit) {
  State s;
  SettingsPatch hidden;
  hidden.start_hidden = true;
  // launch_at_login is still its default false, yet SetAutostart carries it together with the
  // changed start_hidden.
  EXPECT_EQ(ok(s, cmd::Update{hidden}).effects, (Effects{SetAutostart{false, true}}));

  SettingsPatch four;
  four.max_awake = 4;
  auto limited = ok(s, cmd::Update{four});
  EXPECT_EQ(s.max_awake, 4u);
  EXPECT_TRUE(limited.persist && limited.view_changed && limited.effects.empty());

  SettingsPatch zero;
  zero.max_awake = 0;
  // A patch of 0 clears the earlier limit of 4.
  ok(s, cmd::Update{zero});
  EXPECT_EQ(s.max_awake, std::nullopt);

  // Both kinds of effect, in their order.
  SettingsPatch both = shortcut("Ctrl+1");
  both.launch_at_login = true;
  EXPECT_EQ(ok(s, cmd::Update{both}).effects,
            (Effects{SetAutostart{true, true}, SetGlobalShortcut{"Ctrl+1"}}));
}

TEST(SettingsEffects, LogRequestsAndBoot) {
  State s;
  auto open = ok(s, cmd::OpenLogFolder{});
  EXPECT_EQ(open.effects, (Effects{app::effect::OpenLogFolder{}}));
  EXPECT_FALSE(open.persist || open.view_changed);
  EXPECT_EQ(ok(s, cmd::ExportLogs{}).effects, (Effects{app::effect::ExportLogs{}}));

  s.launch_at_login = true;
  s.global_shortcut.reset();
  // boot_effects sends both effects even when autostart is off and the shortcut is none.
  EXPECT_EQ(boot_effects(s), (Effects{SetAutostart{true, false}, SetGlobalShortcut{std::nullopt}}));
}

TEST(SettingsJson, SectionMissingVersusNullShortcut) {
  using kernel::Json;
  auto missing = read_state(Json::parse(R"({"sidebar":"full","other":1})"));
  ASSERT_TRUE(missing);
  // A section without globalShortcut keeps the default shortcut, and the unknown key "other" is
  // ignored.
  EXPECT_EQ(missing->global_shortcut, "CommandOrControl+Shift+O");
  EXPECT_EQ(missing->sidebar, SidebarMode::Full);

  auto null = read_state(Json::parse(R"({"globalShortcut":null,"maxAwake":0})"));
  ASSERT_TRUE(null);
  EXPECT_EQ(null->global_shortcut, std::nullopt);
  EXPECT_EQ(null->max_awake, 0u);  // a stored 0 is a limit of 0

  EXPECT_EQ(kernel::dump(to_json(State{})),
            R"({"sidebar":"slim","launchAtLogin":false,"startHidden":false,)"
            R"("globalShortcut":"CommandOrControl+Shift+O","maxAwake":null})");
  // The view adds the version after the section's keys.
  EXPECT_EQ(kernel::dump(to_json(null->view())),
            R"({"sidebar":"slim","launchAtLogin":false,"startHidden":false,)"
            R"("globalShortcut":null,"maxAwake":0,"version":"0.1.0"})");
  // A null shortcut written back out reads as the same state.
  auto round = read_state(to_json(*null));
  ASSERT_TRUE(round);
  EXPECT_EQ(*round, *null);

  const struct {
    const char* json;
    const char* error;
  } bad[] = {
      {R"({"sidebar":"wide"})", "unknown variant `wide`, expected one of `slim`, `full`"},
      {R"({"launchAtLogin":null})", "invalid type: null, expected a boolean"},
      {R"({"maxAwake":-1})", "invalid value: integer `-1`, expected u32"},
      {"null", "invalid type: null, expected struct State"},
  };
  // Each bad value fails the whole read with the reader's own message.
  for (const auto& b : bad) {
    auto r = read_state(Json::parse(b.json));
    ASSERT_FALSE(r) << b.json;
    EXPECT_EQ(r.error(), b.error);
  }
}

TEST(SettingsJson, PatchNullAndMissingLeaveSettingsAlone) {
  using kernel::Json;
  auto p = read_settings_patch(
      Json::parse(R"({"launchAtLogin":true,"startHidden":null,"maxAwake":0,"x":[]})"));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->launch_at_login, true);
  // In a patch, null is the same as a missing key.
  EXPECT_EQ(p->start_hidden, std::nullopt);
  EXPECT_EQ(p->global_shortcut, std::nullopt);
  // The patch keeps 0; only update turns it into no limit.
  EXPECT_EQ(p->max_awake, 0u);

  // A value of the wrong type fails the whole patch rather than being skipped.
  auto bad = read_settings_patch(Json::parse(R"({"globalShortcut":5})"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "invalid type: integer `5`, expected a string");
}

}  // namespace
}  // namespace vardeko_core::settings
