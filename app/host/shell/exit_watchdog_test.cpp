#include "app/host/shell/exit_watchdog.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace vardeko_lib::shell {
namespace {

using namespace std::chrono_literals;

// The main thread stuck (as in a dialog's own loop) does not keep the process
// from ending with the asked status; the first arm's status counts.
TEST(ExitWatchdogDeathTest, EndsAStuckProcessWithTheAskedStatusAtTheDeadline) {
  EXPECT_EXIT(
      {
        ExitWatchdog watchdog;
        watchdog.arm(std::chrono::steady_clock::now() + 100ms, 3);
        watchdog.arm(std::chrono::steady_clock::now(), 9);
        for (;;) pause();
      },
      ::testing::ExitedWithCode(3), "");
}

TEST(ExitWatchdog, DisarmedItLetsTheProcessGoOn) {
  ExitWatchdog watchdog;
  watchdog.arm(std::chrono::steady_clock::now() + 50ms, 3);
  watchdog.disarm();
  std::this_thread::sleep_for(150ms);  // past the deadline, and still running
}

}  // namespace
}  // namespace vardeko_lib::shell
