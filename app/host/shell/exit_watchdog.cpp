#include "app/host/shell/exit_watchdog.h"

#include <signal.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "app/host/logging/logger.h"

namespace vardeko_lib::shell {

ExitWatchdog::~ExitWatchdog() { disarm(); }

void ExitWatchdog::arm(std::chrono::steady_clock::time_point deadline, int status) {
  std::lock_guard lock(mutex_);
  if (armed_ || disarmed_) return;
  armed_ = true;
  // The line is made now, stamped with the deadline: at the deadline the
  // watchdog takes no lock and waits for no output, since a main thread stuck
  // in the logger (a full standard error pipe, the log file held) is one of
  // the cases it is there for.
  std::optional<logging::Logger::Prepared> line;
  if (logging::Logger* logger = logging::current()) {
    const auto at =
        logger->clock().now() + std::chrono::duration_cast<desktop::TimePoint::duration>(
                                    deadline - std::chrono::steady_clock::now());
    const logging::Field fields[] = {{"status", std::to_string(status)}};
    line = logger->prepare(at, logging::Level::Warn, "vardeko_lib::run",
                           "stop deadline reached, ending now", fields);
  }
  thread_ = std::thread([this, deadline, status, line = std::move(line)] {
    // Signals are for the other threads; a reader of standard error gone away
    // then fails the write here rather than ending the process with SIGPIPE.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    {
      std::unique_lock wait(mutex_);
      if (wake_.wait_until(wait, deadline, [this] { return disarmed_; })) return;
    }
    if (line) {
      if (logging::Logger* logger = logging::current()) logger->write_without_waiting(*line);
    }
    _exit(status);
  });
}

void ExitWatchdog::disarm() {
  {
    std::lock_guard lock(mutex_);
    disarmed_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

}  // namespace vardeko_lib::shell
