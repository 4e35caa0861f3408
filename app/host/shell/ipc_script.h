#pragma once
// The page side of the IPC transport, and the script text the host sends into
// pages. Every web view the host creates gets the bootstrap at document start,
// before any other script of the host: a fixed `window.__vardeko` with
// invoke/callback/drop/fire. The front end's goes over the script message
// handler "vardeko"; a service page's frames go over the send function that
// the web process extension binds to each frame.
#include <string>
#include <string_view>

#include "core/kernel/json.h"

namespace vardeko_lib::shell {

inline constexpr std::string_view kMessageHandler = "vardeko";

// The front end's bootstrap script.
std::string_view ipc_bootstrap();

// For a frame of a service page: a function expression that takes the frame's
// send(text, resolve) and installs the same object over it.
std::string_view ipc_frame_bootstrap();

// The answer posted back for one call: {"ok": value} or {"err": value}.
std::string ipc_answer(bool ok, const vardeko_core::kernel::Json& value);

}  // namespace vardeko_lib::shell
