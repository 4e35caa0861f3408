/*
 * Checks how ThreadRuntime::stop ends a runtime: with no work it stops at once and returns true,
 * and with a blocking job that never returns it gives up at its deadline and returns false. In
 * both cases spawn and spawn_blocking refuse work after stop.
 */
#include "app/host/desktop/thread_runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

namespace vardeko_lib::desktop {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(ThreadRuntimeStop, IdleRuntimeStopsAtOnceAndTakesNoMoreWork) {
  ThreadRuntime runtime;
  EXPECT_TRUE(runtime.stop(Clock::now() + 10s));
  EXPECT_FALSE(runtime.spawn([] {}));
  EXPECT_FALSE(runtime.spawn_blocking([] {}));
}

TEST(ThreadRuntimeStop, RunningWorkIsWaitedForOnlyUntilTheDeadline) {
  auto runtime = std::make_unique<ThreadRuntime>(1);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> started = false;
  runtime->spawn_blocking([&started, released] {
    started = true;
    released.wait();  // a request that does not come back
  });
  while (!started) std::this_thread::sleep_for(1ms);

  auto asked = Clock::now();
  // The job is still blocked when the deadline passes, so stop returns false. The 5s bound only
  // shows that stop stopped waiting near its deadline rather than waiting for the job.
  EXPECT_FALSE(runtime->stop(asked + 200ms));
  EXPECT_LT(Clock::now() - asked, 5s);
  EXPECT_FALSE(runtime->spawn_blocking([] {}));

  release.set_value();
  // Releasing the promise first lets the job end, so destroying the runtime has no blocked job
  // left behind.
  runtime.reset();  // the job has ended; nothing is left to wait for
}

}  // namespace
}  // namespace vardeko_lib::desktop
