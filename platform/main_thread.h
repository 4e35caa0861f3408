#pragma once
// GTK and WebKit are used on the process's main thread only.

namespace vardeko_platform {

// Whether the caller runs on the process's main thread (the first thread,
// where GTK runs).
bool on_main_thread();

}  // namespace vardeko_platform
