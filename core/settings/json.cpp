/*
 * Converts the settings section, a settings patch and the sidebar mode to and from JSON through
 * the kernel's record readers. The saved section and the patch read differently. The section fills
 * a missing key with State's default and reads null as none. The patch leaves a setting untouched
 * when its key is missing or null.
 */
#include <array>

#include "core/settings/types.h"

namespace vardeko_core::settings {

using kernel::Json;
using kernel::Read;

namespace {

// Indexed by SidebarMode, so the order must match the enumerators: Slim is "slim" and Full is
// "full".
constexpr std::array<std::string_view, 2> kModes = {"slim", "full"};

}  // namespace

Json to_json(SidebarMode mode) { return kModes[static_cast<std::size_t>(mode)]; }

Read<SidebarMode> read_sidebar_mode(const Json& value) {
  // This gives the index of the matched name. Any other string fails with an error that lists both
  // names.
  auto i = kernel::read_variant_name(value, kModes);
  if (!i) return std::unexpected(i.error());
  return static_cast<SidebarMode>(*i);
}

Read<SettingsPatch> read_settings_patch(const Json& value) {
  SettingsPatch p;
  // Keys not listed, such as "x", are ignored. maxAwake 0 is kept as 0 here and only becomes "no
  // limit" when the patch is applied.
  if (auto err = kernel::read_record(
          value, {.expecting = "struct SettingsPatch"},
          {kernel::optional("launchAtLogin", p.launch_at_login, kernel::read_bool),
           kernel::optional("startHidden", p.start_hidden, kernel::read_bool),
           kernel::optional("globalShortcut", p.global_shortcut, kernel::read_string),
           kernel::optional("maxAwake", p.max_awake, kernel::read_int<std::uint32_t>)}))
    return std::unexpected(*err);
  return p;
}

Json to_json(const State& s) {
  Json j = Json::object();
  j["sidebar"] = to_json(s.sidebar);
  j["launchAtLogin"] = s.launch_at_login;
  j["startHidden"] = s.start_hidden;
  // An absent shortcut or limit is written as null, which read_state reads back as absent, so the
  // section survives a write and a read unchanged.
  j["globalShortcut"] = s.global_shortcut ? Json(*s.global_shortcut) : Json(nullptr);
  j["maxAwake"] = s.max_awake ? Json(*s.max_awake) : Json(nullptr);
  return j;
}

// A missing "globalShortcut" keeps the default shortcut; null means none.
Read<State> read_state(const Json& value) {
  // Starts from State's defaults, so each key left out keeps its default value.
  State s;
  if (auto err = kernel::read_record(
          value, {.expecting = "struct State"},
          {kernel::defaulted("sidebar", s.sidebar, read_sidebar_mode),
           kernel::defaulted("launchAtLogin", s.launch_at_login, kernel::read_bool),
           kernel::defaulted("startHidden", s.start_hidden, kernel::read_bool),
           kernel::defaulted("globalShortcut", s.global_shortcut,
                             kernel::nullable<std::string>(kernel::read_string)),
           kernel::defaulted("maxAwake", s.max_awake,
                             kernel::nullable<std::uint32_t>(kernel::read_int<std::uint32_t>))}))
    return std::unexpected(*err);
  return s;
}

Json to_json(const View& v) {
  // The section's keys come first, then "version" is added.
  Json j = to_json(v.settings);
  j["version"] = v.version;
  return j;
}

}  // namespace vardeko_core::settings
