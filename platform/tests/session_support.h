#pragma once
// Helpers of the session tests: running the main loop until something has
// happened, with a time limit so that no test can hang.
#include <gtk/gtk.h>

#include <chrono>
#include <functional>

namespace vardeko_platform::testing {

// Iterates the main context until `done` is true or the time has passed;
// returns `done()`.
inline bool run_until(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  return true;
}

// Lets pending main-loop work run for a moment.
inline void run_for(std::chrono::milliseconds span) {
  run_until([] { return false; }, span);
}

}  // namespace vardeko_platform::testing
