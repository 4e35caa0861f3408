/*
 * Tests the page bridge: the ten-per-window limit per account, that refused and blank messages
 * still count, backward clocks, clipping and trimming, the tag check, and that clip counts scalars
 * rather than bytes.
 */
#include <gtest/gtest.h>

#include "core/bridge/bridge.h"
#include "core/kernel/text.h"

namespace vardeko_core::bridge {
namespace {

// A millisecond time large enough that T0 - 20'000 stays positive.
constexpr std::uint64_t T0 = 1'700'000'000'000;

app::Step<Evt> notify(State& s, const char* id, std::uint64_t now, std::string title = "t",
                      std::optional<std::string> body = {}, std::optional<std::string> tag = {}) {
  return handle(s, cmd::Page{AccountId(id), page::Notify{std::move(title), std::move(body), std::move(tag)}},
                now);
}

// True only for a single Notify event.
bool passes(const app::Step<Evt>& step) {
  return step.events.size() == 1 && std::holds_alternative<evt::Notify>(step.events[0]);
}

TEST(BridgeWindow, TenPerFixedWindowPerAccount) {
  State s;
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(passes(notify(s, "a", T0))) << i;
  EXPECT_TRUE(notify(s, "a", T0).empty());         // 11th
  EXPECT_TRUE(notify(s, "a", T0 + 9'999).empty());  // 12th, same window
  // Another account has its own window.
  EXPECT_TRUE(passes(notify(s, "b", T0 + 9'999)));

  // A heartbeat neither counts nor resets.
  auto beat = handle(s, cmd::Page{AccountId("a"), page::Heartbeat{}}, T0 + 9'999);
  EXPECT_EQ(beat.events, (std::vector<Evt>{evt::Heartbeat{AccountId("a")}}));
  // The count is 12 because refused messages are still counted.
  EXPECT_EQ(s.windows.at(AccountId("a")), (Window{T0, 12}));

  // Exactly kWindowMs elapsed ends the window, so a fresh one starts with count 1.
  EXPECT_TRUE(passes(notify(s, "a", T0 + 10'000)));
  EXPECT_EQ(s.windows.at(AccountId("a")), (Window{T0 + 10'000, 1}));
}

TEST(BridgeWindow, DroppedAndBlankMessagesCountAndClockMayGoBack) {
  State s;
  // Blank title, no body: no event, yet it counts.
  auto blank = notify(s, "a", T0, std::string(250, ' '));
  EXPECT_TRUE(blank.empty());
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(passes(notify(s, "a", T0 - 5'000))) << i;
  // A clock that went backwards stays in the current window, now full.
  EXPECT_TRUE(notify(s, "a", T0 - 20'000).empty());
  // One blank message, nine passed and one refused make 11.
  EXPECT_EQ(s.windows.at(AccountId("a")).count, 11u);
  // Heartbeats alone create no window.
  handle(s, cmd::Page{AccountId("h"), page::Heartbeat{}}, T0);
  EXPECT_FALSE(s.windows.contains(AccountId("h")));
}

TEST(BridgeNotify, ClipsTrimsAndChecksTheTag) {
  State s;
  // The spaces and newline around the title are trimmed; 201 x's are over 200, so 199 remain plus
  // the ellipsis. The 500-byte body fits exactly.
  auto step = notify(s, "a", T0, "  " + std::string(201, 'x') + "\n", std::string(500, 'y'), "n12");
  ASSERT_TRUE(passes(step));
  const auto& n = std::get<evt::Notify>(step.events[0]);
  EXPECT_EQ(n.title, std::string(199, 'x') + "\u2026");
  EXPECT_EQ(kernel::scalar_count(n.title), 200u);
  EXPECT_EQ(n.body, std::string(500, 'y'));
  EXPECT_EQ(n.tag, "n12");
  EXPECT_FALSE(step.persist || step.view_changed || !step.effects.empty());

  // Only a body: the title is empty.
  auto body_only = notify(s, "a", T0, " ", " hi ");
  ASSERT_TRUE(passes(body_only));
  EXPECT_EQ(std::get<evt::Notify>(body_only.events[0]).title, "");
  EXPECT_EQ(std::get<evt::Notify>(body_only.events[0]).body, "hi");

  const std::optional<std::string> absent;
  // The empty string is kept. A space, a slash or a non-ASCII letter drops the tag. 64 bytes is
  // kept and 65 is dropped.
  const struct {
    std::optional<std::string> in, out;
  } tags[] = {
      {"abc", "abc"},     {"a_1-B", "a_1-B"},   {"", ""},         {absent, absent},
      {"a b", absent},    {"caf\u00e9", absent}, {" n1", absent},  {"n1/x", absent},
      {std::string(64, 'k'), std::string(64, 'k')}, {std::string(65, 'k'), absent},
  };
  for (const auto& t : tags) {
    // A fresh state for each case keeps earlier cases from filling the window.
    State fresh;
    auto r = notify(fresh, "a", T0, "t", {}, t.in);
    ASSERT_TRUE(passes(r));
    EXPECT_EQ(std::get<evt::Notify>(r.events[0]).tag, t.out) << t.in.value_or("<none>");
  }
}

TEST(BridgeClip, CountsScalarsNotBytes) {
  // One scalar encoded in four bytes, so byte and scalar counts differ.
  const std::string emoji = "\U0001F600";
  std::string five_hundred;
  for (int i = 0; i < 500; ++i) five_hundred += emoji;
  EXPECT_EQ(clip(five_hundred, 500), five_hundred);

  // One more: 499 whole emoji and the ellipsis, never a split sequence.
  const std::string clipped = clip(five_hundred + emoji, 500);
  EXPECT_EQ(kernel::scalar_count(clipped), 500u);
  EXPECT_EQ(clipped, five_hundred.substr(0, 499 * emoji.size()) + "\u2026");

  EXPECT_EQ(clip(std::string(200, 'x'), 200), std::string(200, 'x'));
  // Whatever is trimmed, the remaining text is longer than 1, so only the ellipsis fits.
  EXPECT_EQ(clip("\u3000 abc \u00a0", 1), "\u2026");
  EXPECT_EQ(clip("\t\n", 5), "");
}

}  // namespace
}  // namespace vardeko_core::bridge
