#pragma once
// The wall clock, behind an interface so that tests set the time by hand.
#include <chrono>
#include <cstdint>

namespace vardeko_lib::desktop {

using TimePoint = std::chrono::system_clock::time_point;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
};

class SystemClock final : public Clock {
 public:
  TimePoint now() const override { return std::chrono::system_clock::now(); }
};

// Milliseconds since the Unix epoch, rounded down; a time before the epoch is 0
// and one beyond the 64-bit range the largest 64-bit value.
std::uint64_t epoch_millis(TimePoint time);

// The process's one real clock.
const Clock& system_clock();

}  // namespace vardeko_lib::desktop
