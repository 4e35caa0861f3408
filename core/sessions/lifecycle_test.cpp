/*
 * Drives the sessions module through the reports a web view sends back, start-up, the background
 * queue and its reactions to lock, heartbeat and account events, using the World harness. Reports
 * arrive as commands or effect results, start-up goes through the whole app's Boot command, and
 * reactions are fed app events. Some expected effect lists therefore also hold effects of other
 * modules. Each check compares effect names in order, phases, beats, the queue and the persist and
 * view-changed flags.
 */
#include <gtest/gtest.h>

#include "core/sessions/sessions_test_support.h"

namespace vardeko_core::sessions {
namespace {

using namespace testing;
using kernel::ErrorCode;

// After a creation report the view moves to Loading, its beat restarts unseen at now, and the next
// queued account is created hidden. The reported view is hidden unless it is the active one on
// screen; a detached view is never hidden, even under the lock. Nothing is saved.
TEST(SessionsCreated, ActiveStaysShownOthersHideAndTheNextOneOpens) {
  struct Case {
    const char* name;
    bool active, locked, covered, detached;
    Names effects;
  };
  const Case cases[] = {
      {"active", true, false, false, false, {"CreateWebview(c)"}},
      {"background", false, false, false, false, {"HideWebview(a)", "CreateWebview(c)"}},
      {"active, covered", true, false, true, false, {"HideWebview(a)", "CreateWebview(c)"}},
      {"active, locked", true, true, false, false, {"HideWebview(a)", "CreateWebview(c)"}},
      {"detached", false, true, false, true, {"CreateWebview(c)"}},
  };
  for (const auto& c : cases) {
    World w;
    w.set({{"a", Phase::Creating}, {"c", Phase::Sleeping}});
    if (c.active) w.s().active = AccountId("a");
    if (c.detached) w.s().detached.insert(AccountId("a"));
    w.s().locked = c.locked;
    w.s().covered = c.covered;
    w.s().queue = {AccountId("c")};
    w.s().beats[AccountId("a")] = Beat{1, true};
    w.now = T0 + 7;
    auto out = w.created("a");
    EXPECT_EQ(describe(out.effects), c.effects) << c.name;
    EXPECT_EQ(w.phase("a"), Phase::Loading) << c.name;
    EXPECT_EQ(w.s().beats.at(AccountId("a")), (Beat{T0 + 7, false})) << c.name;
    EXPECT_EQ(w.phase("c"), Phase::Creating) << c.name;
    EXPECT_FALSE(created_spec(out.effects)->visible) << c.name;
    EXPECT_EQ(w.s().last_seen.at(AccountId("c")), T0 + 7) << c.name;
    EXPECT_FALSE(out.persist) << c.name;
  }
}

// A report for an id with no session, or for a sleeping one, still opens the next queued account;
// a sleeping one is only hidden and keeps its phase.
TEST(SessionsCreated, UnknownOrSleepingAccountStillMovesTheQueue) {
  World w;
  w.set({{"b", Phase::Sleeping}, {"c", Phase::Sleeping}});
  w.s().queue = {AccountId("c")};
  auto out = w.created("ghost");
  EXPECT_FALSE(out.error);
  EXPECT_EQ(describe(out.effects), Names{"CreateWebview(c)"});
  EXPECT_FALSE(w.phase("ghost"));

  // The queue is empty by now, so only the hide remains.
  auto sleeping = w.created("b");
  EXPECT_EQ(describe(sleeping.effects), Names{"HideWebview(b)"});
  EXPECT_EQ(w.phase("b"), Phase::Sleeping);
}

// A failed creation leaves the account active but Failed and opens the next account. The failure
// reaches the front end as an error notice with the error's code and detail, the second UI
// message.
TEST(SessionsFailed, MarksTheSessionNoticesAndOpensTheNext) {
  World w;
  w.set({{"a", Phase::Creating}, {"c", Phase::Sleeping}});
  w.s().active = AccountId("a");
  w.s().queue = {AccountId("c")};
  const AppError error(ErrorCode::WebviewFailed, "no display");
  auto out = w.run(app::EffectResult{app::result::WebviewFailed{AccountId("a"), error}});
  EXPECT_FALSE(out.error);
  EXPECT_EQ(w.phase("a"), Phase::Failed);
  EXPECT_EQ(w.s().active, AccountId("a"));
  EXPECT_EQ(describe(out.effects), Names{"CreateWebview(c)"});
  ASSERT_EQ(out.ui.size(), 2u);
  EXPECT_EQ(kernel::dump(app::to_json(out.ui[1])),
            R"({"type":"notice","rev":2,"notice":{"kind":"error","error":{"code":"webview_failed","detail":"no display"}}})");
}

// Reports change only the phase, with no effects and nothing saved, and the view changes only when
// the phase does. Sleeping accounts ignore every report.
TEST(SessionsReports, LoadAndTerminationFollowThePhaseTable) {
  struct Case {
    Cmd report;
    Phase from;
    Phase to;
  };
  const AccountId a("a");
  const Case cases[] = {
      {cmd::LoadFinished{a}, Phase::Failed, Phase::Ready},
      {cmd::LoadFinished{a}, Phase::Crashed, Phase::Ready},
      {cmd::LoadFinished{a}, Phase::Sleeping, Phase::Sleeping},
      {cmd::LoadStarted{a}, Phase::Ready, Phase::Loading},
      {cmd::LoadStarted{a}, Phase::Sleeping, Phase::Sleeping},
      {cmd::Terminated{a}, Phase::Creating, Phase::Crashed},
      {cmd::Terminated{a}, Phase::Failed, Phase::Crashed},
      {cmd::Terminated{a}, Phase::Crashed, Phase::Crashed},
      {cmd::Terminated{a}, Phase::Sleeping, Phase::Sleeping},
  };
  for (const auto& c : cases) {
    World w;
    w.set({{"a", c.from}});
    auto out = w.send(c.report);
    const std::string label = std::string(app::command_name(app::Command{c.report})) + " " +
                              std::string(phase_json(c.from));
    EXPECT_EQ(w.phase("a"), c.to) << label;
    EXPECT_EQ(sessions_changed(out), c.from != c.to) << label;
    EXPECT_TRUE(out.effects.empty()) << label;
    EXPECT_FALSE(out.persist) << label;
  }
  // A started load restarts the beat as unseen at now.
  World w;
  w.set({{"a", Phase::Ready}});
  w.s().beats[a] = Beat{1, true};
  w.now = T0 + 2;
  w.send(cmd::LoadStarted{a});
  EXPECT_EQ(w.s().beats.at(a), (Beat{T0 + 2, false}));
}

// A load that failed: with no page of the service on screen the account
// shows the failure (its blank main-window view hidden, so that the panel
// offering to try again is seen); a failed reload under a page that stayed
// leaves that page loaded and says that the reload failed and the page shown
// is the one from before.
TEST(SessionsLoadFailed, ShowsTheFailureOrKeepsThePageThatStayed) {
  struct Case {
    const char* name;
    Phase from;
    bool kept, detached;
    Phase to;
    Names effects;
    bool notice;
  };
  const Case cases[] = {
      {"first load refused",
       Phase::Loading,
       false,
       false,
       Phase::Failed,
       {"HideWebview(a)"},
       false},
      {"reload after a crash refused",
       Phase::Crashed,
       false,
       false,
       Phase::Failed,
       {"HideWebview(a)"},
       false},
      {"first load refused, own window", Phase::Loading, false, true, Phase::Failed, {}, false},
      {"reload refused, the old page stays", Phase::Loading, true, false, Phase::Ready, {}, true},
      {"reload refused, own window", Phase::Loading, true, true, Phase::Ready, {}, true},
      {"asleep", Phase::Sleeping, false, false, Phase::Sleeping, {}, false},
  };
  for (const auto& c : cases) {
    World w;
    w.set({{"a", c.from}});
    w.s().active = AccountId("a");
    // A detached account is never the active one, so its cases clear active.
    if (c.detached) {
      w.s().active.reset();
      w.s().detached.insert(AccountId("a"));
    }
    w.s().beats[AccountId("a")] = Beat{T0, false};
    const AppError error(ErrorCode::WebviewFailed, "Could not connect: Connection refused");
    auto out = w.send(cmd::LoadFailed{AccountId("a"), error, c.kept});
    EXPECT_EQ(w.phase("a"), c.to) << c.name;
    EXPECT_EQ(describe(out.effects), c.effects) << c.name;
    EXPECT_EQ(sessions_changed(out), c.from != c.to) << c.name;
    EXPECT_FALSE(out.persist) << c.name;
    // The beat is dropped only when the account ends in Failed.
    EXPECT_EQ(w.s().beats.contains(AccountId("a")), c.to != Phase::Failed) << c.name;
    // Not "could not open the page": the page from before is there, and works.
    const std::string notice = R"({"kind":"reloadFailed","id":"a"})";
    bool noticed = false;
    for (const auto& m : out.ui)
      noticed = noticed || kernel::dump(app::to_json(m)).find(notice) != std::string::npos;
    EXPECT_EQ(noticed, c.notice) << c.name;
  }
}

// The blank view of a failed load is never put back over the failure panel;
// trying again builds a new view.
TEST(SessionsLoadFailed, TheBlankViewIsNotShownAgainAndARetryBuildsANewOne) {
  // After a refused first load, neither uncovering nor unlocking brings back the blank view; a
  // reload destroys it and builds a visible one.
  World w;
  w.set({{"a", Phase::Loading}});
  w.s().active = AccountId("a");
  w.send(cmd::LoadFailed{AccountId("a"), AppError(ErrorCode::WebviewFailed, "refused"), false});
  w.send(cmd::Cover{true});
  EXPECT_EQ(describe(w.send(cmd::Cover{false}).effects), Names{});
  w.react(app::Event{security::Evt{security::evt::Locked{}}});
  EXPECT_EQ(describe(w.react(app::Event{security::Evt{security::evt::Unlocked{}}}).effects),
            Names{});
  auto retry = w.send(cmd::Reload{AccountId("a")});
  EXPECT_EQ(describe(retry.effects), (Names{"DestroyWebview(a)", "CreateWebview(a)"}));
  EXPECT_TRUE(created_spec(retry.effects)->visible);
  EXPECT_EQ(w.phase("a"), Phase::Creating);
}

// a is trashed, so it is not a valid last account and takes no place. b hibernates and stays
// Sleeping without being queued, and x opens in the browser and gets no phase. With max_awake 2, c
// and d are queued and e stays Sleeping; no account is active, so c is created at once, hidden,
// leaving d.
TEST(SessionsBoot, TrashedLastActiveAndAnAwakeLimit) {
  World w({"a", "b", "c", "d", "e", "x"});
  w.acct("a").trashed_at = T0;
  w.acct("b").hibernate = accounts::HibernateAfterIdle{30};
  w.acct("x").open_external = true;
  w.core.last_active = AccountId("a");
  w.core.settings.max_awake = 2;
  auto out = w.run(app::command::Boot{});
  EXPECT_FALSE(w.s().active);
  EXPECT_FALSE(w.phase("a"));
  EXPECT_FALSE(w.phase("x"));
  EXPECT_EQ(w.phase("b"), Phase::Sleeping);
  EXPECT_EQ(w.phase("c"), Phase::Creating);
  EXPECT_EQ(w.phase("d"), Phase::Sleeping);
  EXPECT_EQ(w.phase("e"), Phase::Sleeping);
  EXPECT_EQ(w.s().queue, std::deque<AccountId>{AccountId("d")});
  // The sessions' CreateWebview sits among the effects of the other modules run by Boot.
  EXPECT_EQ(describe(out.effects), (Names{"PurgeDataStores", "SetAutostart", "SetGlobalShortcut",
                                          "CreateWebview(c)", "SetBadge", "ScheduleTick",
                                          "UpdateTray"}));
  EXPECT_FALSE(created_spec(out.effects)->visible);
  EXPECT_EQ(w.s().last_tick, T0);

  // Each finished creation opens the next one, until the queue is empty.
  EXPECT_EQ(describe(w.created("c").effects), (Names{"HideWebview(c)", "CreateWebview(d)"}));
  // The queue is empty after d, so its report only hides it.
  EXPECT_EQ(describe(w.created("d").effects), Names{"HideWebview(d)"});
}

// c comes back active and takes one of the three places, so only a and b are queued, and only c's
// view is created at boot.
TEST(SessionsBoot, ValidLastActiveComesBackFirst) {
  World w({"a", "b", "c", "d", "e", "f"});
  w.core.last_active = AccountId("c");
  w.core.settings.max_awake = 3;
  auto out = w.run(app::command::Boot{});
  EXPECT_EQ(w.s().active, AccountId("c"));
  EXPECT_EQ(w.s().queue, (std::deque<AccountId>{AccountId("a"), AccountId("b")}));
  EXPECT_EQ(created_spec(out.effects)->account, AccountId("c"));
  EXPECT_EQ(created_spec(out.effects, 1), nullptr);
  EXPECT_TRUE(created_spec(out.effects)->visible);
  EXPECT_TRUE(out.persist);
  // The background opening waits for the active account's web view.
  EXPECT_EQ(describe(w.created("c").effects), Names{"CreateWebview(a)"});
}

// With no limit every never-hibernating account is queued; a is opened at once because none is
// active, leaving b and c.
TEST(SessionsBoot, NoLimitQueuesEveryNeverSleepingAccount) {
  World w({"a", "b", "c"});
  w.run(app::command::Boot{});
  EXPECT_EQ(w.s().queue, (std::deque<AccountId>{AccountId("b"), AccountId("c")}));

  // An empty account list still marks the view changed and saves nothing.
  World empty({});
  auto out = empty.run(app::command::Boot{});
  EXPECT_TRUE(empty.s().queue.empty());
  EXPECT_TRUE(sessions_changed(out));
  EXPECT_FALSE(out.persist);
}

// The last account is left out of the queue and its activation fails without an error, so b, the
// first queued, opens instead.
TEST(SessionsBoot, LastActiveWithUnknownRecipeIsLeftWithoutSession) {
  World w({"a", "b"});
  w.acct("a").recipe = "gone";
  w.core.last_active = AccountId("a");
  auto out = w.run(app::command::Boot{});
  EXPECT_FALSE(out.error);
  EXPECT_FALSE(w.phase("a"));
  EXPECT_FALSE(w.s().active);
  EXPECT_EQ(w.phase("b"), Phase::Creating);
}

// An unknown recipe, an unknown id, a trashed account and an awake one are each dropped in one
// call until d opens, and the queue ends empty.
TEST(SessionsOpenNext, SkipsWhatCannotOpenInTheSameCall) {
  World w({"a", "b", "c", "d"});
  w.acct("a").recipe = "gone";
  w.acct("b").trashed_at = T0;
  w.set({{"a", Phase::Sleeping}, {"b", Phase::Sleeping}, {"c", Phase::Ready}, {"d", Phase::Sleeping}});
  w.s().queue = {AccountId("a"), AccountId("zz"), AccountId("b"), AccountId("c"), AccountId("d")};
  Step step;
  open_next(w.s(), w.core.accounts, *w.core.catalog, T0, step);
  EXPECT_EQ(describe(step.effects), Names{"CreateWebview(d)"});
  EXPECT_TRUE(w.s().queue.empty());
  EXPECT_TRUE(step.view_changed);
}

// Locking hides the active view and focuses the shell once, a second lock adds nothing, and
// unlocking shows the view again.
TEST(SessionsReactions, LockAndUnlock) {
  const app::Event locked{security::evt::Locked{}}, unlocked{security::evt::Unlocked{}};
  World w;
  w.set({{"a", Phase::Ready}});
  w.s().active = AccountId("a");
  EXPECT_EQ(describe(w.react(locked).effects), (Names{"HideWebview(a)", "FocusShell"}));
  EXPECT_TRUE(w.react(locked).effects.empty());
  EXPECT_EQ(describe(w.react(unlocked).effects), Names{"ShowWebview(a)"});

  // Under a cover only the flag moves; the cover's end shows the view.
  w.s().covered = true;
  EXPECT_TRUE(w.react(locked).effects.empty());
  EXPECT_TRUE(w.s().locked);
  EXPECT_TRUE(w.react(unlocked).effects.empty());
  EXPECT_EQ(describe(w.send(cmd::Cover{false}).effects), Names{"ShowWebview(a)"});

  // With no account shown the front end takes the focus.
  w.s().active.reset();
  EXPECT_EQ(describe(w.react(locked).effects), Names{"FocusShell"});
  w.s().covered = true;
  EXPECT_EQ(describe(w.react(unlocked).effects), Names{"FocusShell"});
  w.s().covered = false;
  EXPECT_TRUE(w.react(unlocked).effects.empty());
  // With no account shown, locking changes no view.
  EXPECT_FALSE(w.react(locked).view_changed);
}

TEST(SessionsReactions, LockedStartHidesTheReturningAccount) {
  World w({"a", "b"});
  // The lock is enabled in the security settings, so Boot ends locked.
  w.core.security.settings.enabled = true;
  w.core.last_active = AccountId("b");
  auto out = w.run(app::command::Boot{});
  // The sessions start before the lock reaches them, so the view is created
  // visible and then hidden by the lock's reaction.
  EXPECT_EQ(describe(out.effects),
            (Names{"PurgeDataStores", "SetAutostart", "SetGlobalShortcut", "CreateWebview(b)",
                   "SetBadge", "ScheduleTick", "HideWebview(b)", "FocusShell", "UpdateTray"}));
  EXPECT_TRUE(w.s().locked);
  // Its creation report keeps it hidden while locked.
  EXPECT_EQ(describe(w.created("b").effects), (Names{"HideWebview(b)", "CreateWebview(a)"}));
}

// A heartbeat heals an Unhealthy session to Ready and records the beat as seen at now. A Ready one
// is recorded with no UI message, and sleeping or unknown ids leave no beat.
TEST(SessionsReactions, HeartbeatRecordsAndHeals) {
  World w;
  w.set({{"a", Phase::Unhealthy}, {"b", Phase::Ready}, {"c", Phase::Sleeping}});
  w.now = T0 + 4;
  auto healed = w.heartbeat("a");
  EXPECT_EQ(w.phase("a"), Phase::Ready);
  EXPECT_TRUE(sessions_changed(healed));
  EXPECT_EQ(w.s().beats.at(AccountId("a")), (Beat{T0 + 4, true}));

  auto plain = w.heartbeat("b");
  EXPECT_TRUE(plain.ui.empty());
  EXPECT_TRUE(plain.effects.empty());
  EXPECT_TRUE(w.s().beats.at(AccountId("b")).seen);

  EXPECT_TRUE(w.heartbeat("c").ui.empty());
  EXPECT_TRUE(w.heartbeat("nobody").ui.empty());
  EXPECT_FALSE(w.s().beats.contains(AccountId("c")));
  EXPECT_FALSE(w.s().beats.contains(AccountId("nobody")));
}

TEST(SessionsReactions, AccountChanges) {
  using namespace accounts::evt;
  World w;
  w.acct("a").zoom = 120;
  w.set({{"a", Phase::Ready}, {"b", Phase::Sleeping}});

  // Updated with false only sets the zoom of an awake view, and sleeping or unknown accounts give
  // an empty step. With true it rebuilds the view, back to Creating with its beat dropped.
  const std::vector<app::Effect> zoom{app::effect::SetWebviewZoom{AccountId("a"), 120}};
  EXPECT_EQ(w.react(app::Event{Updated{AccountId("a"), false}}).effects, zoom);
  EXPECT_TRUE(w.react(app::Event{Updated{AccountId("b"), true}}).empty());
  EXPECT_TRUE(w.react(app::Event{Updated{AccountId("gone"), true}}).empty());

  w.s().beats[AccountId("a")] = Beat{1, true};
  Step rebuilt = w.react(app::Event{Updated{AccountId("a"), true}});
  EXPECT_EQ(describe(rebuilt.effects), (Names{"DestroyWebview(a)", "CreateWebview(a)"}));
  EXPECT_EQ(w.phase("a"), Phase::Creating);
  EXPECT_FALSE(rebuilt.persist);
  EXPECT_FALSE(w.s().beats.contains(AccountId("a")));

  // Switched to the system browser while shown: the session goes entirely.
  w.s().active = AccountId("a");
  w.acct("a").open_external = true;
  Step external = w.react(app::Event{Updated{AccountId("a"), false}});
  EXPECT_EQ(describe(external.effects), Names{"DestroyWebview(a)"});
  EXPECT_TRUE(external.persist);
  EXPECT_FALSE(w.s().active);
  EXPECT_FALSE(w.phase("a"));

  // Restoring a sleeping account does nothing, while purging removes its profile and its phase.
  EXPECT_TRUE(w.react(app::Event{Restored{AccountId("b")}}).empty());
  const kernel::ProfileId profile = w.acct("b").profile;
  Step purged = w.react(app::Event{Purged{AccountId("b"), profile}});
  EXPECT_EQ(describe(purged.effects), Names{"RemoveProfile"});
  EXPECT_FALSE(w.phase("b"));

  w.set({{"c", Phase::Ready}});
  w.s().detached.insert(AccountId("c"));
  w.s().last_seen[AccountId("c")] = 5;
  // Trashing a detached view destroys it and forgets its window and last-seen time; it was not
  // active, so nothing is saved.
  Step trashed = w.react(app::Event{Trashed{AccountId("c")}});
  EXPECT_EQ(describe(trashed.effects), Names{"DestroyWebview(c)"});
  EXPECT_TRUE(w.s().detached.empty());
  EXPECT_FALSE(w.s().last_seen.contains(AccountId("c")));
  EXPECT_FALSE(trashed.persist);
}

// A new account is activated at once; if its spec fails, the error becomes a notice and the active
// account stays.
TEST(SessionsReactions, NewAccountIsActivatedOrItsErrorNoticed) {
  World w;
  Step shown = w.react(app::Event{accounts::evt::Created{AccountId("a")}});
  EXPECT_EQ(describe(shown.effects), Names{"CreateWebview(a)"});
  EXPECT_EQ(w.s().active, AccountId("a"));

  w.acct("b").recipe = "gone";
  Step refused = w.react(app::Event{accounts::evt::Created{AccountId("b")}});
  EXPECT_TRUE(refused.effects.empty());
  ASSERT_EQ(refused.notices.size(), 1u);
  EXPECT_EQ(refused.notices[0],
            app::Notice{app::notice::Error{AppError(ErrorCode::UnknownRecipe, "gone")}});
  EXPECT_EQ(w.s().active, AccountId("a"));
}

}  // namespace
}  // namespace vardeko_core::sessions
