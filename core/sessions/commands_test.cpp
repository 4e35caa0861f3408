/*
 * Checks the user commands of the sessions module against a World harness. Each test sets phases
 * and flags on the state, then sends a command or calls activate. It compares the effects by name,
 * the resulting phases, the active account, last-seen times, the queue and the persist flag. Where
 * the outcome depends on a starting phase or on the lock, cover and own-window flags, cases run
 * from tables, with the case name or phase streamed into each failure message.
 */
#include <gtest/gtest.h>

#include "core/kernel/text.h"
#include "core/sessions/sessions_test_support.h"

namespace vardeko_core::sessions {
namespace {

using namespace testing;
using kernel::ErrorCode;

// Account a is activated from every starting phase while b is the active Ready account. Only no
// phase, Sleeping and Failed create a view, Failed after destroying the old one; the other phases
// are shown as they stand. Every case hides b, saves, sends one Activated event and updates both
// last-seen times.
TEST(SessionsActivate, EveryStartingPhase) {
  struct Case {
    std::optional<Phase> from;
    Names effects;
    Phase to;
  };
  const Case cases[] = {
      {std::nullopt, {"HideWebview(b)", "CreateWebview(a)"}, Phase::Creating},
      {Phase::Sleeping, {"HideWebview(b)", "CreateWebview(a)"}, Phase::Creating},
      {Phase::Failed, {"HideWebview(b)", "DestroyWebview(a)", "CreateWebview(a)"}, Phase::Creating},
      {Phase::Creating, {"HideWebview(b)", "ShowWebview(a)"}, Phase::Creating},
      {Phase::Loading, {"HideWebview(b)", "ShowWebview(a)"}, Phase::Loading},
      {Phase::Ready, {"HideWebview(b)", "ShowWebview(a)"}, Phase::Ready},
      {Phase::Unhealthy, {"HideWebview(b)", "ShowWebview(a)"}, Phase::Unhealthy},
      {Phase::Crashed, {"HideWebview(b)", "ShowWebview(a)"}, Phase::Crashed},
  };
  for (const auto& c : cases) {
    const std::string label = c.from ? std::string(phase_json(*c.from)) : "none";
    World w;
    w.set({{"b", Phase::Ready}});
    w.s().active = AccountId("b");
    // a is queued twice to show that activation takes every copy off the queue, leaving only c.
    w.s().queue = {AccountId("c"), AccountId("a"), AccountId("a")};
    if (c.from) w.s().phases[AccountId("a")] = *c.from;
    w.now = T0 + 5;
    auto out = w.activate("a");

    ASSERT_FALSE(out.error) << label;
    EXPECT_EQ(describe(out.effects), c.effects) << label;
    EXPECT_EQ(w.phase("a"), c.to) << label;
    EXPECT_EQ(w.s().active, AccountId("a")) << label;
    EXPECT_EQ(w.s().last_seen.at(AccountId("a")), T0 + 5) << label;
    EXPECT_EQ(w.s().last_seen.at(AccountId("b")), T0 + 5) << label;
    EXPECT_EQ(w.s().queue, std::deque<AccountId>{AccountId("c")}) << label;
    EXPECT_TRUE(out.persist) << label;
    EXPECT_TRUE(sessions_changed(out)) << label;
    ASSERT_EQ(out.events.size(), 1u) << label;
    EXPECT_EQ(out.events[0], app::Event{evt::Activated{AccountId("a")}}) << label;
    // Only created views have a spec; with neither lock nor cover it is visible and in the main
    // window.
    if (auto* spec = created_spec(out.effects)) {
      EXPECT_TRUE(spec->visible) << label;
      EXPECT_FALSE(spec->detached) << label;
    }
  }
}

// Activating the active account shows its view again and updates its last-seen time. It sends no
// event and saves nothing, yet the view still counts as changed.
TEST(SessionsActivate, AlreadyActiveIsShownAgainWithoutEventOrSave) {
  World w;
  w.set({{"a", Phase::Ready}});
  w.s().active = AccountId("a");
  w.now = T0 + 9;
  auto out = w.activate("a");
  EXPECT_EQ(describe(out.effects), Names{"ShowWebview(a)"});
  EXPECT_TRUE(out.events.empty());
  EXPECT_FALSE(out.persist);
  EXPECT_TRUE(sessions_changed(out));
  EXPECT_EQ(w.s().last_seen.at(AccountId("a")), T0 + 9);
}

// Run once locked and once covered. The sleeping account is created hidden, yet it still becomes
// active and is saved. Switching to the awake b only hides a, with no show for b.
TEST(SessionsActivate, LockedOrCoveredCreatesHiddenAndShowsNothing) {
  for (bool locked : {true, false}) {
    World w;
    w.s().locked = locked;
    w.s().covered = !locked;
    w.set({{"a", Phase::Sleeping}, {"b", Phase::Ready}});
    auto sleeping = w.activate("a");
    EXPECT_EQ(describe(sleeping.effects), Names{"CreateWebview(a)"});
    EXPECT_FALSE(created_spec(sleeping.effects)->visible);
    EXPECT_TRUE(sleeping.persist);
    EXPECT_EQ(w.s().active, AccountId("a"));

    auto awake = w.activate("b");
    EXPECT_EQ(describe(awake.effects), Names{"HideWebview(a)"});
    EXPECT_EQ(w.s().active, AccountId("b"));
  }
}

// A browser account only gets OpenInBrowser and leaves the active account and the saved state
// alone; a detached one is only focused. Unknown ids fail with AccountNotFound and trashed ones
// with AlreadyInTrash.
TEST(SessionsActivate, SystemBrowserDetachedAndRefusals) {
  World w;
  w.acct("a").open_external = true;
  w.acct("a").url = "https://example.com/x";
  w.s().active = AccountId("c");
  w.set({{"c", Phase::Ready}});
  auto external = w.activate("a");
  ASSERT_EQ(external.effects.size(), 1u);
  EXPECT_EQ(external.effects[0], app::Effect{app::effect::OpenInBrowser{"https://example.com/x"}});
  EXPECT_FALSE(external.persist);
  EXPECT_TRUE(external.ui.empty());
  EXPECT_EQ(w.s().active, AccountId("c"));

  w.s().detached.insert(AccountId("b"));
  w.set({{"b", Phase::Ready}});
  auto detached = w.activate("b");
  EXPECT_EQ(describe(detached.effects), Names{"FocusWebview(b)"});
  EXPECT_TRUE(detached.ui.empty());

  EXPECT_EQ(w.activate("nobody").error, AppError(ErrorCode::AccountNotFound));
  w.acct("b").trashed_at = T0;
  EXPECT_EQ(w.activate("b").error, AppError(ErrorCode::AlreadyInTrash));
}

// A recipe missing from the catalog fails the spec with UnknownRecipe and its name. The hide of b
// is dropped with the step and b stays active, while a's last-seen time and its removal from the
// queue remain.
TEST(SessionsActivate, UnknownRecipeKeepsEarlierChangesButIssuesNothing) {
  World w;
  w.acct("a").recipe = "gone";
  w.set({{"b", Phase::Ready}});
  w.s().active = AccountId("b");
  w.s().queue = {AccountId("a")};
  w.now = T0 + 1;
  auto out = w.activate("a");
  EXPECT_EQ(out.error, AppError(ErrorCode::UnknownRecipe, "gone"));
  EXPECT_TRUE(out.effects.empty());
  EXPECT_FALSE(out.persist);
  EXPECT_EQ(w.s().active, AccountId("b"));
  EXPECT_EQ(w.s().last_seen.at(AccountId("a")), T0 + 1);
  EXPECT_TRUE(w.s().queue.empty());
}

// The spec copies the account's fields and the viewport current at activation, set here beforehand
// by SetViewport.
TEST(SessionsSpec, CopiesTheAccountAndTheViewportOfTheMoment) {
  World w;
  auto& a = w.acct("a");
  a.custom_css = "body{}";
  a.custom_js = "1";
  a.zoom = 130;
  a.media = accounts::MediaPolicy::Deny;
  a.proxy = accounts::Proxy{accounts::ProxyKind::Socks5, "10.0.0.1", 1080, "u", true};
  w.send(cmd::SetViewport{{10, 20, 300, 400}});
  auto out = w.activate("a");
  const app::WebviewSpec* spec = created_spec(out.effects);
  ASSERT_NE(spec, nullptr);
  EXPECT_EQ(spec->account, AccountId("a"));
  EXPECT_EQ(spec->recipe.id, "zalo");
  EXPECT_EQ(spec->recipe.hosts, std::vector<std::string>{"zalo.me"});
  EXPECT_EQ(spec->url, a.url);
  EXPECT_EQ(spec->custom_css, "body{}");
  EXPECT_EQ(spec->custom_js, "1");
  EXPECT_EQ(spec->proxy, a.proxy);
  EXPECT_EQ(spec->profile, a.profile);
  EXPECT_EQ(spec->rect, (Rect{10, 20, 300, 400}));
  EXPECT_EQ(spec->zoom, 130);
  EXPECT_EQ(spec->media, accounts::MediaPolicy::Deny);
}

// With no active account ShowHome is empty. An active account is hidden even while Sleeping, its
// last-seen time is written and the change is saved.
TEST(SessionsShowHome, HidesTheActiveAccountWhateverItsPhase) {
  World w;
  auto nothing = w.send(cmd::ShowHome{});
  EXPECT_TRUE(nothing.effects.empty());
  EXPECT_FALSE(nothing.persist);
  EXPECT_TRUE(nothing.ui.empty());

  w.set({{"a", Phase::Sleeping}});
  w.s().active = AccountId("a");
  w.now = T0 + 3;
  auto out = w.send(cmd::ShowHome{});
  EXPECT_EQ(describe(out.effects), Names{"HideWebview(a)"});
  EXPECT_TRUE(out.persist);
  EXPECT_TRUE(sessions_changed(out));
  EXPECT_FALSE(w.s().active);
  EXPECT_EQ(w.s().last_seen.at(AccountId("a")), T0 + 3);
}

// Failed is rebuilt and Sleeping is activated, the only case that makes the account active and
// saves; every other phase reloads as Loading. Loading reloading to Loading is the one case where
// the view does not change.
TEST(SessionsReload, ByPhase) {
  struct Case {
    std::optional<Phase> from;
    Names effects;
    std::optional<Phase> to;
    bool becomes_active;
  };
  const Case cases[] = {
      {Phase::Creating, {"ReloadWebview(a)"}, Phase::Loading, false},
      {Phase::Loading, {"ReloadWebview(a)"}, Phase::Loading, false},
      {Phase::Ready, {"ReloadWebview(a)"}, Phase::Loading, false},
      {Phase::Crashed, {"ReloadWebview(a)"}, Phase::Loading, false},
      {Phase::Failed, {"DestroyWebview(a)", "CreateWebview(a)"}, Phase::Creating, false},
      {Phase::Sleeping, {"CreateWebview(a)"}, Phase::Creating, true},
  };
  for (const auto& c : cases) {
    const auto label = phase_json(*c.from);
    World w;
    w.set({{"a", *c.from}});
    auto out = w.send(cmd::Reload{AccountId("a")});
    ASSERT_FALSE(out.error) << label;
    EXPECT_EQ(describe(out.effects), c.effects) << label;
    EXPECT_EQ(w.phase("a"), c.to) << label;
    EXPECT_EQ(w.s().active.has_value(), c.becomes_active) << label;
    EXPECT_EQ(out.persist, c.becomes_active) << label;
    EXPECT_EQ(sessions_changed(out), *c.from != Phase::Loading) << label;
  }
  World w;
  // With no session at all, the reload fails with AccountNotFound.
  EXPECT_EQ(w.send(cmd::Reload{AccountId("a")}).error, AppError(ErrorCode::AccountNotFound));
}

// A crashed account's view may have been hidden since its page failed to
// open: whatever path reloads it, the active account's view is on screen
// again, unless the lock, a cover or a window of its own keeps it off.
TEST(SessionsReload, ACrashedActiveAccountIsShownAgain) {
  struct Case {
    const char* name;
    bool active, locked, covered, detached;
    Names effects;
  };
  // Only the account that is active, unlocked, uncovered and in the main window gets ShowWebview
  // after the reload.
  const Case cases[] = {
      {"active", true, false, false, false, {"ReloadWebview(a)", "ShowWebview(a)"}},
      {"in the background", false, false, false, false, {"ReloadWebview(a)"}},
      {"locked", true, true, false, false, {"ReloadWebview(a)"}},
      {"covered", true, false, true, false, {"ReloadWebview(a)"}},
      {"own window", false, false, false, true, {"ReloadWebview(a)"}},
  };
  for (const auto& c : cases) {
    World w;
    w.set({{"a", Phase::Loading}});
    if (c.active) w.s().active = AccountId("a");
    if (c.detached) w.s().detached.insert(AccountId("a"));
    w.s().locked = c.locked;
    w.s().covered = c.covered;
    // The first load is refused, then the idle page process ends.
    w.send(cmd::LoadFailed{AccountId("a"), AppError(ErrorCode::WebviewFailed, "refused"), false});
    w.send(cmd::Terminated{AccountId("a")});
    ASSERT_EQ(w.phase("a"), Phase::Crashed) << c.name;
    auto out = w.send(cmd::Reload{AccountId("a")});
    EXPECT_EQ(describe(out.effects), c.effects) << c.name;
    EXPECT_EQ(w.phase("a"), Phase::Loading) << c.name;
  }
}

// The unchanged rectangle, a zero width and a negative height are all ignored, while a fractional
// x is accepted. A move is neither saved nor sent to the UI.
TEST(SessionsViewport, OnlyAPositiveChangedRectangleMoves) {
  World w;
  const Rect start = w.s().viewport;
  for (Rect r : {start, Rect{0, 0, 0, 600}, Rect{0, 0, 800, -1}}) {
    auto out = w.send(cmd::SetViewport{r});
    EXPECT_TRUE(out.effects.empty());
    EXPECT_EQ(w.s().viewport, start);
  }
  auto moved = w.send(cmd::SetViewport{{0.5, 0, 800, 600}});
  const std::vector<app::Effect> bounds{app::effect::SetWebviewBounds{{0.5, 0, 800, 600}}};
  EXPECT_EQ(moved.effects, bounds);
  EXPECT_TRUE(moved.ui.empty());
  EXPECT_FALSE(moved.persist);
}

// With a shown account, the first cover hides it and focuses the shell, a second cover adds
// nothing, and uncovering shows it again.
TEST(SessionsCover, HidesAndShowsTheActiveViewUnlessLocked) {
  World w;
  // No active account: the front end takes focus when covering.
  EXPECT_EQ(describe(w.send(cmd::Cover{true}).effects), Names{"FocusShell"});
  // Uncovering with nothing active does nothing unless locked.
  EXPECT_TRUE(w.send(cmd::Cover{false}).effects.empty());
  w.s().locked = true;
  EXPECT_EQ(describe(w.send(cmd::Cover{false}).effects), Names{"FocusShell"});
  w.s().locked = false;

  w.set({{"a", Phase::Ready}});
  w.s().active = AccountId("a");
  EXPECT_EQ(describe(w.send(cmd::Cover{true}).effects), (Names{"HideWebview(a)", "FocusShell"}));
  EXPECT_TRUE(w.send(cmd::Cover{true}).effects.empty());
  EXPECT_EQ(describe(w.send(cmd::Cover{false}).effects), Names{"ShowWebview(a)"});

  // While locked only the flag moves; the unlock decides what shows.
  w.s().locked = true;
  EXPECT_TRUE(w.send(cmd::Cover{true}).effects.empty());
  EXPECT_TRUE(w.send(cmd::Cover{false}).effects.empty());
  EXPECT_FALSE(w.s().covered);
}

// 250 copies of one character are cut to 200 scalars and the search direction is kept. A sleeping
// account and an unknown id give empty steps, the unknown one without an error.
TEST(SessionsFind, CutsTheQueryAndIgnoresViewsThatDoNotExist) {
  World w;
  w.set({{"a", Phase::Ready}, {"b", Phase::Sleeping}});
  std::string query;
  for (int i = 0; i < 250; ++i) query += "ế";
  auto out = w.send(cmd::Find{AccountId("a"), query, true});
  ASSERT_EQ(out.effects.size(), 1u);
  const auto& find = std::get<app::effect::FindInWebview>(out.effects[0]);
  EXPECT_EQ(kernel::scalar_count(find.query), 200u);
  EXPECT_TRUE(find.backwards);
  EXPECT_TRUE(w.send(cmd::Find{AccountId("b"), "x", false}).effects.empty());
  auto unknown = w.send(cmd::Find{AccountId("zz"), "x", false});
  EXPECT_TRUE(unknown.effects.empty());
  EXPECT_FALSE(unknown.error);
}

// Detaching the active account while locked destroys its main-window view and creates a visible
// detached one. The main window is left with no active account, so this is saved, and a's queued
// entry goes.
TEST(SessionsDetach, OwnWindowVisibleEvenWhenLocked) {
  World w;
  w.set({{"a", Phase::Ready}});
  w.s().active = AccountId("a");
  w.s().locked = true;
  w.s().queue = {AccountId("a")};
  auto out = w.send(cmd::Detach{AccountId("a")});
  ASSERT_FALSE(out.error);
  EXPECT_EQ(describe(out.effects), (Names{"DestroyWebview(a)", "CreateWebview(a)"}));
  const auto* spec = created_spec(out.effects);
  EXPECT_TRUE(spec->visible);
  EXPECT_TRUE(spec->detached);
  EXPECT_EQ(w.phase("a"), Phase::Creating);
  EXPECT_FALSE(w.s().active);
  EXPECT_TRUE(out.persist);
  EXPECT_TRUE(w.s().queue.empty());
  EXPECT_TRUE(w.s().detached.contains(AccountId("a")));

  // A second detach only focuses the window and saves nothing.
  auto again = w.send(cmd::Detach{AccountId("a")});
  EXPECT_EQ(describe(again.effects), Names{"FocusWebview(a)"});
  EXPECT_FALSE(again.persist);

  // A sleeping account has no main-window view to destroy.
  w.set({{"b", Phase::Sleeping}});
  EXPECT_EQ(describe(w.send(cmd::Detach{AccountId("b")}).effects), Names{"CreateWebview(b)"});
}

// Trashed and browser accounts are both refused with InvalidSetting, before anything is marked
// detached.
TEST(SessionsDetach, Refusals) {
  World w;
  w.acct("a").open_external = true;
  w.acct("b").trashed_at = T0;
  EXPECT_EQ(w.send(cmd::Detach{AccountId("a")}).error, AppError(ErrorCode::InvalidSetting));
  EXPECT_EQ(w.send(cmd::Detach{AccountId("b")}).error, AppError(ErrorCode::InvalidSetting));
  EXPECT_EQ(w.send(cmd::Detach{AccountId("x")}).error, AppError(ErrorCode::AccountNotFound));
  EXPECT_TRUE(w.s().detached.empty());
}

// Attaching an account that is not detached returns an empty step without error.
TEST(SessionsAttach, BackIntoTheMainWindowAsTheActiveAccount) {
  World w;
  auto nothing = w.send(cmd::Attach{AccountId("a")});
  EXPECT_TRUE(nothing.effects.empty());
  EXPECT_TRUE(nothing.ui.empty());
  EXPECT_FALSE(nothing.error);

  w.set({{"a", Phase::Ready}, {"b", Phase::Ready}});
  w.s().active = AccountId("b");
  w.s().detached.insert(AccountId("a"));
  auto out = w.send(cmd::Attach{AccountId("a")});
  // The old detached view is destroyed first; then the previous active b is hidden and a fresh
  // visible main-window view is created, followed by one Activated event.
  EXPECT_EQ(describe(out.effects),
            (Names{"DestroyWebview(a)", "HideWebview(b)", "CreateWebview(a)"}));
  EXPECT_FALSE(created_spec(out.effects)->detached);
  EXPECT_TRUE(created_spec(out.effects)->visible);
  EXPECT_EQ(w.s().active, AccountId("a"));
  EXPECT_TRUE(w.s().detached.empty());
  EXPECT_TRUE(out.persist);
  EXPECT_EQ(out.events.size(), 1u);
}

}  // namespace
}  // namespace vardeko_core::sessions
