#pragma once
// The host's run function: everything the executable's entry point does.
#include <expected>
#include <functional>
#include <string>

#include "app/host/context/app_context.h"

namespace vardeko_lib::run {

// Runs the application and gives the process's exit code. (A function cannot
// share its name with this namespace, which also holds `inner`.)
int run();


inline constexpr std::size_t kContextStack = 8 * 1024 * 1024;

// Runs `build` on a new thread with an 8 MiB stack and waits for it. The
// error when the thread cannot be started.
std::expected<std::expected<AppContext, std::string>, std::string> on_context_thread(
    const std::function<std::expected<AppContext, std::string>()>& build);

}  // namespace vardeko_lib::run
