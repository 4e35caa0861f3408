// Idle time from the X server (Xvfb here, where no input ever arrives).
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/system.h"

namespace vardeko_platform {
namespace {

TEST(IdleSeconds, GrowsWithoutInput) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display: run through tests/session/run.sh";
  std::uint64_t before = idle_seconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  std::uint64_t after = 0;
  std::thread([&] { after = idle_seconds(); }).join();  // from another thread too
  EXPECT_GE(after, before + 1);
  EXPECT_LT(after, 24u * 3600u);
}

}  // namespace
}  // namespace vardeko_platform
