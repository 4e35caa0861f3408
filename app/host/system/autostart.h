#pragma once
// Launch at login through an XDG autostart entry: the desktop entry
// $XDG_CONFIG_HOME/autostart/<app id>.desktop runs the executable with
// "--autostart" when the user logs in.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/host/desktop/services.h"

namespace vardeko_lib::system {

// $XDG_CONFIG_HOME/autostart/<app id>.desktop; ~/.config when XDG_CONFIG_HOME
// is unset, empty or relative. Read from the environment at each call.
std::expected<std::filesystem::path, std::string> autostart_entry_path(std::string_view app_id);

// The entry's text. The executable's path is quoted for the Exec key when it
// needs it; a path with control characters cannot be written and is an error.
std::expected<std::string, std::string> autostart_entry(std::string_view name,
                                                        const std::filesystem::path& executable);

// The running program's own file (/proc/self/exe).
std::expected<std::filesystem::path, std::string> current_executable();

class XdgAutostart final : public desktop::LaunchAtLogin {
 public:
  XdgAutostart(std::string name, std::string app_id)
      : name_(std::move(name)), app_id_(std::move(app_id)) {}

  // Writes the entry for the running program, replacing an older one whole.
  desktop::Outcome enable() override;
  // Removes the entry; a missing entry is no error.
  desktop::Outcome disable() override;
  // Whether the entry is there.
  std::expected<bool, std::string> is_enabled() override;

 private:
  std::string name_;
  std::string app_id_;
};

}  // namespace vardeko_lib::system
