#include "core/security/types.h"

namespace vardeko_core::security {

using kernel::Json;
using kernel::Read;

Json to_json(const LockSettings& s) {
  Json j = Json::object();
  j["enabled"] = s.enabled;
  j["idleMinutes"] = s.idle_minutes ? Json(*s.idle_minutes) : Json(nullptr);
  j["onScreenLock"] = s.on_screen_lock;
  return j;
}

Read<LockSettings> read_lock_settings(const Json& value) {
  LockSettings s;
  if (auto err = kernel::read_record(
          value, {.expecting = "struct LockSettings"},
          {kernel::required("enabled", s.enabled, kernel::read_bool),
           kernel::optional("idleMinutes", s.idle_minutes, kernel::read_int<std::uint32_t>),
           kernel::required("onScreenLock", s.on_screen_lock, kernel::read_bool)}))
    return std::unexpected(*err);
  return s;
}

Json to_section_json(const State& state) {
  Json j = Json::object();
  j["settings"] = to_json(state.settings);
  return j;
}

Read<State> read_section(const Json& value) {
  State s;
  if (auto err = kernel::read_record(
          value, {.expecting = "struct Persisted"},
          {kernel::defaulted("settings", s.settings, read_lock_settings)}))
    return std::unexpected(*err);
  return s;
}

Json to_json(const State& state) {
  Json j = Json::object();
  j["settings"] = to_json(state.settings);
  j["locked"] = state.locked;
  j["authenticating"] = state.authenticating;
  return j;
}

}  // namespace vardeko_core::security
