#pragma once
// The application context: built once at start-up, read by the shell for the
// folders, the front end's policy, the permission check and the window icon.
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "app/host/context/config.h"
#include "app/host/context/permissions.h"
#include "app/host/context/window_icon.h"

namespace vardeko_lib {

struct PackageInfo {
  std::string name;
  config::SemVer version;
  std::string module_name;
};

struct AppContext {
  config::AppConfig config;
  std::span<const std::uint8_t, config::kWindowIconBytes> window_icon;
  PackageInfo package;
  // Shared: the host adds the grants of "custom" accounts while it runs.
  std::shared_ptr<permissions::Authority> permissions;
};

namespace run {

// Builds the context. It reads no file and takes no input; an error means a
// broken constant and ends start-up.
std::expected<AppContext, std::string> inner();

}  // namespace run
}  // namespace vardeko_lib
