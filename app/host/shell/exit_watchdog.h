#pragma once
// Ends the process with the asked exit status at the stop path's deadline,
// whatever the main thread is doing then. A loop run inside the main loop (a
// modal dialog's, the clipboard's hand-over to a clipboard manager at
// shutdown) keeps the main loop from returning, and with it the rest of the
// stop path; the state is written before the deadline by the actor's
// shutdown, which needs nothing from the main thread. A plain thread, so that
// it does not wait for the main loop either.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vardeko_lib::shell {

class ExitWatchdog {
 public:
  ExitWatchdog() = default;
  // Disarms: the process ends its own way.
  ~ExitWatchdog();
  ExitWatchdog(const ExitWatchdog&) = delete;
  ExitWatchdog& operator=(const ExitWatchdog&) = delete;

  // At `deadline` the process ends with `status` unless disarmed first. Only
  // the first call counts. Any thread.
  void arm(std::chrono::steady_clock::time_point deadline, int status);
  // Any thread but the watchdog's own.
  void disarm();

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool armed_ = false;
  bool disarmed_ = false;
  std::thread thread_;
};

}  // namespace vardeko_lib::shell
