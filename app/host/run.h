#pragma once
// The host's run function: everything the executable's entry point does.
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "app/host/context/app_context.h"

namespace vardeko_lib::shell {
class Application;
}

namespace vardeko_lib::run {

// Runs the application with the process's arguments and gives the process's
// exit code: the exit request's (0 for the quit item), 101 when the
// application context cannot be built. (A function cannot share its name with
// this namespace, which also holds `inner`.)
int run(int argc, char** argv);

inline constexpr std::size_t kContextStack = 8 * 1024 * 1024;

// Runs `build` on a new thread with an 8 MiB stack and waits for it. The
// error when the thread cannot be started.
std::expected<std::expected<AppContext, std::string>, std::string> on_context_thread(
    const std::function<std::expected<AppContext, std::string>()>& build);

// A second launch of the program: reveals the main window; its arguments and
// working folder are dropped.
void on_second_instance(shell::Application& app, const std::vector<std::string>& args,
                        const std::string& cwd);

enum class RunEvent { ExitRequested, Reopen };

// Exit requested: stops the actor (waiting at most 3 s) and lets the exit
// proceed. Reopen: reveals the main window. Main thread.
void on_run_event(shell::Application& app, RunEvent event);

}  // namespace vardeko_lib::run
