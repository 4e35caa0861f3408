/*
 * Names each front-end action and wraps the name into the JSON payload of the action event.
 */
#include "app/host/shell/ui_action.h"

#include "core/kernel/json.h"

namespace vardeko_lib::shell {

// These names are what the front end receives; ShowHome, for one, is "showHome", as the on_event
// test records.
std::string_view action_name(UiAction action) {
  switch (action) {
    case UiAction::AddAccount: return "addAccount";
    case UiAction::Palette: return "palette";
    case UiAction::Find: return "find";
    case UiAction::Settings: return "settings";
    case UiAction::ShowHome: return "showHome";
  }
  // Reached only by a value outside the enum, such as one made by a cast; it falls back to
  // showHome.
  return "showHome";
}

std::string action_payload(UiAction action) {
  vardeko_core::kernel::Json payload = vardeko_core::kernel::Json::object();
  payload["action"] = std::string(action_name(action));
  return vardeko_core::kernel::dump(payload);
}

}  // namespace vardeko_lib::shell
