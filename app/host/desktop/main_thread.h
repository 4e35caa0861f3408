#pragma once
// The main thread, where GTK and WebKit live.
#include <expected>
#include <functional>
#include <string>

namespace vardeko_lib::desktop {

class MainThread {
 public:
  virtual ~MainThread() = default;
  // Queues work behind everything queued before it and returns at once; it
  // never waits for the main thread. The error text when the main loop is gone.
  virtual std::expected<void, std::string> post(std::function<void()> work) = 0;
};

}  // namespace vardeko_lib::desktop
