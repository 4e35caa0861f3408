/*
 * Keeps one time point behind a mutex: now() reads it, set() jumps to any time, backwards
 * included, and advance() adds a duration.
 */
#pragma once
// A wall clock that only moves when a test moves it.
#include <chrono>
#include <mutex>

#include "app/host/desktop/clock.h"

namespace vardeko_lib::fakes {

class ManualClock final : public desktop::Clock {
 public:
  explicit ManualClock(desktop::TimePoint start = desktop::TimePoint{}) : now_(start) {}
  // Example: at_millis(1500) reads 1.5 seconds after the time point's epoch.
  static ManualClock at_millis(std::int64_t ms) {
    return ManualClock(desktop::TimePoint{std::chrono::milliseconds(ms)});
  }

  desktop::TimePoint now() const override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void set(desktop::TimePoint time) {
    std::lock_guard lock(mutex_);
    now_ = time;
  }
  void advance(std::chrono::nanoseconds by) {
    std::lock_guard lock(mutex_);
    // If TimePoint counts in units coarser than nanoseconds, the cast truncates, so an advance
    // shorter than one unit leaves the time unchanged.
    now_ += std::chrono::duration_cast<desktop::TimePoint::duration>(by);
  }

 private:
  mutable std::mutex mutex_;
  desktop::TimePoint now_;
};

}  // namespace vardeko_lib::fakes
