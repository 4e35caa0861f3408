/*
 * Builds a command's diagnostic name. The alternative of the outer variant picks a prefix, and a
 * table of names indexed by the inner variant's index picks the second part. `variant_name` checks
 * each table's size against its variant at compile time, but not the order of the names, so
 * reordering a variant's alternatives needs the same reordering in its table.
 */
#include "core/app/command.h"

#include <array>

namespace vardeko_core::app {

namespace {

// The static_assert only catches a count mismatch; with the counts equal, `index()` of a variant
// that holds a value is within the table.
template <class V, std::size_t N>
std::string_view variant_name(const V& v, const std::array<std::string_view, N>& names) {
  static_assert(std::variant_size_v<V> == N);
  return names[v.index()];
}

// Each table lists its variant's alternatives in declaration order; for example, index 3 of
// MenuCmd is menu::Zoom, which gives "Zoom".
constexpr std::array<std::string_view, 8> kMenu = {"ActivateIndex", "Open",          "ReloadActive",
                                                   "Zoom",          "ToggleSidebar", "Lock",
                                                   "TogglePause",   "ZoomAccount"};
constexpr std::array<std::string_view, 12> kAccounts = {
    "Create",  "Rename", "Update",     "SetProxy",     "Reorder",         "Trash",
    "Restore", "Purge",  "EmptyTrash", "PurgeExpired", "ProfilesRemoved", "PasswordNotStored"};
constexpr std::array<std::string_view, 14> kSessions = {
    "Activate", "ShowHome", "Reload", "SetViewport", "Cover",        "Find",       "Detach",
    "Attach",   "Created",  "Failed", "LoadStarted", "LoadFinished", "Terminated", "LoadFailed"};
constexpr std::array<std::string_view, 1> kUnread = {"TitleChanged"};
constexpr std::array<std::string_view, 1> kBridge = {"Page"};
constexpr std::array<std::string_view, 4> kNotifications = {"SetMuted", "Pause", "SetQuietHours",
                                                            "SetHideContent"};
// Names such as ToggleSidebar and Update recur in other tables; the prefix added by `command_name`
// tells them apart.
constexpr std::array<std::string_view, 5> kSettings = {"SetSidebar", "ToggleSidebar", "Update",
                                                       "OpenLogFolder", "ExportLogs"};
constexpr std::array<std::string_view, 5> kSecurity = {"SetSettings", "Lock", "ScreenLocked",
                                                       "Unlock", "Authenticated"};
constexpr std::array<std::string_view, 2> kNetwork = {"Test", "Probed"};
constexpr std::array<std::string_view, 8> kResults = {
    "WebviewCreated", "WebviewFailed",  "ProfilesRemoved", "PersistFailed",
    "ProxyProbed",    "Authenticated", "ShortcutFailed",  "LogsExported"};

std::string join(std::string_view a, std::string_view b) {
  std::string s(a);
  s += "::";
  s += b;
  return s;
}

}  // namespace

// Cases follow Command's alternative order. Boot and Tick carry an Env rather than a variant, so
// they get fixed names. Shutdown gets a single name with no "::". "Unknown" is returned only for
// an index outside 0 to 12.
std::string command_name(const Command& command) {
  switch (command.index()) {
    case 0:
      return "Boot::Env";
    case 1:
      return "Tick::Env";
    case 2:
      return "Shutdown";
    case 3:
      // Menu holds its variant in the `cmd` member, while the other modules' commands are variants
      // themselves; command::Menu{menu::Zoom{}} gives "Menu::Zoom".
      return join("Menu", variant_name(std::get<3>(command).cmd, kMenu));
    case 4:
      return join("Accounts", variant_name(std::get<4>(command), kAccounts));
    case 5:
      return join("Sessions", variant_name(std::get<5>(command), kSessions));
    case 6:
      return join("Unread", variant_name(std::get<6>(command), kUnread));
    case 7:
      return join("Bridge", variant_name(std::get<7>(command), kBridge));
    case 8:
      return join("Notifications", variant_name(std::get<8>(command), kNotifications));
    case 9:
      return join("Settings", variant_name(std::get<9>(command), kSettings));
    case 10:
      return join("Security", variant_name(std::get<10>(command), kSecurity));
    case 11:
      return join("Network", variant_name(std::get<11>(command), kNetwork));
    case 12:
      return join("EffectResult", variant_name(std::get<12>(command), kResults));
  }
  return "Unknown";
}

}  // namespace vardeko_core::app
