#pragma once
// How a service page's permission requests are answered.
#include "core/accounts/types.h"

namespace vardeko_lib::webview {

enum class PermissionAnswer { EngineDefault, Grant, Deny };

// Only microphone and camera requests follow the account's media policy; every
// other request, and "ask", gets the engine's own handling.
PermissionAnswer answer_permission(vardeko_core::accounts::MediaPolicy policy, bool microphone_or_camera);

}  // namespace vardeko_lib::webview
