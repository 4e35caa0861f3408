#pragma once
// Small questions to the operating system: idle time, UTC offset, the user
// agent of service pages, and the keep-awake activity.
#include <cstdint>
#include <optional>
#include <string_view>
#include <string>

namespace vardeko_platform {

// Whole seconds since the user's last keyboard or pointer input. In a Wayland
// session from the session's idle monitor (see session_idle.h), since the X
// server sees only input to X windows there; otherwise from the X display
// (XScreenSaver extension). 0 when neither can tell. Safe from any thread: it
// uses connections of its own.
std::uint64_t idle_seconds();

// Minutes east of UTC of the local time zone now; 0 when the local time cannot
// be determined. Safe from any thread.
std::int32_t utc_offset_minutes();

// The major version in a system version text: the text (invalid UTF-8
// replaced) trimmed of white space, the part before the first "." (all of
// it without one), read as an unsigned 32-bit decimal number with at most
// one leading "+"; none for anything else, or when there is no text.
std::optional<std::uint32_t> os_major_from(std::optional<std::string_view> version_text);

// The system's major version. Linux has no product version of the kind the
// user agent names, so there is no text to read: none.
std::optional<std::uint32_t> os_major();

// The user agent of every service web view, carrying the major version, or
// the fallback 26 when there is none.
std::string user_agent_for(std::optional<std::uint32_t> major);
std::string user_agent();

// Held for the life of the process. The activity it stands for keeps the app
// from being throttled while it waits for messages; Linux does not throttle
// background applications, so there is nothing to hold and beginning it only
// logs that.
struct KeepAwake {};

[[nodiscard]] KeepAwake keep_awake();

}  // namespace vardeko_platform
