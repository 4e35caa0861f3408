#include "app/host/shell/exit_watchdog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "app/host/fakes/stuck_stderr.h"
#include "app/host/logging/logger.h"

namespace vardeko_lib::shell {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Installs the process-wide logger of a death test's child: the console on
// standard error unless one is given, and the daily file in `folder` when one
// is given.
logging::Logger& child_logger(const fs::path& folder = {},
                              std::function<void(std::string_view)> console = {}) {
  logging::Logger::Options options;
  if (!folder.empty())
    options.file = *logging::DailyFile::open(folder, std::chrono::system_clock::now());
  options.console = std::move(console);
  auto* logger = new logging::Logger(std::move(options));  // lives until the child ends
  logging::replace_for_testing(logger);
  return *logger;
}

// Arms with `status` at 100 ms from now and waits for the end; an alarm ends
// the child by a signal should the watchdog itself hang.
[[noreturn]] void end_through_the_watchdog(int status) {
  alarm(20);
  ExitWatchdog watchdog;
  watchdog.arm(std::chrono::steady_clock::now() + 100ms, status);
  watchdog.arm(std::chrono::steady_clock::now(), 9);  // only the first counts
  for (;;) pause();
}

// The main thread stuck (as in a dialog's own loop) does not keep the process
// from ending with the asked status, and the line that says why reaches both
// outputs.
TEST(ExitWatchdogDeathTest, EndsAStuckProcessWithTheAskedStatusAtTheDeadline) {
  char tmpl[] = "/tmp/vardeko-watchdog-XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  constexpr const char* kLine = "WARN vardeko_lib::run: stop deadline reached, ending now status=3";
  EXPECT_EXIT(
      {
        child_logger(dir);
        end_through_the_watchdog(3);
      },
      ::testing::ExitedWithCode(3), kLine);
  std::string file;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::ifstream in(entry.path());
    file.append(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_NE(file.find(kLine), std::string::npos) << file;
  fs::remove_all(dir);
}

// Standard error that cannot be written to as usual does not hold the end
// back nor change its status: a full pipe, where every blocking write waits
// for ever and the watchdog's line is given up instead, and a pipe whose
// reader is gone, where the write raises SIGPIPE, kept off by the watchdog
// thread's signal mask.
class ExitWatchdogStderrDeathTest : public ::testing::TestWithParam<fakes::StuckStderr> {};

TEST_P(ExitWatchdogStderrDeathTest, DoesNotHoldTheEndBack) {
  EXPECT_EXIT(
      {
        child_logger();
        fakes::make_stderr(GetParam());
        end_through_the_watchdog(4);
      },
      ::testing::ExitedWithCode(4), "");
}

INSTANTIATE_TEST_SUITE_P(Stderr, ExitWatchdogStderrDeathTest,
                         ::testing::ValuesIn(fakes::kStuckStderrs),
                         ::testing::PrintToStringParamName());

// Another thread stuck writing to the daily file holds its lock for ever (a
// FIFO that nobody reads stands in for the file): the watchdog does not wait
// for it.
TEST(ExitWatchdogDeathTest, ALogFileHeldByAStuckThreadDoesNotHoldTheEndBack) {
  char tmpl[] = "/tmp/vardeko-watchdog-XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  EXPECT_EXIT(
      {
        const fs::path file = dir / logging::daily_file_name(std::chrono::system_clock::now());
        if (mkfifo(file.c_str(), 0600) != 0) _exit(90);
        // A reader that never reads: writes then wait rather than fail.
        const int reader = open(file.c_str(), O_RDONLY | O_NONBLOCK);
        logging::Logger& logger = child_logger(dir, [](std::string_view) {});
        // More than the pipe holds: the writer fills it and waits inside the
        // file's write, holding it, once the pipe has anything in it.
        std::thread([&logger] {
          logger.log(logging::Level::Warn, "vardeko_lib::run", std::string(1 << 20, 'x'), {});
        }).detach();
        int queued = 0;
        while (ioctl(reader, FIONREAD, &queued) == 0 && queued == 0) usleep(1000);
        end_through_the_watchdog(5);
      },
      ::testing::ExitedWithCode(5), "");
  fs::remove_all(dir);
}

TEST(ExitWatchdog, DisarmedItLetsTheProcessGoOn) {
  ExitWatchdog watchdog;
  watchdog.arm(std::chrono::steady_clock::now() + 50ms, 3);
  watchdog.disarm();
  std::this_thread::sleep_for(150ms);  // past the deadline, and still running
}

}  // namespace
}  // namespace vardeko_lib::shell
