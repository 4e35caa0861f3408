#include <gtest/gtest.h>

#include "core/unread/unread.h"

namespace vardeko_core::unread {
namespace {

using app::Effect;
using app::effect::SetBadge;

accounts::State two_accounts() {
  accounts::State s;
  for (const char* id : {"a", "b"}) {
    accounts::Account a;
    a.id = AccountId(id);
    s.accounts.push_back(a);
  }
  return s;
}

app::Step<Evt> title(State& state, const accounts::State& accounts, const char* id,
                     std::string text) {
  return handle(state, cmd::TitleChanged{AccountId(id), std::move(text)}, accounts);
}

TEST(Unread, CountsFollowTitlesAndBadgeFollowsTotal) {
  const auto accounts = two_accounts();
  State s;

  auto a3 = title(s, accounts, "a", "(3) Zalo");
  EXPECT_EQ(a3.events, (std::vector<Evt>{evt::Changed{AccountId("a"), 3}}));
  EXPECT_EQ(a3.effects, (std::vector<Effect>{SetBadge{3}}));
  EXPECT_TRUE(a3.view_changed);
  EXPECT_FALSE(a3.persist);

  EXPECT_EQ(title(s, accounts, "b", "(4)").effects, (std::vector<Effect>{SetBadge{7}}));

  // The same count again changes nothing at all.
  EXPECT_TRUE(title(s, accounts, "b", "Chat (4)").empty());

  auto a0 = title(s, accounts, "a", "Zalo");
  EXPECT_EQ(a0.events, (std::vector<Evt>{evt::Changed{AccountId("a"), 0}}));
  EXPECT_EQ(a0.effects, (std::vector<Effect>{SetBadge{4}}));
  EXPECT_EQ(s.counts, (std::map<AccountId, std::uint32_t>{{AccountId("b"), 4}}));

  const View v = s.view();
  EXPECT_EQ(kernel::dump(to_json(v)), R"({"counts":{"b":4},"total":4})");
}

TEST(Unread, AccountsWithoutAPageAreIgnored) {
  auto accounts = two_accounts();
  accounts.accounts[0].trashed_at = 5;
  accounts.accounts[1].open_external = true;
  State s;
  EXPECT_TRUE(title(s, accounts, "a", "(3)").empty());
  EXPECT_TRUE(title(s, accounts, "b", "(3)").empty());
  EXPECT_TRUE(title(s, accounts, "ghost", "(3)").empty());
  EXPECT_TRUE(s.counts.empty());
}

TEST(Unread, TotalSaturatesAndAHiddenRiseAsksForNoBadge) {
  const auto accounts = two_accounts();
  State s;
  title(s, accounts, "a", "(4294967290)");
  auto b = title(s, accounts, "b", "(10)");
  EXPECT_EQ(b.effects, (std::vector<Effect>{SetBadge{4294967295u}}));

  auto rise = title(s, accounts, "b", "(11)");
  EXPECT_EQ(rise.events.size(), 1u);
  EXPECT_TRUE(rise.view_changed);
  EXPECT_TRUE(rise.effects.empty());
  EXPECT_EQ(s.view().total, 4294967295u);
  EXPECT_EQ(kernel::dump(to_json(s.view())),
            R"({"counts":{"a":4294967290,"b":11},"total":4294967295})");
}

// Setting a count to 0 (an account trashed, purged or moved to the browser)
// removes its entry and lowers the badge; for an account without a count it does
// nothing.
TEST(Unread, SetToZeroClearsTheEntry) {
  State s;
  app::Step<Evt> step;
  set(s, AccountId("a"), 0, step);
  EXPECT_TRUE(step.empty());

  set(s, AccountId("a"), 5, step);
  app::Step<Evt> cleared;
  set(s, AccountId("a"), 0, cleared);
  EXPECT_TRUE(s.counts.empty());
  EXPECT_EQ(cleared.effects, (std::vector<Effect>{SetBadge{0}}));
  EXPECT_EQ(cleared.events, (std::vector<Evt>{evt::Changed{AccountId("a"), 0}}));
  EXPECT_EQ(kernel::dump(to_json(s.view())), R"({"counts":{},"total":0})");
}

}  // namespace
}  // namespace vardeko_core::unread
