#pragma once
// Telling the application that the screen has locked or the system is going
// to sleep, from the desktop's D-Bus signals:
//   session bus: org.freedesktop.ScreenSaver and org.gnome.ScreenSaver
//                ActiveChanged(true)
//   system bus:  org.freedesktop.login1 Session.Lock of this login session and
//                Manager.PrepareForSleep(true)
// A bus or service that is missing is logged once and otherwise ignored.
//
// One lock of the screen is usually told by several of these (both screen
// saver interfaces, and login1): it calls back once. Lock signals within
// `kSameLock` of the last one that called back are the same lock, unless the
// screen was seen unlocking in between (ActiveChanged(false), Session.Unlock).
// Going to sleep is an event of its own.
#include <gio/gio.h>

#include <chrono>
#include <functional>

namespace vardeko_platform {

using ScreenLockCallback = std::function<void()>;

inline constexpr std::chrono::milliseconds kSameLock{2000};

// Calls back once per signal, on the main thread, for the life of the process.
// Call it on the main thread; it returns at once (the buses are reached in the
// background).
void on_screen_lock(ScreenLockCallback callback);

// The same on connections the caller has; a null connection stands for a bus
// that is not available.
void watch_screen_lock(GDBusConnection* session, GDBusConnection* system,
                       ScreenLockCallback callback,
                       std::chrono::milliseconds same_lock = kSameLock);

}  // namespace vardeko_platform
