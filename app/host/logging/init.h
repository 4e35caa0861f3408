#pragma once
// Setting up logging once at start-up. It never fails: a part that cannot be
// set up is left out and the rest works.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/host/desktop/clock.h"
#include "app/host/logging/logger.h"

namespace vardeko_lib::logging {

inline constexpr std::string_view kTarget = "vardeko_lib::logging";

// What the environment says: VARDEKO_LOG and NO_COLOR (null when unset).
struct Environment {
  const char* filter = nullptr;
  const char* no_color = nullptr;
  static Environment from_process();
};

struct Built {
  std::unique_ptr<Logger> logger;
  std::optional<std::string> file_error;  // why the daily file is missing
};

// Creates the folder (with its parents; a failure is ignored), opens the daily
// file and builds the logger with the environment's filter and colour.
Built build(const std::filesystem::path& folder, const Environment& env,
            const desktop::Clock& clock, std::function<void(std::string_view)> console = {});

// The whole set-up: builds and installs the logger, forwards GLib's own log
// records into it, reports a missing log file, and installs the fatal-error
// hook. Called once, before any other thread of the host exists.
void init(const std::filesystem::path& folder);

// Logs ERROR "panic" with the failure's description (its message and where it
// happened). Installed by init for uncaught exceptions and fatal signals.
void fatal_error_hook(std::string_view description);

// Forwards GLib's log records (any domain: GLib, GTK, WebKit…) into the
// process-wide logger, the domain as target. Installed once; false when it
// already was.
bool install_glib_bridge();

}  // namespace vardeko_lib::logging
