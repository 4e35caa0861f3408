#pragma once
// Idle time from the desktop session's own idle monitor, over D-Bus: GNOME's
// org.gnome.Mutter.IdleMonitor, else the freedesktop ScreenSaver's
// GetSessionIdleTime (KDE and others). Under Wayland the X server only sees
// input to X windows, so this is where typing in Wayland windows counts.
#include <gio/gio.h>

#include <chrono>
#include <cstdint>
#include <optional>

namespace vardeko_platform {

// How long one question to a monitor may take: a hung monitor holds its
// caller (a tick, or the start) no longer than this.
inline constexpr std::chrono::milliseconds kIdleQueryLimit{500};

// Whole seconds since the user's last input, from the first monitor on the
// bus that answers; none when none does. Any thread.
std::optional<std::uint64_t> session_idle_seconds(
    GDBusConnection* bus, std::chrono::milliseconds limit = kIdleQueryLimit);

}  // namespace vardeko_platform
