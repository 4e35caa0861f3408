#pragma once
// The global shortcut on keybinder (an X11 key grab). Under Wayland, or with
// no X display, every registration fails with a text that says so.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/host/desktop/services.h"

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
  desktop::Outcome register_shortcut(const std::string& accelerator,
                                     std::function<void()> on_press) override;

 private:
  bool initialised_ = false;
  // By GTK accelerator; the handlers keybinder calls.
  std::map<std::string, std::unique_ptr<std::function<void()>>> bound_;
};

}  // namespace vardeko_lib::system
