#pragma once
// The memory ceiling of each account's web process. A page that allocates
// without end would otherwise take the whole machine with it: past the limit
// WebKit ends the page's process, the web view reports that it ended, and the
// account shows as crashed until it is reloaded; the other accounts, each in a
// process of its own, go on.
#include <webkit2/webkit2.h>

namespace vardeko_platform {

// Far above what a messenger's web client needs, well below what brings a
// desktop down.
inline constexpr unsigned kWebProcessMemoryLimitMiB = 2048;

// New settings for a web context (the caller frees them): the limit, and the
// process ended past it. WebKit measures every 30 seconds, its default: each
// measurement reads the process's whole memory map (some 15 ms of CPU here),
// which a shorter interval would spend again and again in every idle account;
// a page can run past the limit by what it allocates between two of them.
WebKitMemoryPressureSettings* web_process_memory_settings();

// Tests only: the limit of the web contexts made from now on; 0 restores
// kWebProcessMemoryLimitMiB.
void set_web_process_memory_limit_for_testing(unsigned mib);

}  // namespace vardeko_platform
