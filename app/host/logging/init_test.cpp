/*
 * Runs `init` in death-test children and checks both what the child wrote to standard error and
 * what the parent later finds in the log folder the child filled. The cases cover an uncaught
 * exception on another thread, fatal signals (including with a standard error that cannot be
 * written normally, for each signal and kind of stuck stream), a log folder that cannot be
 * created, and forwarding GLib records through the bridge.
 */
#include "app/host/logging/init.h"

#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>

#include <glib.h>
#include <gtest/gtest.h>

#include "app/host/fakes/log_capture.h"
#include "app/host/fakes/stuck_stderr.h"

namespace vardeko_lib::logging {
namespace {

namespace fs = std::filesystem;

// Concatenates every file in the folder, so tests need not know the day's file name.
std::string read_all(const fs::path& folder) {
  std::string text;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path());
    std::stringstream ss;
    ss << in.rdbuf();
    text += ss.str();
  }
  return text;
}

class InitDeathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vardeko-init-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(InitDeathTest, UncaughtExceptionOnAnyThreadIsOnePanicLineOnBothOutputs) {
  // Two missing levels of folders check that `build` creates the parents.
  fs::path logs = dir_ / "nested" / "logs";
  EXPECT_DEATH(
      {
        unsetenv("VARDEKO_LOG");
        setenv("NO_COLOR", "1", 1);
        init(logs);
        std::thread worker([] {
          // `on_terminate` reads this name back through `pthread_getname_np` for the panic line.
          pthread_setname_np(pthread_self(), "worker");
          throw std::runtime_error("boom");
        });
        worker.join();
      },
      "ERROR vardeko_lib::logging: panic panic=uncaught exception: boom in thread 'worker'");
  std::string file = read_all(logs);
  EXPECT_NE(file.find("panic panic=uncaught exception: boom"), std::string::npos) << file;
  // One line: the abort that follows is not reported a second time.
  EXPECT_EQ(file.find("panic", file.find("panic panic=") + 12), std::string::npos) << file;
}

TEST_F(InitDeathTest, FatalSignalIsLogged) {
  EXPECT_DEATH(
      {
        setenv("NO_COLOR", "1", 1);
        init(dir_);
        raise(SIGSEGV);
      },
      "ERROR vardeko_lib::logging: panic panic=fatal signal SIGSEGV");
  // Runs in the parent after the child died, so the line must have reached the file before the
  // signal was raised again.
  EXPECT_NE(read_all(dir_).find("panic=fatal signal SIGSEGV"), std::string::npos);
}

// A crash with standard error that cannot be written to as usual (see
// fakes::StuckStderr) ends at once, by its own signal, and the line still
// reaches the file: the handler writes the way the exit watchdog does.
class FatalSignalStderrDeathTest
    : public InitDeathTest,
      public ::testing::WithParamInterface<std::tuple<int, fakes::StuckStderr>> {};

TEST_P(FatalSignalStderrDeathTest, EndsTheProcessByTheSignal) {
  const auto [sig, stderr_kind] = GetParam();
  // Dying by the same signal shows the handler restored the previous default action and re-raised
  // rather than hanging or exiting another way.
  EXPECT_EXIT(
      {
        // Nobody's handler before ours (a sanitizer's would report to the
        // stuck standard error itself).
        signal(sig, SIG_DFL);
        unsetenv("VARDEKO_LOG");
        setenv("NO_COLOR", "1", 1);
        init(dir_);
        fakes::make_stderr(stderr_kind);
        alarm(20);  // a hang ends the child by SIGALRM rather than the test never
        raise(sig);
      },
      ::testing::KilledBySignal(sig), "");
  const std::string file = read_all(dir_);
  // `sigabbrev_np` gives the name without "SIG" (such as "SEGV"), hence the prefix.
  EXPECT_NE(file.find(std::string("panic=fatal signal SIG") + sigabbrev_np(sig)),
            std::string::npos)
      << file;
}

// `Combine` runs every pairing of the two signals with each stuck standard-error kind.
INSTANTIATE_TEST_SUITE_P(
    Rows, FatalSignalStderrDeathTest,
    ::testing::Combine(::testing::Values(SIGSEGV, SIGABRT),
                       ::testing::ValuesIn(fakes::kStuckStderrs)),
    [](const ::testing::TestParamInfo<FatalSignalStderrDeathTest::ParamType>& info) {
      return std::string("SIG") + sigabbrev_np(std::get<0>(info.param)) + "_" +
             fakes::name(std::get<1>(info.param));
    });

TEST_F(InitDeathTest, UnwritableLogFolderWarnsOnceOnTheConsole) {
  std::ofstream(dir_ / "file") << "x";
  // Ending with `std::exit(0)` shows init did not abort. The pattern expects the open error
  // through the regular file (Not a directory) on the console, followed by the later INFO line.
  EXPECT_EXIT(
      {
        setenv("NO_COLOR", "1", 1);
        init(dir_ / "file" / "logs");
        log(Level::Info, "vardeko_lib", "running");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "WARN vardeko_lib::logging: file logging unavailable error=.*file/logs/vardeko\\.[-0-9]+\\."
      "log: Not a directory\n.* INFO vardeko_lib: running");
}

TEST(GlibBridge, ForwardsRecordsByDomain) {
  fakes::LogCapture capture("info,Gtk=debug");
  // The bridge snapshots the installed logger's most verbose level, Debug here, so GLib DEBUG
  // records are forwarded. The filter then keeps only Gtk's.
  install_glib_bridge();
  g_log("Gtk", G_LOG_LEVEL_DEBUG, "widget %d", 7);
  g_log("GLib-GIO", G_LOG_LEVEL_DEBUG, "dropped by the filter");
  g_log("GLib-GIO", G_LOG_LEVEL_WARNING, "careful");
  // A null domain sends no GLIB_DOMAIN field, so the target falls back to "glib", and MESSAGE maps
  // to INFO.
  g_log(nullptr, G_LOG_LEVEL_MESSAGE, "plain");
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{"DEBUG Gtk: widget 7",
                                                       "WARN GLib-GIO: careful",
                                                       "INFO glib: plain"}));
}

}  // namespace
}  // namespace vardeko_lib::logging
