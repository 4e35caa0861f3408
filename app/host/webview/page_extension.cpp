#include "app/host/webview/page_extension.h"

#include <unistd.h>

#include <map>
#include <system_error>

#include "app/host/logging/logger.h"
#include "app/host/webview/extension/protocol.h"

namespace vardeko_lib::webview {

namespace {

namespace protocol = extension;

constexpr const char* kServed = "vardeko-service-pages";
constexpr std::string_view kTarget = "vardeko_lib::webview_host";

struct Served {
  std::filesystem::path folder;
  FrameScripts scripts;
  std::map<guint64, std::string> pages;  // page id → main-frame script
};

Served* served(WebKitWebContext* context) {
  return static_cast<Served*>(g_object_get_data(G_OBJECT(context), kServed));
}

void on_initialize(WebKitWebContext* context, gpointer data) {
  const auto* serve = static_cast<const Served*>(data);
  GVariantBuilder pages;
  g_variant_builder_init(&pages, G_VARIANT_TYPE("a{ts}"));
  for (const auto& [id, script] : serve->pages) {
    g_variant_builder_add(&pages, "{ts}", id, script.c_str());
  }
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new(protocol::kSetupType, serve->scripts.ipc_bootstrap.c_str(),
                             serve->scripts.page_script.c_str(), &pages));
}

}  // namespace

std::filesystem::path extension_folder() {
  std::error_code error;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::filesystem::path(protocol::kFolderName);
  return executable.parent_path() / protocol::kFolderName;
}

void serve_pages(WebKitWebContext* context, const std::filesystem::path& folder,
                 FrameScripts scripts) {
  if (served(context) != nullptr) return;
  std::error_code error;
  if (!std::filesystem::exists(folder / protocol::kFileName, error)) {
    // Without it no service page can reach the host, and heartbeats never come.
    logging::log(logging::Level::Error, kTarget, "web process extension missing",
                 {{"path", (folder / protocol::kFileName).string()}});
  }
  // Before the context's first web process: the folder is also mounted into
  // the engine's sandbox (WEBKIT_FORCE_SANDBOX=1, or a sandboxed package) for
  // the processes launched from now on. Set as a process is launched (in
  // initialize-web-extensions), it would be mounted only for the next one:
  // the first process of each context would run without the extension.
  webkit_web_context_set_web_extensions_directory(context, folder.c_str());
  auto* serve = new Served{folder, std::move(scripts), {}};
  g_object_set_data_full(G_OBJECT(context), kServed, serve,
                         [](gpointer p) { delete static_cast<Served*>(p); });
  g_signal_connect(context, "initialize-web-extensions", G_CALLBACK(on_initialize), serve);
}

void list_page(WebKitWebView* view, std::string main_frame_script) {
  if (Served* serve = served(webkit_web_view_get_context(view))) {
    serve->pages.insert_or_assign(webkit_web_view_get_page_id(view), std::move(main_frame_script));
  }
}

void unlist_page(WebKitWebView* view) {
  if (Served* serve = served(webkit_web_view_get_context(view))) {
    serve->pages.erase(webkit_web_view_get_page_id(view));
  }
}

}  // namespace vardeko_lib::webview
