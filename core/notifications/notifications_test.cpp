/*
 * Tests the notification policy directly, without the core. World holds an empty catalog, a live
 * account "a", a trashed account "t" and the settings State, and it runs commands and page
 * notifications against that State at chosen times and UTC offsets. The cases cover which
 * notifications pass, how content is masked, quiet hours in local time, command bounds and change
 * detection, purge handling and the JSON round trip. The notify helper also checks that a
 * notification never sets persist or view_changed.
 */
#include <gtest/gtest.h>

#include "core/notifications/notifications.h"

namespace vardeko_core::notifications {
namespace {

using app::Effect;
using app::effect::Notify;
using kernel::ErrorCode;

// 2023-11-14 00:00 UTC, a whole day.
constexpr std::uint64_t kDay = 1'699'920'000'000;
// One minute in milliseconds, the unit of every timestamp here.
constexpr std::uint64_t kMin = 60'000;

struct World {
  recipes::Catalog catalog;
  accounts::State accounts;
  State state;
  World() {
    for (const char* id : {"a", "t"}) {
      accounts::Account a;
      a.id = AccountId(id);
      a.name = std::string("Tên ") + id;
      accounts.accounts.push_back(a);
    }
    accounts.accounts[1].trashed_at = 1;
  }
  // Builds a context at `now` with `offset` minutes from UTC.
  app::Ctx ctx(std::uint64_t now, std::int32_t offset = 0) { return app::Ctx{catalog, now, {offset, 0}}; }

  // Commands default to kDay, so Pause ends are computed from that time.
  std::expected<app::Step<Evt>, kernel::AppError> run(Cmd cmd, std::uint64_t now = kDay) {
    return handle(state, cmd, accounts, ctx(now));
  }
  // The effects of one page notification from `id`.
  std::vector<Effect> notify(const char* id, std::uint64_t now = kDay, std::int32_t offset = 0,
                             bool locked = false) {
    const app::Event e = bridge::Evt{bridge::evt::Notify{AccountId(id), "Lan", "chào", "n1"}};
    auto step = on_event(state, e, accounts, locked, ctx(now, offset));
    EXPECT_FALSE(step.persist || step.view_changed) << "a notification leaves no trace";
    return step.effects;
  }
};

// The expected effect when a notification from "a" passes: its account name, then the title, body
// and tag unchanged.
const std::vector<Effect> kShown = {Notify{AccountId("a"), "Tên a", "Lan", "chào", "n1"}};
// The same notification masked, with an empty title and the fixed hidden body.
const std::vector<Effect> kHidden = {Notify{AccountId("a"), "Tên a", "", "Có tin nhắn mới", "n1"}};

TEST(NotificationPolicy, PassesOrDropsByAccountMuteAndPause) {
  World w;
  EXPECT_EQ(w.notify("a"), kShown);
  EXPECT_TRUE(w.notify("t").empty());      // trashed
  EXPECT_TRUE(w.notify("ghost").empty());  // unknown

  ASSERT_TRUE(w.run(cmd::SetMuted{AccountId("a"), true}));
  EXPECT_TRUE(w.notify("a").empty());
  ASSERT_TRUE(w.run(cmd::SetMuted{AccountId("a"), false}));

  ASSERT_TRUE(w.run(cmd::Pause{60}));
  // A 60-minute pause set at kDay ends at kDay + 3'600'000, so one millisecond before that is
  // still paused.
  EXPECT_TRUE(w.notify("a", kDay + 60 * kMin - 1).empty());
  EXPECT_EQ(w.notify("a", kDay + 60 * kMin), kShown);  // the pause has ended exactly then
}

TEST(NotificationPolicy, LockedOrHiddenContentShowsOnlyThatAMessageCame) {
  World w;
  // Being locked masks the content even though the setting is off.
  EXPECT_EQ(w.notify("a", kDay, 0, /*locked=*/true), kHidden);
  ASSERT_TRUE(w.run(cmd::SetHideContent{true}));
  // With hide_content on, the content is masked whether or not the app is locked.
  EXPECT_EQ(w.notify("a"), kHidden);
  EXPECT_EQ(w.notify("a", kDay, 0, true), kHidden);
}

TEST(NotificationPolicy, QuietHoursInLocalTime) {
  EXPECT_EQ(local_minute(kDay + 3 * 60 * kMin, -300), 1320);  // 03:00 UTC at -05:00 is 22:00
  EXPECT_EQ(local_minute(kDay + 23 * 60 * kMin, 420), 360);   // 23:00 UTC at +07:00 is 06:00
  // Time 0 at −1 minute is the minute before midnight, 1439, through the negative-modulo
  // correction.
  EXPECT_EQ(local_minute(0, -1), 1439);
  // 59'999 ms is still minute 0, because the division truncates.
  EXPECT_EQ(local_minute(59'999, 0), 0);

  // Each case sets one quiet range in a fresh World and sends one notification at utc_minute past
  // kDay. 1320–420 crosses midnight (22:00 to 07:00), while 540–1020 does not (09:00 to 17:00).
  const struct {
    QuietHours quiet;
    std::uint64_t utc_minute;  // after midnight UTC
    std::int32_t offset;
    bool dropped;
  } cases[] = {
      {{1320, 420}, 23 * 60 + 30, 420, true},    // local 06:30
      {{1320, 420}, 30, 420, false},             // local 07:30: the end is not quiet
      {{1320, 420}, 22 * 60, 0, true},           // the start is quiet
      {{1320, 420}, 3 * 60, -300, true},         // local 22:00 the day before
      {{1320, 420}, 12 * 60, -300, false},       // local 07:00
      {{540, 1020}, 9 * 60, 0, true},            // 09:00
      {{540, 1020}, 17 * 60, 0, false},          // 17:00
      {{540, 1020}, 8 * 60 + 59, 0, false},
  };
  for (const auto& c : cases) {
    World w;
    ASSERT_TRUE(w.run(cmd::SetQuietHours{c.quiet}));
    // For example, the first case is 23:30 UTC at +420: 1410 + 420 = 1830, and 1830 − 1440 = 390,
    // which is 06:30 and inside 1320–420.
    EXPECT_EQ(w.notify("a", kDay + c.utc_minute * kMin, c.offset).empty(), c.dropped)
        << c.quiet.start << "-" << c.quiet.end << " at " << c.utc_minute << " offset " << c.offset;
  }
}

TEST(NotificationCommands, PauseBoundsAndChanges) {
  World w;
  // Zero and one over the seven-day limit are both refused, and neither leaves a pause set.
  for (std::uint32_t bad : {0u, 10'081u}) {
    auto r = w.run(cmd::Pause{bad});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), kernel::AppError(ErrorCode::InvalidSetting));
  }
  EXPECT_FALSE(w.state.paused_until);

  // Resuming with no pause set changes nothing.
  EXPECT_TRUE(w.run(cmd::Pause{})->empty());

  // The longest pause is accepted and ends 10'080 minutes after kDay.
  auto week = w.run(cmd::Pause{10'080});
  EXPECT_TRUE(week->persist && week->view_changed);
  EXPECT_EQ(w.state.paused_until, kDay + 10'080 * kMin);
  // A shorter pause replaces a longer one, with its end recomputed from now.
  auto shorter = w.run(cmd::Pause{60});
  EXPECT_TRUE(shorter->persist);
  EXPECT_EQ(w.state.paused_until, kDay + 60 * kMin);
  EXPECT_TRUE(w.run(cmd::Pause{60})->empty());  // same now, same end
  // One millisecond later gives a different end, so it counts as a change.
  EXPECT_TRUE(w.run(cmd::Pause{60}, kDay + 1)->persist);

  // An expired pause not yet cleared by the tick still counts as set.
  EXPECT_TRUE(w.run(cmd::Pause{}, kDay + 999 * kMin)->persist);
  EXPECT_FALSE(w.state.paused_until);
}

TEST(NotificationCommands, MuteQuietHoursAndHideContent) {
  World w;
  auto unknown = w.run(cmd::SetMuted{AccountId("ghost"), true});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), kernel::AppError(ErrorCode::AccountNotFound));

  // A trashed account can be muted, and muting it again changes nothing.
  EXPECT_TRUE(w.run(cmd::SetMuted{AccountId("t"), true})->persist);  // trashed: accepted
  EXPECT_TRUE(w.run(cmd::SetMuted{AccountId("t"), true})->empty());
  // Unmuting an account that was never muted gives an empty step.
  EXPECT_TRUE(w.run(cmd::SetMuted{AccountId("a"), false})->empty());

  // Equal bounds, and any bound above 1439, are each refused.
  for (QuietHours bad : {QuietHours{600, 600}, QuietHours{1440, 0}, QuietHours{0, 1440}}) {
    auto r = w.run(cmd::SetQuietHours{bad});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), kernel::AppError(ErrorCode::InvalidSetting));
  }
  // 0–1439 is the widest range accepted.
  EXPECT_TRUE(w.run(cmd::SetQuietHours{QuietHours{0, 1439}})->view_changed);
  EXPECT_TRUE(w.run(cmd::SetQuietHours{QuietHours{0, 1439}})->empty());
  // An empty SetQuietHours clears the range, and only the first clear counts as a change.
  EXPECT_TRUE(w.run(cmd::SetQuietHours{})->persist);
  EXPECT_TRUE(w.run(cmd::SetQuietHours{})->empty());

  // hide_content starts false, so setting it to false changes nothing.
  EXPECT_TRUE(w.run(cmd::SetHideContent{false})->empty());
  EXPECT_TRUE(w.run(cmd::SetHideContent{true})->persist);
}

TEST(NotificationEvents, PurgeForgetsTheMuteTrashKeepsIt) {
  World w;
  w.state.muted = {AccountId("a"), AccountId("t")};
  // Trashed leaves the mute set as it is and returns an empty step.
  auto trashed = on_event(w.state, accounts::Evt{accounts::evt::Trashed{AccountId("a")}},
                          w.accounts, false, w.ctx(kDay));
  EXPECT_TRUE(trashed.empty());
  // Purging "t" removes it from the mute set and asks to save and show the change. Purging it
  // again finds nothing to erase.
  auto purged = on_event(w.state, accounts::Evt{accounts::evt::Purged{AccountId("t"), {}}},
                         w.accounts, false, w.ctx(kDay));
  EXPECT_TRUE(purged.persist && purged.view_changed);
  EXPECT_EQ(w.state.muted, (std::set<AccountId>{AccountId("a")}));
  auto again = on_event(w.state, accounts::Evt{accounts::evt::Purged{AccountId("t"), {}}},
                        w.accounts, false, w.ctx(kDay));
  EXPECT_TRUE(again.empty());
}

TEST(NotificationJson, SectionAndQuietHours) {
  using kernel::Json;
  State s;
  // The ids are inserted out of order, and the set writes them sorted.
  s.muted = {AccountId("b"), AccountId("a")};
  s.paused_until = 5;
  s.quiet = QuietHours{1320, 420};
  const std::string text = kernel::dump(to_json(s));
  EXPECT_EQ(text,
            R"({"muted":["a","b"],"pausedUntil":5,"quiet":{"start":1320,"end":420},"hideContent":false})");
  auto back = read_state(Json::parse(text));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, s);

  // An object with only unknown keys and an empty array both read as default settings.
  for (const char* empty : {R"({"x":1})", "[]"}) {
    auto r = read_state(Json::parse(empty));
    ASSERT_TRUE(r) << empty;
    EXPECT_EQ(*r, State{});
  }
  // The file may hold bounds the commands would refuse.
  auto wide = read_quiet_hours(Json::parse(R"({"start":2000,"end":2000,"x":0})"));
  ASSERT_TRUE(wide);
  EXPECT_EQ(*wide, (QuietHours{2000, 2000}));

  // Each bad input must fail with exactly this message.
  const struct {
    const char* json;
    const char* error;
  } bad[] = {
      {R"({"quiet":{"start":1}})", "missing field `end`"},
      {R"({"quiet":{"start":70000,"end":1}})", "invalid value: integer `70000`, expected u16"},
      {R"({"muted":[1]})", "invalid type: integer `1`, expected a string"},
      {R"({"hideContent":null})", "invalid type: null, expected a boolean"},
  };
  for (const auto& b : bad) {
    auto r = read_state(Json::parse(b.json));
    ASSERT_FALSE(r) << b.json;
    EXPECT_EQ(r.error(), b.error);
  }
}

}  // namespace
}  // namespace vardeko_core::notifications
