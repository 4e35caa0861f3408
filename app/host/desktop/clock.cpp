#include "app/host/desktop/clock.h"

namespace vardeko_lib::desktop {

std::uint64_t epoch_millis(TimePoint time) {
  auto since = time.time_since_epoch();
  if (since.count() < 0) return 0;
  // The clock counts in a signed 64-bit number of ticks no longer than a
  // millisecond, so a non-negative count of milliseconds always fits.
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

// Never destroyed: the log reads it from any thread, to the very end of the
// process, after the statics have gone.
const Clock& system_clock() {
  static const auto* clock = new SystemClock;
  return *clock;
}

}  // namespace vardeko_lib::desktop
