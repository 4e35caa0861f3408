#pragma once
// Menu commands that only the front end can carry out, pushed to the web view
// "shell" as the event "vardeko://action" with {"action": name}.
#include <cstdint>
#include <string>
#include <string_view>

namespace vardeko_lib::shell {

enum class UiAction : std::uint8_t { AddAccount, Palette, Find, Settings, ShowHome };

inline constexpr std::string_view kActionEvent = "vardeko://action";

std::string_view action_name(UiAction action);

// The event's payload as JSON text: {"action":"palette"}.
std::string action_payload(UiAction action);

}  // namespace vardeko_lib::shell
