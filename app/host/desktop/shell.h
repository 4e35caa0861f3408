#pragma once
// The main window, its front-end web view "shell", and the tray.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/app/effect.h"

namespace vardeko_lib::desktop {

class Windows {
 public:
  virtual ~Windows() = default;
  // Delivers an event with its JSON payload to the subscribers of the web
  // view with that label. Callable from any thread; it only queues the
  // delivery and never waits for the main thread, so a turn may emit while
  // it holds the core's lock.
  virtual std::expected<void, std::string> emit(std::string_view label, std::string_view event,
                                                std::string payload) = 0;
  // Unminimizes, shows and focuses the main window. Any thread.
  virtual void reveal() = 0;
  // Main thread only, as are the two below.
  virtual void focus_shell() = 0;
  // The badge count on the application's launcher entry; 0 clears it.
  virtual void set_badge(std::uint32_t count) = 0;
};

class Tray {
 public:
  virtual ~Tray() = default;
  // Main thread only. Without a tray it does nothing.
  virtual void update(const vardeko_core::app::TrayView& view) = 0;
};

}  // namespace vardeko_lib::desktop
