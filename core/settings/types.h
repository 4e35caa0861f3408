/*
 * Declares the settings state with its defaults, and the view that adds the version. It also
 * declares the patch, whose absent fields mean no change, the module's commands, an event type
 * that cannot be constructed, and the JSON functions for these records.
 */
#pragma once
// Application-wide settings.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/kernel/json.h"

namespace vardeko_core::settings {

// The enumerators' order is the index into the JSON names: Slim 0 is "slim" and Full 1 is "full".
enum class SidebarMode : std::uint8_t { Slim, Full };

// Both a fresh State and a saved section without the globalShortcut key use this shortcut.
inline constexpr std::string_view kDefaultShortcut = "CommandOrControl+Shift+O";
inline constexpr std::string_view kVersion = "0.1.0";

// Declared ahead because State::view returns a View, and View holds a State, so View's full
// definition must come after State.
struct View;

struct State {
  SidebarMode sidebar = SidebarMode::Slim;
  bool launch_at_login = false;
  bool start_hidden = false;
  // Set by default. None means no shortcut at all.
  std::optional<std::string> global_shortcut = std::string(kDefaultShortcut);
  // None means no limit. Only a saved section can hold 0, which is kept as a limit of 0.
  std::optional<std::uint32_t> max_awake;

  View view() const;
  friend bool operator==(const State&, const State&) = default;
};

// The saved settings and the application's version.
struct View {
  State settings;
  std::string version = std::string(kVersion);
  friend bool operator==(const View&, const View&) = default;
};
using SettingsView = View;

// Absent fields leave the setting unchanged.
struct SettingsPatch {
  std::optional<bool> launch_at_login;
  std::optional<bool> start_hidden;
  std::optional<std::string> global_shortcut;  // "" after trimming removes it
  std::optional<std::uint32_t> max_awake;      // 0 removes the limit
  friend bool operator==(const SettingsPatch&, const SettingsPatch&) = default;
};

namespace cmd {
struct SetSidebar { SidebarMode mode = SidebarMode::Slim; friend bool operator==(const SetSidebar&, const SetSidebar&) = default; };
struct ToggleSidebar { friend bool operator==(const ToggleSidebar&, const ToggleSidebar&) = default; };
struct Update { SettingsPatch patch; friend bool operator==(const Update&, const Update&) = default; };
struct OpenLogFolder { friend bool operator==(const OpenLogFolder&, const OpenLogFolder&) = default; };
struct ExportLogs { friend bool operator==(const ExportLogs&, const ExportLogs&) = default; };
}  // namespace cmd
using Cmd = std::variant<cmd::SetSidebar, cmd::ToggleSidebar, cmd::Update, cmd::OpenLogFolder,
                         cmd::ExportLogs>;

// The module has no events; this type has no values.
struct Evt {
  // With its only constructor deleted, no Evt value can be made.
  Evt() = delete;
  friend bool operator==(const Evt&, const Evt&) = default;
};

kernel::Json to_json(SidebarMode mode);
kernel::Read<SidebarMode> read_sidebar_mode(const kernel::Json& value);
kernel::Read<SettingsPatch> read_settings_patch(const kernel::Json& value);
// The "settings" section.
kernel::Json to_json(const State& state);
kernel::Read<State> read_state(const kernel::Json& value);
// The section's keys, then "version".
kernel::Json to_json(const View& view);

}  // namespace vardeko_core::settings
