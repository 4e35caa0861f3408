#pragma once
// How a service page's permission requests are answered.
#include "core/accounts/types.h"

namespace vardeko_lib::webview {

enum class PermissionAnswer { EngineDefault, Grant, Deny };

// Only microphone and camera requests follow the account's media policy; every
// other request, and "ask", gets the engine's own handling.
// That handling refuses the engine's notification permission, and it must stay
// refused: with it, the engine shows what a page's service worker shows
// itself, on the desktop's notification service, past the notification policy
// and without the account's name ("show-notification" never sees it). Page
// notifications reach the host through the page script instead.
PermissionAnswer answer_permission(vardeko_core::accounts::MediaPolicy policy, bool microphone_or_camera);

}  // namespace vardeko_lib::webview
