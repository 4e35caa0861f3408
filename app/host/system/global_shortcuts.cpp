/*
 * Registers system-wide keyboard shortcuts in one of two ways. KeybinderShortcuts grabs keys on an
 * X display through keybinder. It stores each handler in bound_, keyed by the GTK accelerator
 * string, so the pointer given to keybinder stays valid until it is unbound. DesktopShortcuts
 * checks the current GDK display on every registration and uses that key grab when it can,
 * otherwise PortalShortcuts. Its unregister_all clears both paths.
 */
#include "app/host/system/global_shortcuts.h"

#include <gdk/gdk.h>
#include <keybinder.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "app/host/system/accelerator.h"

namespace vardeko_lib::system {

namespace {

// Keybinder calls this on a press; data is the std::function owned by bound_, so the function must
// outlive its binding.
void on_keys(const char*, void* data) { (*static_cast<std::function<void()>*>(data))(); }

// Why a key grab cannot work here, or none.
std::optional<std::string> no_key_grabs() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return "global shortcuts need a display";
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_DISPLAY(display) && keybinder_supported()) return std::nullopt;
#endif
  return "global shortcuts are not available on Wayland";
}

}  // namespace

bool KeybinderShortcuts::can_grab_keys() { return !no_key_grabs(); }

desktop::Outcome DesktopShortcuts::unregister_all() {
  auto keys = keys_.unregister_all();
  auto portal = portal_.unregister_all();
  // Both paths are always unregistered; the keybinder error is reported if there is one, otherwise
  // the portal's outcome.
  return keys ? portal : keys;
}

void DesktopShortcuts::register_shortcut(const std::string& accelerator,
                                         std::function<void()> on_press,
                                         std::function<void(desktop::Outcome)> done) {
  // Decided anew on each call, so registrations follow whichever display GDK has at that moment.
  if (KeybinderShortcuts::can_grab_keys())
    keys_.register_shortcut(accelerator, std::move(on_press), std::move(done));
  else
    portal_.register_shortcut(accelerator, std::move(on_press), std::move(done));
}

KeybinderShortcuts::~KeybinderShortcuts() { (void)unregister_all(); }

desktop::Outcome KeybinderShortcuts::unregister_all() {
  // Unbinding comes before clear(), so keybinder never holds a pointer to a handler that clear()
  // has freed.
  for (const auto& [keystring, handler] : bound_) keybinder_unbind_all(keystring.c_str());
  bound_.clear();
  return {};
}

desktop::Outcome KeybinderShortcuts::bind(const std::string& accelerator,
                                          std::function<void()> on_press) {
  auto keystring = gtk_accelerator(accelerator);
  if (!keystring) return std::unexpected(keystring.error());
  if (auto missing = no_key_grabs()) return std::unexpected(*missing);
  // Keybinder is set up once per object, on the first bind that gets past the display check.
  if (!initialised_) {
    keybinder_init();
    // Cooked accelerators would turn "<Shift>O" into a keysym that the
    // grab never sees pressed.
    keybinder_set_use_cooked_accelerators(FALSE);
    initialised_ = true;
  }
  // Duplicates are refused before the grab, so a second handler is never attached to the same
  // keystring.
  if (bound_.contains(*keystring))
    return std::unexpected("the shortcut " + accelerator + " is already registered");
  auto handler = std::make_unique<std::function<void()>>(std::move(on_press));
  if (!keybinder_bind(keystring->c_str(), &on_keys, handler.get()))
    return std::unexpected("the shortcut " + accelerator + " is taken by another application");
  bound_.emplace(*keystring, std::move(handler));
  return {};
}

}  // namespace vardeko_lib::system
