/*
 * Tests the proxy-probe handler through a World holding three accounts: "p" with a proxy, "direct"
 * without one, and "trashed" with a proxy and a trash time. The helpers run Test and Probed
 * commands against one shared probe map, so each test walks the testing-then-result cycle in
 * order.
 */
#include <gtest/gtest.h>

#include "core/network/network.h"

namespace vardeko_core::network {
namespace {

using app::Effect;
using kernel::ErrorCode;

struct World {
  accounts::State accounts;
  Probes probes;
  // Every account except "direct" gets a copy of this proxy, so expected effects can be built from
  // it.
  accounts::Proxy proxy{accounts::ProxyKind::Socks5, "127.0.0.1", 1080, "u", true};
  World() {
    for (const char* id : {"p", "direct", "trashed"}) {
      accounts::Account a;
      a.id = AccountId(id);
      if (std::string_view(id) != "direct") a.proxy = proxy;
      accounts.accounts.push_back(a);
    }
    // Index 2 is "trashed", given the order of the loop above.
    accounts.accounts[2].trashed_at = 1;
  }
  std::expected<app::Step<Evt>, kernel::AppError> test(const char* id) {
    return handle(probes, cmd::Test{AccountId(id)}, accounts);
  }
  app::Step<Evt> probed(const char* id, app::ProbeResult r) {
    auto s = handle(probes, cmd::Probed{AccountId(id), std::move(r)}, accounts);
    EXPECT_TRUE(s);
    // After a failed expectation this returns an empty step, so the test goes on instead of
    // dereferencing an error.
    return s ? *s : app::Step<Evt>{};
  }
};

TEST(ProxyProbe, TestRunsOnceAndTakesItsResult) {
  World w;
  auto first = w.test("p");
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->view_changed);
  EXPECT_FALSE(first->persist);
  EXPECT_EQ(first->effects, (std::vector<Effect>{app::effect::ProbeProxy{AccountId("p"), w.proxy}}));

  // Still testing: no second request.
  EXPECT_TRUE(w.test("p")->empty());

  // The answer replaces Testing with Ok and marks the view changed.
  EXPECT_TRUE(w.probed("p", app::probe::Ip{"203.0.113.7"}).view_changed);
  EXPECT_EQ(w.probes.at(AccountId("p")), Probe{probe::Ok{"203.0.113.7"}});
  // A second answer is dropped.
  EXPECT_TRUE(w.probed("p", app::probe::Failed{"late"}).empty());
  EXPECT_EQ(w.probes.at(AccountId("p")), Probe{probe::Ok{"203.0.113.7"}});

  // A new test after a result starts over.
  EXPECT_EQ(w.test("p")->effects.size(), 1u);
  EXPECT_EQ(w.probes.at(AccountId("p")), Probe{probe::Testing{}});
  w.probed("p", app::probe::Failed{"timed out"});
  EXPECT_EQ(w.probes.at(AccountId("p")), Probe{probe::Failed{"timed out"}});
}

TEST(ProxyProbe, RefusalsAndForgottenProbes) {
  World w;
  auto unknown = w.test("ghost");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), kernel::AppError(ErrorCode::AccountNotFound));
  auto direct = w.test("direct");
  ASSERT_FALSE(direct);
  EXPECT_EQ(direct.error(), kernel::AppError(ErrorCode::InvalidProxy));
  EXPECT_TRUE(w.probes.empty());

  EXPECT_TRUE(w.test("trashed"));  // a trashed account can still be tested
  // A result for an account without a probe is dropped.
  EXPECT_TRUE(w.probed("p", app::probe::Ip{"1.2.3.4"}).empty());
  // The dropped result must not create an entry for the account.
  EXPECT_FALSE(w.probes.contains(AccountId("p")));
}

TEST(ProxyProbe, ViewListsProbesInIdOrder) {
  // The entries are listed out of order, so the output order has to come from the map's id order.
  Probes probes{{AccountId("b"), probe::Testing{}},
                {AccountId("a"), probe::Ok{"1.2.3.4"}},
                {AccountId("c"), probe::Failed{"refused"}}};
  EXPECT_EQ(kernel::dump(to_json(probes)),
            R"({"probes":{"a":{"state":"ok","ip":"1.2.3.4"},"b":{"state":"testing"},)"
            R"("c":{"state":"failed","detail":"refused"}}})");
}

}  // namespace
}  // namespace vardeko_core::network
