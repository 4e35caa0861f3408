#pragma once
// Setup: run once on the main thread when the main loop is ready, before any
// other event is handled. Starts logging, loads the saved state, creates the
// main window and the tray, builds the Core, starts the actor, wires the
// system's callbacks, posts Boot and registers the actor.
#include <expected>
#include <string>

#include "app/host/actor/inbox.h"

namespace vardeko_lib::shell {
class Application;
}

namespace vardeko_lib::setup {

// The error's text when the log or data folder cannot be determined or the
// main window cannot be created; start-up then ends.
std::expected<void, std::string> setup(shell::Application& app);

// Tells the core that the screen locked or the system is going to sleep.
void on_screen_locked(const actor::Inbox& inbox);

}  // namespace vardeko_lib::setup
