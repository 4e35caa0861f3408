#pragma once
// The page side of the IPC transport, and the script text the host sends into
// pages. Every web view the host creates gets the bootstrap at document start,
// before any other script of the host: a fixed `window.__vardeko` with
// invoke/callback/drop/fire over the script message handler "vardeko".
#include <string>
#include <string_view>

#include "core/kernel/json.h"

namespace vardeko_lib::shell {

inline constexpr std::string_view kMessageHandler = "vardeko";

// The bootstrap script.
std::string_view ipc_bootstrap();

// The answer posted back for one call: {"ok": value} or {"err": value}.
std::string ipc_answer(bool ok, const vardeko_core::kernel::Json& value);

}  // namespace vardeko_lib::shell
