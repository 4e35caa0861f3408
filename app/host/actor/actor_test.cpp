#include "app/host/actor/actor.h"

#include <atomic>
#include <future>
#include <latch>
#include <thread>

#include <gtest/gtest.h>

#include "app/host/desktop/thread_runtime.h"
#include "app/host/fakes/fake_desktop.h"
#include "app/host/fakes/log_capture.h"
#include "app/host/fakes/memory_store.h"
#include "core/app/core_test_support.h"

namespace vardeko_lib::actor {
namespace {

using namespace std::chrono_literals;
namespace app = vardeko_core::app;
using Lines = std::vector<std::string>;

app::Persisted locked_start() {
  app::Persisted p = app::Persisted::make_default();
  p.security.settings.enabled = true;
  return p;
}

// A command that changes the saved state, told apart by its number.
app::Command set_idle(std::uint32_t minutes) {
  vardeko_core::security::LockSettings settings;
  settings.enabled = true;
  settings.idle_minutes = minutes;
  return vardeko_core::security::Cmd{vardeko_core::security::cmd::SetSettings{settings}};
}

app::Command boot() { return app::command::Boot{{420, 0}}; }

class ActorTest : public ::testing::Test {
 protected:
  ~ActorTest() override { actor.stop(); }

  fakes::FakeMainThread main;
  fakes::FakeDesktop desktop;
  std::shared_ptr<fakes::MemoryStore> store = std::make_shared<fakes::MemoryStore>();
  fakes::ManualRuntime runtime;
  Actor actor = Actor::start(desktop.app(main, runtime),
                             app::Core(locked_start(), app::testing::test_catalog()), store);
};

TEST_F(ActorTest, TurnEmitsToShellThenRunsEffects) {
  fakes::LogCapture logs("vardeko_lib=debug");
  actor.inbox().send(boot());
  runtime.run_until_idle();

  EXPECT_EQ(logs.lines().at(0), "DEBUG vardeko_lib::actor: handle command=\"Boot::Env\"");
  // The view message went out inside the turn; the effects on the actor's
  // task ran after it; the main-thread ones wait for the main thread.
  auto calls = desktop.calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], "task: emit shell vardeko://ui");
  EXPECT_EQ(desktop.calls_of("set_autostart"), Lines{"task: set_autostart off"});
  EXPECT_TRUE(desktop.calls_of("set_badge").empty());
  main.run_all();
  EXPECT_EQ(desktop.calls_of("set_badge"), Lines{"main: set_badge 0"});
  EXPECT_EQ(desktop.calls_of("update_tray"), Lines{"main: update_tray 0"});

  auto snapshot = actor.snapshot();
  // Boot changes the security view (the lock), then the sessions view.
  EXPECT_EQ(snapshot.rev, 2u);
  EXPECT_TRUE(snapshot.security.locked);
  ASSERT_EQ(desktop.emitted().size(), 2u);
  EXPECT_EQ(desktop.emitted()[0],
            R"({"type":"stateChanged","rev":1,"slice":{"module":"security","view":)" +
                vardeko_core::kernel::dump(app::to_json(app::Slice{snapshot.security})["view"]) + "}}");
  // Boot asked for the next tick in a minute.
  EXPECT_EQ(runtime.timers(), 1u);
}

// The core's lock and unlock reach the web views, the lock ahead of the
// turn's own work on them.
TEST_F(ActorTest, TheLockAndTheUnlockReachTheWebViews) {
  namespace security = vardeko_core::security;
  actor.inbox().send(boot());
  actor.inbox().send(security::Cmd{security::cmd::Authenticated{true}});
  runtime.run_until_idle();
  main.run_all();
  EXPECT_EQ(desktop.calls_of("set_locked"), (Lines{"main: set_locked on", "main: set_locked off"}));
  auto calls = desktop.calls();
  auto at = [&](const std::string& call) { return std::ranges::find(calls, call) - calls.begin(); };
  EXPECT_LT(at("main: set_locked on"), at("main: focus_shell"));
}

TEST_F(ActorTest, DebugLineIsNotBuiltWhenOff) {
  fakes::LogCapture logs("vardeko_lib=info");
  actor.inbox().send(boot());
  runtime.run_until_idle();
  EXPECT_EQ(logs.count("handle"), 0u);
}

TEST_F(ActorTest, RequestIsAnsweredBeforeItsEffectsRun) {
  Lines seen_at_reply;
  bool answered = false;
  actor.request(boot(), [&](std::expected<void, AppError> verdict) {
    answered = verdict.has_value();
    seen_at_reply = desktop.calls_of("set_autostart");
  });
  runtime.run_until_idle();
  EXPECT_TRUE(answered);
  EXPECT_TRUE(seen_at_reply.empty());
  EXPECT_EQ(desktop.calls_of("set_autostart").size(), 1u);
}

TEST_F(ActorTest, ThousandCommandsAreHandledInPostingOrderAndSavedOnce) {
  fakes::LogCapture logs("vardeko_lib::actor=debug");
  for (std::uint32_t n = 1; n <= 1000; ++n) actor.inbox().send(set_idle(n));
  runtime.run_until_idle();
  EXPECT_EQ(logs.count("handle command=\"Security::SetSettings\""), 1000u);
  EXPECT_EQ(actor.snapshot().security.settings.idle_minutes, 1000u);
  EXPECT_EQ(desktop.emitted().size(), 1000u);
  runtime.advance(300ms);
  ASSERT_EQ(store->saves(), 1u);
  EXPECT_EQ(store->saved()[0].security.settings.idle_minutes, 1000u);
}

TEST_F(ActorTest, FailedEmissionIsLoggedAndTheOthersGoOn) {
  fakes::LogCapture logs;
  desktop.emit_error = "no such web view";
  actor.inbox().send(set_idle(1));
  actor.inbox().send(set_idle(2));
  runtime.run_until_idle();
  EXPECT_EQ(logs.count("WARN vardeko_lib::actor: emit failed error=no such web view"), 2u);
  EXPECT_EQ(desktop.calls_of("emit").size(), 2u);
}

TEST_F(ActorTest, StoppedActor) {
  fakes::LogCapture logs;
  actor.stop();
  actor.inbox().send(boot());
  EXPECT_EQ(logs.lines(), Lines{"WARN vardeko_lib::actor: command dropped: actor stopped"});
  std::optional<std::expected<void, AppError>> verdict;
  actor.request(boot(), [&](std::expected<void, AppError> v) { verdict = v; });
  ASSERT_TRUE(verdict);
  EXPECT_EQ(*verdict, std::unexpected(actor_stopped()));
  EXPECT_EQ(actor_stopped().text(), "Internal: actor stopped");
  actor.shutdown_blocking(1h);  // returns at once
  EXPECT_EQ(store->saves(), 0u);
}

TEST_F(ActorTest, QueuedRequestsAreAnsweredWhenTheActorStops) {
  std::optional<std::expected<void, AppError>> verdict;
  actor.request(boot(), [&](std::expected<void, AppError> v) { verdict = v; });
  actor.stop();
  ASSERT_TRUE(verdict);
  EXPECT_EQ(*verdict, std::unexpected(actor_stopped()));
}

// Shutdown and the snapshot wait on real threads.
class ActorThreadsTest : public ::testing::Test {
 protected:
  ~ActorThreadsTest() override { actor.stop(); }

  fakes::FakeMainThread main;  // never runs: nothing here needs the main thread
  fakes::FakeDesktop desktop;
  std::shared_ptr<fakes::MemoryStore> store = std::make_shared<fakes::MemoryStore>();
  // Stopped (and its threads joined) before the fakes it calls go away.
  desktop::ThreadRuntime runtime;
  Actor actor = Actor::start(desktop.app(main, runtime),
                             app::Core(locked_start(), app::testing::test_catalog()), store);
};

TEST_F(ActorThreadsTest, ShutdownAfterQueuedCommandsWritesTheNewestStateAndAcknowledges) {
  actor.inbox().send(boot());
  for (std::uint32_t n = 1; n <= 50; ++n) actor.inbox().send(set_idle(n));
  actor.shutdown_blocking();
  // Everything before the shutdown was handled, and its state written by the
  // time the acknowledgement came.
  ASSERT_GE(store->saves(), 1u);
  EXPECT_EQ(store->saved().back().security.settings.idle_minutes, 50u);
  // The actor goes on taking commands after its shutdown.
  std::promise<bool> later;
  actor.request(set_idle(51), [&](std::expected<void, AppError> v) { later.set_value(v.has_value()); });
  EXPECT_TRUE(later.get_future().get());
}

TEST_F(ActorThreadsTest, ShutdownWaitsForAWriteInProgressThenWritesTheNewerState) {
  std::latch writing(1), release(1);
  std::atomic<int> saves{0};
  store->during_save = [&] {
    if (saves++ == 0) {
      writing.count_down();
      release.wait();
    }
  };
  actor.inbox().send(set_idle(1));
  writing.wait();  // the write-behind write of 1 is on the disk now
  actor.inbox().send(set_idle(2));
  std::thread quitting([&] { actor.shutdown_blocking(); });
  release.count_down();
  quitting.join();
  ASSERT_EQ(store->saves(), 2u);
  EXPECT_EQ(store->saved()[0].security.settings.idle_minutes, 1u);
  EXPECT_EQ(store->saved()[1].security.settings.idle_minutes, 2u);
}

TEST_F(ActorThreadsTest, SnapshotWaitsForTheRunningTurn) {
  std::latch in_turn(1), release(1);
  // Hold the turn inside its emission, under the core's lock.
  desktop.during_emit = [&] {
    in_turn.count_down();
    release.wait();
  };
  actor.inbox().send(set_idle(7));
  in_turn.wait();
  std::atomic<bool> snapshot_done{false};
  std::thread reader([&] {
    EXPECT_EQ(actor.snapshot().security.settings.idle_minutes, 7u);
    snapshot_done = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(snapshot_done);
  release.count_down();
  reader.join();
  EXPECT_TRUE(snapshot_done);
}

}  // namespace
}  // namespace vardeko_lib::actor
