/*
 * Checks posting order from two threads against run_or_post on the main thread, and that close
 * drops queued work.
 */
#include "app/host/shell/main_queue.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vardeko_lib::shell {
namespace {

void drain_loop(const std::function<bool()>& done) {
  // A bounded number of non-blocking iterations ends a failing test instead of letting it hang.
  for (int i = 0; i < 10000 && !done(); ++i) g_main_context_iteration(nullptr, FALSE);
}

TEST(MainQueue, RunsWorkInPostingOrderFromAnyThread) {
  MainQueue queue;
  std::vector<int> seen;
  ASSERT_TRUE(queue.post([&] { seen.push_back(1); }).has_value());
  std::thread other([&] {
    for (int i = 2; i <= 50; ++i) ASSERT_TRUE(queue.post([&seen, i] { seen.push_back(i); }));
  });
  other.join();
  // Work posted on the main thread queues behind what is waiting; only
  // run_or_post runs at once there.
  ASSERT_TRUE(queue.post([&] { seen.push_back(51); }).has_value());
  queue.run_or_post([&] { seen.push_back(0); });
  // Only 0 has run, while 1 to 51 still wait in the queue. After draining, seen[0] is 0 and
  // seen[i] equals i.
  EXPECT_EQ(seen, std::vector<int>{0});
  drain_loop([&] { return seen.size() == 52; });
  ASSERT_EQ(seen.size(), 52u);
  for (int i = 1; i <= 51; ++i) EXPECT_EQ(seen[i], i);
}

TEST(MainQueue, RefusesWorkOnceClosedAndDropsWhatWaited) {
  MainQueue queue;
  bool ran = false;
  ASSERT_TRUE(queue.post([&] { ran = true; }).has_value());
  queue.close();
  EXPECT_FALSE(queue.post([] {}).has_value());
  // The loop is iterated to show that the removed source never ran the queued work.
  for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace vardeko_lib::shell
