#pragma once
// The host's side of its web process extension (extension/page_extension.cpp),
// which puts the host's scripts into the frames of the accounts' service pages
// and nowhere else. A web context is served once; each of its web processes
// is launched with the scripts and the list of the context's pages that are
// service pages at that moment. A page listed before its first load is known
// to every process it ever runs in; a popup is never listed. Main thread.
#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>

namespace vardeko_lib::webview {

struct FrameScripts {
  // A function of the frame's send function that installs the IPC object.
  std::string ipc_bootstrap;
  // Run in every frame, after the main-frame script in the main frame.
  std::string page_script;
};

// "web-extensions" beside the running executable, where the build puts the
// extension.
std::filesystem::path extension_folder();

// Loads the extension from the folder into the context's web processes.
// Later calls for the same context change nothing.
void serve_pages(WebKitWebContext* context, const std::filesystem::path& folder,
                 FrameScripts scripts);

// Makes the view's page a service page, with its main-frame script (empty:
// none). Before the view's first load.
void list_page(WebKitWebView* view, std::string main_frame_script);
void unlist_page(WebKitWebView* view);

}  // namespace vardeko_lib::webview
