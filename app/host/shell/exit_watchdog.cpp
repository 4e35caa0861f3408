#include "app/host/shell/exit_watchdog.h"

#include <unistd.h>

#include <string>

#include "app/host/logging/logger.h"

namespace vardeko_lib::shell {

ExitWatchdog::~ExitWatchdog() { disarm(); }

void ExitWatchdog::arm(std::chrono::steady_clock::time_point deadline, int status) {
  std::lock_guard lock(mutex_);
  if (armed_ || disarmed_) return;
  armed_ = true;
  thread_ = std::thread([this, deadline, status] {
    {
      std::unique_lock wait(mutex_);
      if (wake_.wait_until(wait, deadline, [this] { return disarmed_; })) return;
    }
    logging::log(logging::Level::Warn, "vardeko_lib::run", "stop deadline reached, ending now",
                 {{"status", std::to_string(status)}});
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
