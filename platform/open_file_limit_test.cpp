/*
 * Checks the limit arithmetic on a table of soft and hard limits with /proc texts. It then checks
 * that raise_open_file_limit lifts this process's soft limit from 1024 to the hard limit, or to
 * the kernel's ceiling when the hard limit is unlimited.
 */
#include "platform/open_file_limit.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace vardeko_platform {
namespace {

TEST(OpenFileLimit, RaisesTheSoftLimitToTheHardOneAsFarAsTheKernelAllows) {
  constexpr rlim_t kNone = RLIM_INFINITY;
  struct Case {
    rlim_t soft, hard;
    std::string_view nr_open;
    rlim_t raised;
  };
  const Case cases[] = {
      {1024, 524288, "1048576\n", 524288},
      {1024, 524288, "", 524288},
      // Unlimited: as many as the kernel allows a process, when it tells.
      {1024, kNone, "1048576\n", 1048576},
      {1024, kNone, "1048576", 1048576},
      {1024, kNone, "", 1024},
      {1024, kNone, "0\n", 1024},
      {1024, kNone, "-1\n", 1024},
      {1024, kNone, "1048576 kB\n", 1024},
      {1024, kNone, "99999999999999999999999\n", 1024},
      // A hard limit above what the kernel now allows (lowered since).
      {1024, 4194304, "1048576\n", 1048576},
      // Never lowered.
      {524288, 524288, "1048576\n", 524288},
      {kNone, kNone, "1048576\n", kNone},
      {4096, kNone, "2048\n", 4096},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(raised_open_file_limit({c.soft, c.hard}, c.nr_open), c.raised)
        << c.soft << " " << c.hard << " " << c.nr_open;
  }
}

TEST(OpenFileLimit, ThisProcessGetsTheHardLimit) {
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  // The soft limit must be set to 1024 below the hard one for a raise to show, so a smaller hard
  // limit skips the test.
  if (before.rlim_max <= 1024) GTEST_SKIP() << "a hard limit of " << before.rlim_max;
  rlim_t expected = before.rlim_max;
  if (expected == RLIM_INFINITY) {
    std::ifstream("/proc/sys/fs/nr_open") >> expected;
  }
  rlimit low = before;
  low.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  raise_open_file_limit();
  rlimit after{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &after), 0);
  ::setrlimit(RLIMIT_NOFILE, &before);
  EXPECT_EQ(after.rlim_cur, expected);
  EXPECT_EQ(after.rlim_max, before.rlim_max);
}

}  // namespace
}  // namespace vardeko_platform
