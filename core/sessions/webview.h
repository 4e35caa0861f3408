#pragma once
// Starting a new web view for a session, shared by every path that creates one.
#include "core/app/effect.h"
#include "core/sessions/sessions.h"

namespace vardeko_core::sessions {

// Asks for the web view and puts the session in Creating. The session's old
// heartbeat record goes: it belonged to a web view that no longer exists, and a
// new record is written only once the host reports the new one created.
void create_webview(State& state, const AccountId& id, app::WebviewSpec spec, Step& step);

}  // namespace vardeko_core::sessions
