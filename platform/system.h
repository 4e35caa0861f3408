#pragma once
// Small questions to the operating system: idle time, UTC offset, the user
// agent of service pages, and the keep-awake activity.
#include <cstdint>
#include <string>

namespace vardeko_platform {

// Whole seconds since the last keyboard or pointer input on the X display
// (XScreenSaver extension); 0 when there is no X display or no extension.
// Safe from any thread: it uses its own display connection.
std::uint64_t idle_seconds();

// Minutes east of UTC of the local time zone now; 0 when the local time cannot
// be determined. Safe from any thread.
std::int32_t utc_offset_minutes();

// The user agent of every service web view. Linux has no system version to
// put into it, so it carries the fallback major version.
std::string user_agent();

// Held for the life of the process. The activity it stands for keeps the app
// from being throttled while it waits for messages; Linux does not throttle
// background applications, so there is nothing to hold and beginning it only
// logs that.
struct KeepAwake {};

[[nodiscard]] KeepAwake keep_awake();

}  // namespace vardeko_platform
