#pragma once
// A run time that runs nothing by itself: tasks, timers and blocking jobs wait
// until the test runs them, and timers fire only when the test moves the clock.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "app/host/desktop/main_thread.h"
#include "app/host/desktop/runtime.h"
#include "app/host/fakes/manual_clock.h"

namespace vardeko_lib::fakes {

class ManualRuntime final : public desktop::Runtime {
 public:
  explicit ManualRuntime(desktop::TimePoint start = desktop::TimePoint{std::chrono::hours(24 * 20000)})
      : clock_(start) {}

  const desktop::Clock& clock() const override { return clock_; }
  ManualClock& manual_clock() { return clock_; }

  bool spawn(std::function<void()> task) override;
  bool spawn_after(std::chrono::milliseconds delay, std::function<void()> task) override;
  bool spawn_blocking(std::function<void()> job) override;

  // Runs tasks and, when `hold_blocking` is off, blocking jobs, until none is
  // left. Timers do not move.
  void run_until_idle();
  // Moves the clock forward, firing every timer that falls due on the way at
  // its own time, and runs until idle after each.
  void advance(std::chrono::milliseconds by);
  // Runs the oldest waiting blocking job; false when there is none.
  bool run_one_blocking();

  std::size_t timers() const;
  std::size_t blocking_jobs() const;
  // When set, blocking jobs wait for run_one_blocking.
  bool hold_blocking = false;
  // When set, every spawn is refused, as by a stopped run time.
  bool stopped = false;

 private:
  bool run_one_task();

  ManualClock clock_;
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  std::deque<std::function<void()>> blocking_;
  std::multimap<std::pair<desktop::TimePoint, std::uint64_t>, std::function<void()>> timers_;
  std::uint64_t timer_seq_ = 0;
};

// Queues main-thread work until the test runs it; `gone` makes posts fail as
// after the main loop has ended.
class FakeMainThread final : public desktop::MainThread {
 public:
  std::expected<void, std::string> post(std::function<void()> work) override;
  // Runs the queued work in order, including work queued meanwhile.
  void run_all();
  std::size_t queued() const;
  bool gone = false;

 private:
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace vardeko_lib::fakes
