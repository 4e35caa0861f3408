#pragma once
// Telling the application that the screen has locked or the system is going
// to sleep, from the desktop's D-Bus signals:
//   session bus: org.freedesktop.ScreenSaver and org.gnome.ScreenSaver
//                ActiveChanged(true)
//   system bus:  org.freedesktop.login1 Session.Lock of this login session and
//                Manager.PrepareForSleep(true)
// A bus or service that is missing is logged once and otherwise ignored.
#include <gio/gio.h>

#include <functional>

namespace vardeko_platform {

using ScreenLockCallback = std::function<void()>;

// Calls back once per signal, on the main thread, for the life of the process.
// Call it on the main thread; it returns at once (the buses are reached in the
// background).
void on_screen_lock(ScreenLockCallback callback);

// The same on connections the caller has; a null connection stands for a bus
// that is not available.
void watch_screen_lock(GDBusConnection* session, GDBusConnection* system,
                       ScreenLockCallback callback);

}  // namespace vardeko_platform
