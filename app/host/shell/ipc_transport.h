#pragma once
// The GTK side of the IPC transport. The front end's web view gets the
// bootstrap at document start and the script message handler "vardeko", whose
// calls go to the router under its label and its current main-frame address.
// A service web view's frames call through the web process extension instead:
// their calls arrive as user messages on the page's own web view and go to the
// router under that view's label and the calling document's origin. Main
// thread.
#include <webkit2/webkit2.h>

#include <expected>
#include <string>

#include "app/host/shell/ipc_router.h"
#include "app/host/shell/main_queue.h"

namespace vardeko_lib::shell {

// `frames`: the top frame of the front end, all frames of a service page. The
// router and the queue outlive the web view.
std::expected<void, std::string> attach_ipc(WebKitWebView* view, std::string label,
                                            WebKitUserContentInjectedFrames frames,
                                            IpcRouter& router, MainQueue& main);

// Takes the calls of a service web view's frames. The router and the queue
// outlive the web view.
void attach_page_ipc(WebKitWebView* view, std::string label, IpcRouter& router, MainQueue& main);

}  // namespace vardeko_lib::shell
