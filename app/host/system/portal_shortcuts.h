#pragma once
// The global shortcut through the XDG desktop portal's GlobalShortcuts
// interface, for Wayland sessions, where no application may grab keys: the
// portal (and the user, in its dialog) binds the shortcut and tells us when it
// is pressed. Registration is asynchronous; its outcome comes on the main
// thread.
#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "app/host/desktop/services.h"

namespace vardeko_lib::system {

class PortalShortcuts final : public desktop::GlobalShortcuts {
 public:
  // `bus`: the session bus; null when there is none (every registration then
  // fails with a text that says so).
  explicit PortalShortcuts(GDBusConnection* bus);
  ~PortalShortcuts() override;
  PortalShortcuts(const PortalShortcuts&) = delete;
  PortalShortcuts& operator=(const PortalShortcuts&) = delete;

  // Main thread, as are the answers and the presses.
  desktop::Outcome unregister_all() override;
  void register_shortcut(const std::string& accelerator, std::function<void()> on_press,
                         std::function<void(desktop::Outcome)> done) override;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace vardeko_lib::system
