#pragma once
// The GTK side of the IPC transport for any web view the host creates: the
// bootstrap at document start, before any other script of the host, and the
// script message handler "vardeko" whose calls go to the router under the
// web view's label and its current main-frame address. Main thread.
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

}  // namespace vardeko_lib::shell
