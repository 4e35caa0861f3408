#include "core/settings/settings.h"

namespace vardeko_core::settings {

View State::view() const { return View{*this, std::string(kVersion)}; }

std::expected<app::Step<Evt>, kernel::AppError> handle(State&, const Cmd&) {
  return app::Step<Evt>{};
}

std::vector<app::Effect> boot_effects(const State& s) {
  return {app::effect::SetAutostart{s.launch_at_login, s.start_hidden},
          app::effect::SetGlobalShortcut{s.global_shortcut}};
}

kernel::Json to_json(SidebarMode mode) { return mode == SidebarMode::Slim ? "slim" : "full"; }

kernel::Read<SidebarMode> read_sidebar_mode(const kernel::Json&) {
  return std::unexpected(std::string("not readable yet"));
}
kernel::Read<SettingsPatch> read_settings_patch(const kernel::Json&) {
  return std::unexpected(std::string("not readable yet"));
}

kernel::Json to_json(const State& s) {
  kernel::Json j = kernel::Json::object();
  j["sidebar"] = to_json(s.sidebar);
  j["launchAtLogin"] = s.launch_at_login;
  j["startHidden"] = s.start_hidden;
  j["globalShortcut"] = s.global_shortcut ? kernel::Json(*s.global_shortcut) : kernel::Json(nullptr);
  j["maxAwake"] = s.max_awake ? kernel::Json(*s.max_awake) : kernel::Json(nullptr);
  return j;
}

kernel::Read<State> read_state(const kernel::Json&) {
  return std::unexpected(std::string("not readable yet"));
}

kernel::Json to_json(const View& v) {
  kernel::Json j = to_json(v.settings);
  j["version"] = v.version;
  return j;
}

}  // namespace vardeko_core::settings
