/*
 * Tests the menu layer from a clicked item's id to what follows. interpret maps an id to a Click
 * value, page_key_of picks the ids that a page's own window handles itself, and on_event drives a
 * Target. build lays out the menu bar, and gtk_accelerator turns its shortcut texts into GTK's
 * notation. The tables pin every mapping, including the ids that must map to nothing.
 */
#include "app/host/shell/menu.h"

#include <gtest/gtest.h>

#include <set>

namespace vardeko_lib::shell::menu {
namespace {

namespace cm = vardeko_core::app::menu;
using vardeko_core::app::ZoomStep;
using vardeko_core::kernel::AccountId;

// An "index-N" id is one-based and becomes a zero-based ActivateIndex: "index-3" gives 2 and
// "index-12" gives 11, while "index-0" gives 0 rather than wrapping below zero. A leading "+" is
// accepted. The largest 64-bit unsigned value still parses, and one more than it is refused.
// "open-" takes everything after the dash as the account id, even nothing. Ids are case-sensitive,
// so "Lock" does nothing.
TEST(MenuClick, MapsEveryIdToItsAction) {
  const std::pair<std::string_view, Click> cases[] = {
      {"add", click::SendAction{UiAction::AddAccount}},
      {"palette", click::SendAction{UiAction::Palette}},
      {"find", click::SendAction{UiAction::Find}},
      {"settings", click::SendAction{UiAction::Settings}},
      {"home", click::SendAction{UiAction::ShowHome}},
      {"show", click::Reveal{}},
      {"quit", click::Quit{}},
      {"lock", click::Post{cm::Lock{}}},
      {"pause", click::Post{cm::TogglePause{}}},
      {"reload", click::Post{cm::ReloadActive{}}},
      {"sidebar", click::Post{cm::ToggleSidebar{}}},
      {"zoom-in", click::Post{cm::Zoom{ZoomStep::In}}},
      {"zoom-out", click::Post{cm::Zoom{ZoomStep::Out}}},
      {"zoom-reset", click::Post{cm::Zoom{ZoomStep::Reset}}},
      {"index-3", click::RevealAndPost{cm::ActivateIndex{2}}},
      {"index-0", click::RevealAndPost{cm::ActivateIndex{0}}},
      {"index-12", click::RevealAndPost{cm::ActivateIndex{11}}},
      {"index-+7", click::RevealAndPost{cm::ActivateIndex{6}}},
      {"index-18446744073709551615", click::RevealAndPost{cm::ActivateIndex{18446744073709551614u}}},
      {"open-abc", click::RevealAndPost{cm::Open{AccountId("abc")}}},
      {"open-", click::RevealAndPost{cm::Open{AccountId("")}}},
      // Not numbers: ignored like any unknown id.
      {"index-", click::Nothing{}},
      {"index-+", click::Nothing{}},
      {"index--1", click::Nothing{}},
      {"index-1a", click::Nothing{}},
      {"index- 1", click::Nothing{}},
      {"index-18446744073709551616", click::Nothing{}},
      {"none", click::Nothing{}},
      {"Lock", click::Nothing{}},
      {"", click::Nothing{}},
  };
  // Streaming the id names the failing case in the message.
  for (const auto& [id, expected] : cases) EXPECT_EQ(interpret(id), expected) << id;
}

// In a window of one page's own, the keys that act on the account shown act
// on that page; the application's own keep their meaning.
TEST(MenuClick, PageKeysOfAWindowOfItsOwn) {
  using Key = std::optional<PageKey>;
  // Only reload, find and the three zoom steps belong to the page. Every other id, including those
  // that open or switch accounts, yields no page key and stays with the application.
  const std::pair<std::string_view, Key> cases[] = {
      {"reload", page_key::Reload{}},
      {"find", page_key::Find{}},
      {"zoom-in", page_key::Zoom{ZoomStep::In}},
      {"zoom-out", page_key::Zoom{ZoomStep::Out}},
      {"zoom-reset", page_key::Zoom{ZoomStep::Reset}},
      {"add", std::nullopt},
      {"palette", std::nullopt},
      {"settings", std::nullopt},
      {"home", std::nullopt},
      {"show", std::nullopt},
      {"quit", std::nullopt},
      {"lock", std::nullopt},
      {"pause", std::nullopt},
      {"sidebar", std::nullopt},
      {"index-3", std::nullopt},
      {"open-abc", std::nullopt},
      {"none", std::nullopt},
  };
  for (const auto& [id, expected] : cases) EXPECT_EQ(page_key_of(id), expected) << id;
}

// Records each call on the Target as text. A posted MenuCmd is recorded only by the index of its
// variant alternative, so "post 0" is ActivateIndex and "post 3" is Zoom in the expectation below.
struct Recorder : Target {
  std::vector<std::string> calls;
  void send_action(UiAction a) override { calls.push_back("action " + std::string(action_name(a))); }
  void reveal() override { calls.push_back("reveal"); }
  void quit() override { calls.push_back("quit"); }
  void post(vardeko_core::app::MenuCmd cmd) override {
    calls.push_back("post " + std::to_string(cmd.index()));
  }
};

// One click of "index-3" must reveal before it posts, zoom only posts, home sends a front-end
// action, and the unknown "none" adds no call at all.
TEST(MenuClick, RevealsBeforePostingAndActsOncePerClick) {
  Recorder r;
  on_event(r, "index-3");
  on_event(r, "zoom-in");
  on_event(r, "home");
  on_event(r, "none");
  EXPECT_EQ(r.calls, (std::vector<std::string>{"reveal", "post 0", "post 3", "action showHome"}));
}

TEST(MenuBar, ItemsHaveUniqueIdsAndShortcutsGtkCanRead) {
  auto menus = build();
  ASSERT_EQ(menus.size(), 5u);
  EXPECT_EQ(menus[0].label, "Vardeko");
  EXPECT_EQ(menus[3].label, "Tài khoản");
  // Entry counts per menu, separators included, in the order build returns the menus.
  const std::size_t sizes[] = {10, 9, 8, 10, 4};
  std::set<std::string> ids, shortcuts;
  for (std::size_t m = 0; m < menus.size(); ++m) {
    EXPECT_EQ(menus[m].entries.size(), sizes[m]) << menus[m].label;
    for (const auto& entry : menus[m].entries) {
      // Separators carry no id or shortcut to check.
      if (entry.kind != Entry::Kind::Item) continue;
      EXPECT_TRUE(ids.insert(entry.id).second) << entry.id;
      // Every id of the menu bar does something.
      EXPECT_NE(interpret(entry.id), Click{click::Nothing{}}) << entry.id;
      if (entry.shortcut.empty()) continue;
      // A shortcut used twice would bind one key to two items.
      EXPECT_TRUE(shortcuts.insert(entry.shortcut).second) << entry.shortcut;
      EXPECT_FALSE(gtk_accelerator(entry.shortcut).empty()) << entry.shortcut;
    }
  }
  // In the accounts menu, the entry at position 3 is the item for account 3, with the matching id,
  // label and digit shortcut.
  EXPECT_EQ(menus[3].entries[3].id, "index-3");
  EXPECT_EQ(menus[3].entries[3].label, "Tài khoản 3");
  EXPECT_EQ(menus[3].entries[3].shortcut, "CmdOrCtrl+3");
}

// Modifiers become <Control> and <Shift>, letters turn lower-case and punctuation takes its keysym
// name. An empty text, an unknown modifier, a missing key or a function key each give an empty
// string rather than an error.
TEST(MenuBar, ShortcutsInGtkSyntax) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"CmdOrCtrl+,", "<Control>comma"},        {"CmdOrCtrl+Shift+L", "<Control><Shift>l"},
      {"CmdOrCtrl+\\", "<Control>backslash"},   {"CmdOrCtrl+=", "<Control>equal"},
      {"CmdOrCtrl+-", "<Control>minus"},        {"CmdOrCtrl+0", "<Control>0"},
      {"", ""},                                 {"Hyper+K", ""},
      {"CmdOrCtrl+", ""},                       {"CmdOrCtrl+F1", ""},
  };
  for (const auto& [shortcut, accel] : cases) EXPECT_EQ(gtk_accelerator(shortcut), accel) << shortcut;
}

}  // namespace
}  // namespace vardeko_lib::shell::menu
