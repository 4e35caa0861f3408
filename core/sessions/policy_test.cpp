/*
 * Tests the clock-driven session policy through a test World. Each case sets phases, heartbeat
 * records, last-seen times and settings directly, runs a tick at a chosen time, then checks the
 * resulting phases, effects and records. Boundaries are pinned by neighbouring values on each
 * side, such as 179999 and 180000 ms of silence. World, describe, T0 and sessions_changed come
 * from the shared test support.
 */
#include <gtest/gtest.h>

#include "core/sessions/sessions_test_support.h"

namespace vardeko_core::sessions {
namespace {

using namespace testing;

// The largest uint32 value: these accounts have an idle rule, so the limit may sleep them, yet
// they never sleep from idleness.
constexpr std::uint32_t kForever = 4'294'967'295;  // minutes: never idle long enough

// The sessions' part of a tick's effects (ScheduleTick always follows).
Names tick_effects(const app::Output& out) {
  Names names = describe(out.effects);
  EXPECT_EQ(names.back(), "ScheduleTick");
  names.pop_back();
  return names;
}

// Each case puts the beat at T0 and the previous tick one minute before the test tick, so silence
// equals c.silence. For example, Ready at 180000 turns Unhealthy, and at 600000 it reloads and
// becomes Loading.
TEST(SessionsHealth, SilenceThresholds) {
  struct Case {
    Phase from;
    std::uint64_t silence;
    Phase to;
    bool reload;
  };
  const Case cases[] = {
      {Phase::Ready, 179'999, Phase::Ready, false},
      {Phase::Ready, 180'000, Phase::Unhealthy, false},
      {Phase::Ready, 599'999, Phase::Unhealthy, false},
      {Phase::Ready, 600'000, Phase::Loading, true},
      {Phase::Loading, 300'000, Phase::Loading, false},
      {Phase::Loading, 600'000, Phase::Loading, true},
      {Phase::Unhealthy, 600'000, Phase::Loading, true},
      {Phase::Crashed, 600'000, Phase::Loading, true},
  };
  for (const auto& c : cases) {
    const std::string label = std::string(phase_json(c.from)) + " " + std::to_string(c.silence);
    World w;
    w.set({{"a", c.from}});
    w.s().beats[AccountId("a")] = Beat{T0, true};
    // A previous tick only 60000 ms earlier keeps the long-gap reset from wiping out the silence
    // being tested.
    w.s().last_tick = T0 + c.silence - 60'000;
    auto out = w.tick_at(T0 + c.silence);
    EXPECT_EQ(w.phase("a"), c.to) << label;
    EXPECT_EQ(tick_effects(out), c.reload ? Names{"ReloadWebview(a)"} : Names{}) << label;
    EXPECT_EQ(sessions_changed(out), c.from != c.to) << label;
    EXPECT_FALSE(out.persist) << label;
    // A reload starts the silence again and waits for the page's next beat.
    const Beat expected = c.reload ? Beat{T0 + c.silence, false} : Beat{T0, true};
    EXPECT_EQ(w.s().beats.at(AccountId("a")), expected) << label;
  }
}

// A record never answered is skipped even after an hour of silence, so the page is neither
// reloaded nor marked Unhealthy.
TEST(SessionsHealth, OnlyAnsweredPagesAreJudged) {
  World w;
  w.set({{"a", Phase::Ready}});
  w.s().beats[AccountId("a")] = Beat{T0, false};
  w.s().last_tick = T0 + 3'540'000;
  auto out = w.tick_at(T0 + 3'600'000);
  EXPECT_EQ(tick_effects(out), Names{});
  EXPECT_EQ(w.phase("a"), Phase::Ready);
}

// The reset fires only when the gap is strictly above 180000 ms. At 180000, a's 280000 ms of
// silence makes it Unhealthy. At 180001, its beat moves to the tick time and it stays Ready. b,
// never answered, is not judged either way.
TEST(SessionsHealth, ALongGapStartsEverySilenceAgain) {
  for (std::uint64_t gap : {180'000u, 180'001u}) {
    World w;
    w.set({{"a", Phase::Ready}, {"b", Phase::Loading}});
    w.s().beats[AccountId("a")] = Beat{T0 - 100'000, true};
    w.s().beats[AccountId("b")] = Beat{T0 - 500'000, false};
    w.s().last_tick = T0;
    w.tick_at(T0 + gap);
    const bool reset = gap > 180'000;
    EXPECT_EQ(w.phase("a"), reset ? Phase::Ready : Phase::Unhealthy) << gap;
    EXPECT_EQ(w.s().beats.at(AccountId("a")).at, reset ? T0 + gap : T0 - 100'000) << gap;
    EXPECT_TRUE(w.s().beats.at(AccountId("a")).seen) << gap;
    EXPECT_FALSE(w.s().beats.at(AccountId("b")).seen) << gap;
    EXPECT_EQ(w.s().last_tick, T0 + gap) << gap;
  }
  // The first tick after start-up counts from the start.
  World w({"a"});
  w.run(app::command::Boot{});
  w.created("a");
  w.heartbeat("a");
  w.tick_at(T0 + 700'000);
  EXPECT_EQ(w.phase("a"), Phase::Loading);  // created, loading: nothing to judge yet
  EXPECT_EQ(w.s().beats.at(AccountId("a")).at, T0 + 700'000);
}

// A web view whose creation failed, or that is being created anew, has no
// page to answer; the health check must never reload it.
TEST(SessionsHealth, FailedOrRecreatedViewIsNeverReloaded) {
  World w({"a", "b"});
  w.activate("a");
  w.created("a");
  w.send(cmd::LoadFinished{AccountId("a")});
  w.heartbeat("a");
  ASSERT_TRUE(w.s().beats.at(AccountId("a")).seen);

  // The account's settings change and its new web view cannot be made.
  w.react(app::Event{accounts::evt::Updated{AccountId("a"), true}});
  // The rebuilt view has not answered yet, so the old page's record is gone.
  EXPECT_FALSE(w.s().beats.contains(AccountId("a")));
  w.run(app::EffectResult{app::result::WebviewFailed{AccountId("a"), AppError()}});
  EXPECT_EQ(w.phase("a"), Phase::Failed);
  w.heartbeat("a");  // a stray beat from the old page
  // on_heartbeat ignores a Failed session, so the stray beat does not bring the record back.
  EXPECT_FALSE(w.s().beats.contains(AccountId("a")));

  // Fifteen one-minute ticks pass the reload threshold, yet with no record there is nothing for
  // the health check to reload.
  for (int minute = 1; minute <= 15; ++minute) {
    auto out = w.tick_at(T0 + minute * 60'000);
    EXPECT_EQ(tick_effects(out), Names{}) << minute;
  }
  EXPECT_EQ(w.phase("a"), Phase::Failed);

  // The user can still bring it back.
  auto again = w.activate("a");
  EXPECT_EQ(describe(again.effects), (Names{"DestroyWebview(a)", "CreateWebview(a)"}));

  // A creation the host never answers is not reloaded either.
  for (int minute = 16; minute <= 30; ++minute) w.tick_at(T0 + minute * 60'000);
  EXPECT_EQ(w.phase("a"), Phase::Creating);
}

// Only a (Ready) and d (Crashed) qualify: b and c have phases without a page, and zz has no phase.
// The output follows id order even though records were inserted as c, b, a, zz.
TEST(SessionsHealth, CheckHealthListsAnsweredRecordsOfExistingViewsInIdOrder) {
  World w;
  w.set({{"a", Phase::Ready}, {"b", Phase::Failed}, {"c", Phase::Creating}});
  for (const char* id : {"c", "b", "a", "zz"}) w.s().beats[AccountId(id)] = Beat{1, true};
  w.set({{"d", Phase::Crashed}});
  w.s().beats[AccountId("d")] = Beat{2, true};
  const auto listed = policy::check_health(w.s());
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].first, AccountId("a"));
  EXPECT_EQ(listed[1], (std::pair{AccountId("d"), Beat{2, true}}));
}

// A 30-minute rule needs 1800000 ms idle, so 1799999 stays awake. The beat at the tick time keeps
// the health check quiet. Sleeping removes the beat record but keeps last_seen.
TEST(SessionsIdle, SleepsAtExactlyTheIdleTime) {
  for (std::uint64_t idle : {1'799'999u, 1'800'000u}) {
    World w;
    w.acct("a").hibernate = accounts::HibernateAfterIdle{30};
    w.set({{"a", Phase::Ready}});
    w.s().last_seen[AccountId("a")] = T0;
    w.s().beats[AccountId("a")] = Beat{T0 + idle, true};
    auto out = w.tick_at(T0 + idle);
    const bool sleeps = idle >= 1'800'000;
    EXPECT_EQ(tick_effects(out), sleeps ? Names{"DestroyWebview(a)"} : Names{}) << idle;
    EXPECT_EQ(w.phase("a"), sleeps ? Phase::Sleeping : Phase::Ready) << idle;
    EXPECT_EQ(w.s().beats.contains(AccountId("a")), !sleeps) << idle;
    EXPECT_EQ(w.s().last_seen.at(AccountId("a")), T0) << idle;
  }
}

// With no last_seen entry, idle time is 0 at T0, so only b's 0-minute rule fires.
TEST(SessionsIdle, NeverSeenSleepsOnlyWithZeroMinutes) {
  World w;
  w.acct("a").hibernate = accounts::HibernateAfterIdle{1};
  w.acct("b").hibernate = accounts::HibernateAfterIdle{0};
  w.set({{"a", Phase::Ready}, {"b", Phase::Ready}});
  EXPECT_EQ(tick_effects(w.tick_at(T0)), Names{"DestroyWebview(b)"});
}

// All seven sessions are awake. A limit of 6 leaves an excess of 1, so g (0) sleeps. A limit of 5
// sleeps g, then c (300). Limits of 2 and 0 ask for more but find only g, c and b. The Failed c
// still counts as sleepable.
TEST(SessionsLimit, LeastRecentlySeenFirstTiesByIdAndProtectedSessions) {
  struct Case {
    const char* name;
    std::optional<std::uint32_t> limit;
    Names sleeps;
  };
  // a: active; b, c: may sleep (seen at 500 and 300); d: never sleeps;
  // e: detached; f: still being created; g: may sleep, never seen (0).
  const Case cases[] = {
      {"limit 6", 6, {"DestroyWebview(g)"}},
      {"limit 5", 5, {"DestroyWebview(g)", "DestroyWebview(c)"}},
      {"limit 2", 2, {"DestroyWebview(g)", "DestroyWebview(c)", "DestroyWebview(b)"}},
      {"limit 0", 0, {"DestroyWebview(g)", "DestroyWebview(c)", "DestroyWebview(b)"}},
      {"no limit", std::nullopt, {}},
  };
  for (const auto& c : cases) {
    World w({"a", "b", "c", "d", "e", "f", "g"});
    for (const char* id : {"a", "b", "c", "e", "f", "g"})
      w.acct(id).hibernate = accounts::HibernateAfterIdle{kForever};
    w.set({{"a", Phase::Ready}, {"b", Phase::Ready}, {"c", Phase::Failed}, {"d", Phase::Ready},
           {"e", Phase::Ready}, {"f", Phase::Creating}, {"g", Phase::Crashed}});
    w.s().active = AccountId("a");
    w.s().detached.insert(AccountId("e"));
    w.s().last_seen[AccountId("b")] = 500;
    w.s().last_seen[AccountId("c")] = 300;
    w.core.settings.max_awake = c.limit;
    EXPECT_EQ(tick_effects(w.tick_at(T0)), c.sleeps) << c.name;
    for (const char* id : {"a", "d", "e", "f"}) EXPECT_NE(w.phase(id), Phase::Sleeping) << c.name << id;
  }
}

// Sorting by time, then id, sleeps b (0), then a, the lowest id among the ties at 7, whatever the
// account order d, c, b, a.
TEST(SessionsLimit, EqualTimesSleepInIdOrder) {
  World w({"d", "c", "b", "a"});
  for (const char* id : {"a", "b", "c", "d"})
    w.acct(id).hibernate = accounts::HibernateAfterIdle{kForever};
  w.set({{"a", Phase::Ready}, {"b", Phase::Ready}, {"c", Phase::Ready}, {"d", Phase::Ready}});
  for (const char* id : {"a", "c", "d"}) w.s().last_seen[AccountId(id)] = 7;
  w.core.settings.max_awake = 2;
  // b was never seen (0); a, c and d tie at 7.
  EXPECT_EQ(tick_effects(w.tick_at(T0)), (Names{"DestroyWebview(b)", "DestroyWebview(a)"}));
}

// At T0+600000, a's silence reaches the reload threshold, and b's ten idle minutes pass its
// 1-minute rule. That leaves three awake over a limit of 2, and c is the only candidate left.
// last_tick equals the tick time, so no gap reset hides a's silence.
TEST(SessionsPolicy, ReloadsThenIdleSleepsThenTheLimit) {
  World w({"a", "b", "c", "d"});
  w.acct("b").hibernate = accounts::HibernateAfterIdle{1};
  w.acct("c").hibernate = accounts::HibernateAfterIdle{kForever};
  w.set({{"a", Phase::Ready}, {"b", Phase::Ready}, {"c", Phase::Ready}, {"d", Phase::Ready}});
  w.s().beats[AccountId("a")] = Beat{T0, true};
  w.s().last_seen[AccountId("b")] = T0;
  w.s().last_seen[AccountId("c")] = T0;
  w.s().last_tick = T0 + 600'000;
  w.core.settings.max_awake = 2;
  auto out = w.tick_at(T0 + 600'000);
  EXPECT_EQ(tick_effects(out),
            (Names{"ReloadWebview(a)", "DestroyWebview(b)", "DestroyWebview(c)"}));
  EXPECT_TRUE(sessions_changed(out));
}

}  // namespace
}  // namespace vardeko_core::sessions
