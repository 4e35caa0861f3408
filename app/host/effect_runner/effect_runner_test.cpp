/*
 * Drives EffectRunner against fakes, through settle, which drains the main-thread queue and the
 * runtime's tasks. FakeDesktop records each host call as "place: call", and InboxRecorder keeps
 * the commands sent back to the core. The tests cover which thread each effect uses and how
 * main-thread work keeps its order around a pending proxy-password read and the application lock.
 * They also cover failures, tick timing, single-profile removal and the launch clean-up of data
 * stores.
 */
#include "app/host/effect_runner/effect_runner.h"

#include <gtest/gtest.h>

#include "app/host/fakes/fake_desktop.h"
#include "app/host/fakes/inbox_recorder.h"
#include "app/host/fakes/log_capture.h"
#include "core/app/core_test_support.h"

namespace vardeko_lib::effect_runner {
namespace {

using namespace std::chrono_literals;
namespace app = vardeko_core::app;
namespace effect = vardeko_core::app::effect;
namespace result = vardeko_core::app::result;
using vardeko_core::kernel::AccountId;
using vardeko_core::kernel::AppError;
using vardeko_core::kernel::ErrorCode;
using Lines = std::vector<std::string>;

// Every byte is zero except the last, so profile(1) appears in the recorded calls as the UUID
// ending in 01.
ProfileId profile(std::uint8_t n) {
  vardeko_core::kernel::Uuid bytes{};
  bytes[15] = n;
  return ProfileId(bytes);
}

// Only the account is set; with no proxy, creation skips the password read.
std::shared_ptr<const app::WebviewSpec> spec(const char* id) {
  auto s = std::make_shared<app::WebviewSpec>();
  s->account = AccountId(id);
  return s;
}

class EffectRunnerTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, so runtime, main and desktop exist before inbox
  // and app, which are built from them.
  fakes::ManualRuntime runtime;
  fakes::FakeMainThread main;
  fakes::FakeDesktop desktop;
  fakes::InboxRecorder inbox{runtime};
  desktop::App app = desktop.app(main, runtime);

  // Runs everything that was handed on: the main thread's queue, tasks and
  // blocking jobs.
  void settle() {
    // Three rounds let work that hands on more work run too. For example, RemoveProfile's
    // main-thread step spawns a task, which then calls the store.
    for (int i = 0; i < 3; ++i) {
      main.run_all();
      runtime.run_until_idle();
    }
  }
  std::vector<app::Command> results() const { return inbox.commands(); }
};

TEST_F(EffectRunnerTest, EveryEffectRunsOnItsThread) {
  struct Case {
    app::Effect effect;
    Lines calls;  // "<place>: <call>"; "caller" is the actor's task
  };
  vardeko_core::accounts::Proxy proxy{.host = "127.0.0.1", .port = 8080};
  // An empty call list for ScheduleTick{0}: the tick only sends a command and makes no host call.
  const Case cases[] = {
      {effect::CreateWebview{spec("a1")}, {"main: create a1"}},
      {effect::ShowWebview{AccountId("a1")}, {"main: show a1"}},
      {effect::HideWebview{AccountId("a1")}, {"main: hide a1"}},
      {effect::DestroyWebview{AccountId("a1")}, {"main: destroy a1"}},
      {effect::ReloadWebview{AccountId("a1")}, {"main: reload a1"}},
      {effect::FocusWebview{AccountId("a1")}, {"main: focus_window a1"}},
      {effect::FocusShell{}, {"main: focus_shell"}},
      {effect::SetWebviewBounds{{1, 2, 300, 400}}, {"main: set_bounds 1,2,300,400"}},
      {effect::SetWebviewZoom{AccountId("a1"), 120}, {"main: set_zoom a1 120"}},
      {effect::FindInWebview{AccountId("a1"), "xin chào", true}, {"main: find a1 xin chào backwards"}},
      {effect::OpenInBrowser{"https://example.com/"}, {"caller: open https://example.com/"}},
      {effect::RemoveProfile{profile(1)},
       {"task: remove_store 00000000-0000-0000-0000-000000000001"}},
      {effect::PurgeDataStores{{}, {}}, {"task: list_stores"}},
      {effect::StoreSecret{AccountId("a1"), "pw"}, {"caller: store_secret a1 set"}},
      {effect::ProbeProxy{AccountId("a1"), proxy}, {"caller: probe_proxy a1 127.0.0.1:8080"}},
      {effect::Notify{AccountId("a1"), "An", "Lan", "xin chào", "n1"},
       {"caller: notify a1 An Lan xin chào n1"}},
      {effect::SetBadge{3}, {"main: set_badge 3"}},
      {effect::UpdateTray{app::TrayView{.total = 5}}, {"main: update_tray 5"}},
      {effect::SetAutostart{true, true}, {"caller: set_autostart on"}},
      {effect::SetGlobalShortcut{"CommandOrControl+Shift+O"},
       {"main: set_global_shortcut CommandOrControl+Shift+O"}},
      {effect::Authenticate{}, {"caller: reveal", "caller: authenticate"}},
      {effect::OpenLogFolder{}, {"caller: open_log_folder"}},
      {effect::ExportLogs{}, {"caller: export_logs"}},
      {effect::ScheduleTick{0}, {}},
  };
  // Fails compilation when an effect kind is added without a case here.
  static_assert(std::size(cases) == app::kEffectCount);
  EffectRunner runner(app, inbox.inbox());
  for (const Case& c : cases) {
    // Cleared for each case, so each expectation sees only its own effect's calls.
    desktop.clear();
    runner.run(c.effect);
    settle();
    EXPECT_EQ(desktop.calls(), c.calls) << app::effect_name(c.effect);
  }
}

TEST_F(EffectRunnerTest, WebViewWorkWaitsForTheMainThreadAndKeepsItsOrder) {
  EffectRunner runner(app, inbox.inbox());
  runner.run(effect::CreateWebview{spec("a1")});
  runner.run(effect::SetWebviewBounds{{0, 0, 10, 10}});
  // Runs tasks but not the main queue, so the host has not been called yet.
  runtime.run_until_idle();
  EXPECT_TRUE(desktop.calls().empty());  // run() never waits for the main thread
  EXPECT_TRUE(results().empty());
  settle();
  EXPECT_EQ(desktop.calls(), (Lines{"main: create a1", "main: set_bounds 0,0,10,10"}));
  // Only the creation reports back; set_bounds sends no result.
  EXPECT_EQ(inbox.names(), Lines{"EffectResult::WebviewCreated"});
}

TEST_F(EffectRunnerTest, ProxyPasswordIsReadBeforeTheMainThreadAndWorkOnItsViewWaitsForIt) {
  EffectRunner runner(app, inbox.inbox());
  auto with_password = std::make_shared<app::WebviewSpec>(*spec("a1"));
  with_password->proxy = vardeko_core::accounts::Proxy{.host = "h", .port = 1, .has_password = true};
  desktop.secrets["a1"] = "pw";
  // Holds the keychain's answer until the test calls it, so creation of a1 keeps waiting.
  desktop.hold_secret_reads = true;
  runner.run(effect::CreateWebview{with_password});
  runner.run(effect::DestroyWebview{AccountId("a1")});
  runner.run(effect::CreateWebview{spec("a2")});
  runner.run(effect::SetWebviewBounds{{0, 0, 10, 10}});
  // show a2 waits although a2 is already created: it is queued behind set_bounds, which touches
  // every view and so waits for a1.
  runner.run(effect::ShowWebview{AccountId("a2")});
  runner.run(effect::SetBadge{2});
  settle();
  // Another account's view and what touches no view go on; what touches the
  // waiting view, or every view, waits for it.
  EXPECT_EQ(desktop.calls(), (Lines{"main: create a2", "main: set_badge 2"}));

  ASSERT_EQ(desktop.held_secret_reads.size(), 1u);
  desktop.clear();
  // Answering the read fills a1's reserved place, and the work held behind it then runs in its
  // original order.
  desktop.held_secret_reads[0]();  // the keychain answers, on its own thread
  settle();
  EXPECT_EQ(desktop.calls(), (Lines{"caller: secret_get a1", "main: create a1 password=pw",
                                    "main: destroy a1", "main: set_bounds 0,0,10,10",
                                    "main: show a2"}));

  // A keychain error fails the creation on the main thread, as before.
  desktop.clear();
  // A keychain error still reaches create, as a password error, rather than skipping the creation.
  desktop.fails["secret_get"] = "keyring locked";
  runner.run(effect::CreateWebview{with_password});
  settle();
  EXPECT_EQ(desktop.calls_of("create"), Lines{"main: create a1 password error=keyring locked"});

  // An answer that comes after the runner has gone (at exit) is dropped.
  desktop.clear();
  desktop.fails.clear();
  desktop.held_secret_reads.clear();
  desktop.hold_secret_reads = true;
  // The runner is destroyed while its password read is still held, to check what the late answer
  // leads to.
  auto gone = std::make_unique<EffectRunner>(app, inbox.inbox());
  gone->run(effect::CreateWebview{with_password});
  gone.reset();
  ASSERT_EQ(desktop.held_secret_reads.size(), 1u);
  desktop.held_secret_reads[0]();
  settle();
  // The late answer does not create a web view.
  EXPECT_TRUE(desktop.calls_of("create").empty());
}

// The lock and the unlock reach the web views in their place among the web
// views' work: behind a creation still waiting for its proxy password (its
// window must not come on screen after the lock), ahead of a focus asked for
// later. Other events, and what touches no web view, do not wait.
TEST_F(EffectRunnerTest, TheLockTakesItsPlaceAmongTheWebViewsWork) {
  namespace security = vardeko_core::security;
  EffectRunner runner(app, inbox.inbox());
  auto with_password = std::make_shared<app::WebviewSpec>(*spec("a1"));
  with_password->proxy =
      vardeko_core::accounts::Proxy{.host = "h", .port = 1, .has_password = true};
  desktop.secrets["a1"] = "pw";
  desktop.hold_secret_reads = true;
  runner.run(effect::CreateWebview{with_password});
  // The unread event is ignored by run_events; only Locked is posted, under all_views, behind the
  // pending creation.
  runner.run_events(
      {vardeko_core::unread::Evt{vardeko_core::unread::evt::Changed{AccountId("a1"), 2}},
       security::Evt{security::evt::Locked{}}});
  // Queued after the lock, so the focus must come after set_locked on.
  runner.run(effect::FocusWebview{AccountId("a1")});
  runner.run(effect::SetBadge{1});
  runner.run_events({security::Evt{security::evt::Unlocked{}}});
  settle();
  // Only the badge runs: the lock, focus and unlock all wait behind a1's creation.
  EXPECT_EQ(desktop.calls(), Lines{"main: set_badge 1"});

  ASSERT_EQ(desktop.held_secret_reads.size(), 1u);
  desktop.clear();
  desktop.held_secret_reads[0]();
  settle();
  // Creation, lock, focus and unlock run in the order they were asked.
  EXPECT_EQ(desktop.calls(),
            (Lines{"caller: secret_get a1", "main: create a1 password=pw", "main: set_locked on",
                   "main: focus_window a1", "main: set_locked off"}));
}

TEST_F(EffectRunnerTest, FailedCreationIsLoggedAndReported) {
  fakes::LogCapture logs;
  // Makes the fake host fail a1's creation with this error.
  desktop.create_fails.emplace("a1", AppError(ErrorCode::WebviewFailed, "no web process"));
  EffectRunner runner(app, inbox.inbox());
  runner.run(effect::CreateWebview{spec("a1")});
  settle();
  // The error is logged as its code and its text.
  EXPECT_EQ(logs.lines(), Lines{"ERROR vardeko_lib::effect_runner: create webview failed "
                                "account=a1 error=WebviewFailed: no web process"});
  ASSERT_EQ(results().size(), 1u);
  app::Command failed = app::EffectResult{
      result::WebviewFailed{AccountId("a1"), AppError(ErrorCode::WebviewFailed, "no web process")}};
  EXPECT_EQ(results()[0], failed);
}

TEST_F(EffectRunnerTest, MainThreadGone) {
  fakes::LogCapture logs;
  // Every post to the main thread now fails with "event loop closed".
  main.gone = true;
  EffectRunner runner(app, inbox.inbox());
  runner.run(effect::ShowWebview{AccountId("a1")});
  runner.run(effect::CreateWebview{spec("a2")});
  settle();
  EXPECT_TRUE(desktop.calls().empty());
  // One error for each effect whose post failed.
  EXPECT_EQ(logs.count("ERROR vardeko_lib::effect_runner: main thread unavailable "
                       "error=event loop closed"),
            2u);
  // Each lost post sends PersistFailed; the creation's on_lost then adds WebviewFailed for a2.
  AppError lost(ErrorCode::Internal, "main thread unavailable");
  // The creation is reported as failed too, so its session does not wait for
  // a web view that will never come.
  EXPECT_EQ(results(),
            (std::vector<app::Command>{
                app::EffectResult{result::PersistFailed{lost}},
                app::EffectResult{result::PersistFailed{lost}},
                app::EffectResult{result::WebviewFailed{
                    AccountId("a2"), AppError(ErrorCode::WebviewFailed, "main thread unavailable")}},
            }));
}

TEST_F(EffectRunnerTest, OpenInBrowserFailureIsOnlyLogged) {
  fakes::LogCapture logs;
  // Makes the fake opener fail with this text.
  desktop.open_error = "no handler";
  EffectRunner runner(app, inbox.inbox());
  runner.run(effect::OpenInBrowser{"https://example.com/"});
  settle();
  EXPECT_EQ(logs.lines(), Lines{"WARN vardeko_lib::effect_runner: opening account in browser "
                                "failed error=no handler"});
  // The failure is logged but not reported to the core.
  EXPECT_TRUE(results().empty());
}

TEST_F(EffectRunnerTest, TickFiresAtTheAskedTimeWithFreshEnvironment) {
  EffectRunner runner(app, inbox.inbox());
  std::uint64_t now = desktop::epoch_millis(runtime.clock().now());

  // A time already passed gives a delay of 0, so advancing by 0 ms fires the tick.
  runner.run(effect::ScheduleTick{now - 5});  // already past: at once
  runtime.advance(0ms);
  ASSERT_EQ(results().size(), 1u);

  runner.run(effect::ScheduleTick{now + 60'000});
  // Changed after scheduling but before firing, to show they are read when the tick fires.
  desktop.idle = 42;
  desktop.utc_offset = -300;
  // One millisecond short of the 60,000 ms delay, so no tick yet.
  runtime.advance(59'999ms);
  EXPECT_EQ(results().size(), 1u);
  runtime.advance(1ms);
  ASSERT_EQ(results().size(), 2u);
  app::Command tick = app::command::Tick{{-300, 42}};
  EXPECT_EQ(results()[1], tick);
}

TEST_F(EffectRunnerTest, RemoveProfileReportsWhatWasRemoved) {
  fakes::LogCapture logs;
  // The fake refuses to remove profile 2, answering "in use".
  desktop.busy = {profile(2)};
  EffectRunner runner(app, inbox.inbox());
  runner.run(effect::DestroyWebview{AccountId("a1")});
  runner.run(effect::RemoveProfile{profile(1)});
  runner.run(effect::RemoveProfile{profile(2)});
  settle();
  // The removal starts behind the destruction queued before it.
  EXPECT_EQ(desktop.calls(), (Lines{"main: destroy a1",
                                    "task: remove_store 00000000-0000-0000-0000-000000000001",
                                    "task: remove_store 00000000-0000-0000-0000-000000000002"}));
  // The busy store comes back as an empty ProfilesRemoved, not as an error.
  EXPECT_EQ(results(), (std::vector<app::Command>{
                           app::EffectResult{result::ProfilesRemoved{{profile(1)}}},
                           app::EffectResult{result::ProfilesRemoved{{}}},
                       }));
  EXPECT_EQ(logs.lines(), Lines{"INFO vardeko_lib::effect_runner: data store busy, will retry at "
                                "next launch error=in use"});
}

TEST_F(EffectRunnerTest, LaunchCleanUp) {
  struct Case {
    const char* name;
    bool state_was_read;
    desktop::DataStores::Listed listed;
    std::vector<ProfileId> queued, profiles, removed;
    Lines logs;
  };
  // The second case is traced in purge_at_launch: the queue 1,2 first, then the unnamed listed
  // stores 5 and 4.
  const Case cases[] = {
      {"nothing to do", true, std::vector<ProfileId>{}, {}, {}, {},
       {"INFO vardeko_lib::effect_runner: data store cleanup at launch targets=0 removed=0"}},
      {"queue first, then strays in listing order; named stores stay", true,
       std::vector<ProfileId>{profile(5), profile(1), profile(3), profile(4)},
       {profile(1), profile(2)}, {profile(3)}, {profile(1), profile(2), profile(5), profile(4)},
       {"INFO vardeko_lib::effect_runner: data store cleanup at launch targets=4 removed=4"}},
      {"listing fails: only the queue", true, std::unexpected(std::string("no context")),
       {profile(1)}, {}, {profile(1)},
       {"WARN vardeko_lib::effect_runner: listing data stores failed error=no context",
        "INFO vardeko_lib::effect_runner: data store cleanup at launch targets=1 removed=1"}},
      // The saved state could not be read: stores that no list names belong to
      // the accounts of the set-aside file and must survive.
      {"state not read: only the queue", false, std::vector<ProfileId>{profile(7), profile(8)},
       {}, {}, {},
       {"INFO vardeko_lib::effect_runner: data store cleanup at launch targets=0 removed=0"}},
  };
  for (const Case& c : cases) {
    fakes::LogCapture logs;
    // A fresh recorder for each case, so each case sees only its own ProfilesRemoved.
    fakes::InboxRecorder recorder(runtime);
    desktop.clear();
    desktop.listed = c.listed;
    EffectRunner runner(app, recorder.inbox(), c.state_was_read);
    runner.run(effect::PurgeDataStores{c.queued, c.profiles});
    settle();
    EXPECT_EQ(logs.lines(), c.logs) << c.name;
    EXPECT_EQ(recorder.commands(),
              std::vector<app::Command>{app::EffectResult{result::ProfilesRemoved{c.removed}}})
        << c.name;
    // The stores are listed only when the saved state was read.
    EXPECT_EQ(desktop.calls_of("list_stores").size(), c.state_was_read ? 1u : 0u) << c.name;
  }
}

}  // namespace
}  // namespace vardeko_lib::effect_runner
