#pragma once
// The global shortcut on keybinder (an X11 key grab). Under Wayland, or with
// no X display, every registration fails with a text that says so.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/host/desktop/services.h"
#include "app/host/system/portal_shortcuts.h"

namespace vardeko_lib::system {

class KeybinderShortcuts final : public desktop::GlobalShortcuts {
 public:
  KeybinderShortcuts() = default;
  ~KeybinderShortcuts() override;
  KeybinderShortcuts(const KeybinderShortcuts&) = delete;
  KeybinderShortcuts& operator=(const KeybinderShortcuts&) = delete;

  // Main thread only, after GTK has opened its display.
  desktop::Outcome unregister_all() override;
  // The accelerator in the settings' notation ("CommandOrControl+Shift+O").
  // The handler runs on the main thread when the keys are pressed.
  desktop::Outcome bind(const std::string& accelerator, std::function<void()> on_press);
  // bind(), answered at once.
  void register_shortcut(const std::string& accelerator, std::function<void()> on_press,
                         std::function<void(desktop::Outcome)> done) override {
    done(bind(accelerator, std::move(on_press)));
  }

  // Whether GTK's display is an X display that keybinder can grab keys on.
  static bool can_grab_keys();

 private:
  bool initialised_ = false;
  // By GTK accelerator; the handlers keybinder calls.
  std::map<std::string, std::unique_ptr<std::function<void()>>> bound_;
};

// The global shortcut on what the desktop offers: a key grab on X11, the
// desktop portal's GlobalShortcuts elsewhere (Wayland).
class DesktopShortcuts final : public desktop::GlobalShortcuts {
 public:
  // `bus`: the session bus for the portal, or null.
  explicit DesktopShortcuts(GDBusConnection* bus) : portal_(bus) {}

  desktop::Outcome unregister_all() override;
  void register_shortcut(const std::string& accelerator, std::function<void()> on_press,
                         std::function<void(desktop::Outcome)> done) override;

 private:
  KeybinderShortcuts keys_;
  PortalShortcuts portal_;
};

}  // namespace vardeko_lib::system
