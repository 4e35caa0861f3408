/*
 * Turns an account's media policy into the answer to one permission request; requests other than
 * microphone or camera are not touched.
 */
#include "app/host/webview/media_policy.h"

namespace vardeko_lib::webview {

PermissionAnswer answer_permission(vardeko_core::accounts::MediaPolicy policy, bool microphone_or_camera) {
  using vardeko_core::accounts::MediaPolicy;
  if (!microphone_or_camera) return PermissionAnswer::EngineDefault;
  switch (policy) {
    case MediaPolicy::Ask: return PermissionAnswer::EngineDefault;
    case MediaPolicy::Allow: return PermissionAnswer::Grant;
    case MediaPolicy::Deny: return PermissionAnswer::Deny;
  }
  // Reached only for a value outside the three enumerators, which gets the engine's handling.
  return PermissionAnswer::EngineDefault;
}

}  // namespace vardeko_lib::webview
