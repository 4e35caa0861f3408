/*
 * Pins the exact JSON text of the sessions view and of the saved section, and how the saved
 * section reads back.
 */
#include <gtest/gtest.h>

#include "core/sessions/types.h"

namespace vardeko_core::sessions {
namespace {

// Phases are keyed in byte order, so "B" precedes "a"; detached ids come out sorted, and the queue
// is not part of the view.
TEST(SessionsJson, ViewListsPhasesAndDetachedInIdOrder) {
  State s;
  s.active = AccountId("b");
  s.phases = {{AccountId("b"), Phase::Ready},
              {AccountId("B"), Phase::Sleeping},
              {AccountId("a"), Phase::Unhealthy}};
  s.detached = {AccountId("z"), AccountId("a")};
  s.queue = {AccountId("q")};
  EXPECT_EQ(kernel::dump(to_json(s.view())),
            R"({"active":"b","phases":{"B":"sleeping","a":"unhealthy","b":"ready"},"detached":["a","z"]})");
  EXPECT_EQ(kernel::dump(to_json(State{}.view())), R"({"active":null,"phases":{},"detached":[]})");
}

TEST(SessionsJson, SavedSection) {
  EXPECT_EQ(kernel::dump(to_json(Persisted{AccountId("a")})), R"({"lastActive":"a"})");
  EXPECT_EQ(kernel::dump(to_json(Persisted{})), R"({"lastActive":null})");

  struct Case {
    const char* text;
    std::optional<AccountId> last;
  };
  // Missing and null lastActive both read as no account, and unknown keys are ignored.
  for (const Case& c : {Case{R"({})", std::nullopt}, Case{R"({"lastActive":null})", std::nullopt},
                        Case{R"({"lastActive":"x","other":1})", AccountId("x")}}) {
    auto read = read_persisted(kernel::Json::parse(c.text));
    ASSERT_TRUE(read) << c.text;
    EXPECT_EQ(read->last_active, c.last) << c.text;
  }
  // A number is rejected with an error starting "invalid type: ".
  auto bad = read_persisted(kernel::Json::parse(R"({"lastActive":5})"));
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("invalid type: ")) << bad.error();
}

}  // namespace
}  // namespace vardeko_core::sessions
