/*
 * Returns the web context of a profile, reusing its registered live context or making one whose
 * data, cache and SQLite cookie jar sit under the profile folder, and sets the proxy on its data
 * manager on every call. Proxy credentials come back separately and are attached to each view
 * through answer_proxy_authentication.
 */
#include "platform/webview_configuration.h"

#include <glib/gstdio.h>

#include "platform/main_thread.h"
#include "platform/profile_registry.h"
#include "platform/web_process_memory.h"

namespace vardeko_platform {
namespace {

void apply_proxy(WebKitWebsiteDataManager* manager, const std::optional<ProxyConfig>& config) {
  // Without a proxy, the default mode uses the system's proxy settings, which also replaces a
  // custom proxy set by an earlier call on a reused context.
  if (!config) {
    webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_DEFAULT,
                                                           nullptr);
    return;
  }
  WebKitNetworkProxySettings* settings =
      webkit_network_proxy_settings_new(config->uri.c_str(), nullptr);
  webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
                                                         settings);
  webkit_network_proxy_settings_free(settings);
}

GRef<WebKitWebContext> new_profile_context(const ProfilePaths& paths) {
  // The profile folder exists from the start, so it is listed (and can be
  // cleaned up) even when WebKit has not written anything yet.
  g_mkdir_with_parents(paths.root.c_str(), 0700);
  auto manager = GRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
      "base-data-directory", paths.data.c_str(), "base-cache-directory", paths.cache.c_str(),
      nullptr));
  // Without a persistent jar WebKit keeps cookies in memory only.
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(manager.get()), paths.cookies.c_str(),
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  WebKitMemoryPressureSettings* memory = web_process_memory_settings();
  auto context = GRef<WebKitWebContext>::adopt(WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager.get(),
                   "memory-pressure-settings", memory, nullptr)));
  webkit_memory_pressure_settings_free(memory);
  // Registering under the root lets later calls for the same profile find this context through
  // live_profile_context instead of opening a second store.
  remember_profile_context(paths.root, G_OBJECT(context.get()));
  return context;
}

struct ProxyAuth {
  std::optional<ProxyCredentials> credentials;
};

gboolean on_authenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer data) {
  // Challenges from pages return FALSE, so WebKit's own handling still runs.
  if (!webkit_authentication_request_is_for_proxy(request)) return FALSE;
  const auto* auth = static_cast<const ProxyAuth*>(data);
  // A retry means these credentials were already rejected, and cancelling instead of answering
  // again stops an endless loop of challenges.
  if (!auth->credentials || webkit_authentication_request_is_retry(request)) {
    webkit_authentication_request_cancel(request);
    return TRUE;
  }
  WebKitCredential* credential =
      webkit_credential_new(auth->credentials->username.c_str(), auth->credentials->password.c_str(),
                            WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
  webkit_authentication_request_authenticate(request, credential);
  webkit_credential_free(credential);
  return TRUE;
}

// Destroy notifier of the signal connection: it frees the ProxyAuth given as user data once the
// handler is disconnected.
void free_proxy_auth(gpointer data, GClosure*) { delete static_cast<ProxyAuth*>(data); }

}  // namespace

std::expected<WebviewConfiguration, std::string> webview_configuration(
    const std::filesystem::path& data_folder, const ProfileBytes& profile,
    const std::optional<ProxySpec>& proxy) {
  if (!on_main_thread()) {
    return std::unexpected("webview_configuration must run on the main thread");
  }
  // The proxy is checked before the profile is touched, so a bad proxy leaves no folder behind.
  std::optional<ProxyConfig> config;
  if (proxy) {
    auto built = proxy_config(*proxy);
    if (!built) return std::unexpected(std::move(built.error()));
    config = std::move(*built);
  }

  ProfilePaths paths = profile_paths(data_folder, profile);
  auto context =
      GRef<WebKitWebContext>::adopt(WEBKIT_WEB_CONTEXT(live_profile_context(paths.root)));
  if (!context) context = new_profile_context(paths);
  // The getter returns a borrowed pointer, so share takes its own reference instead of adopting.
  auto manager = GRef<WebKitWebsiteDataManager>::share(
      webkit_web_context_get_website_data_manager(context.get()));
  apply_proxy(manager.get(), config);

  WebviewConfiguration result{std::move(context), std::move(manager), std::nullopt};
  // config is moved from only after apply_proxy has read it.
  if (config) result.http_proxy_credentials = std::move(config->http_credentials);
  return result;
}

void answer_proxy_authentication(WebKitWebView* view, std::optional<ProxyCredentials> credentials) {
  // Each call connects a separate handler with its own heap ProxyAuth.
  g_signal_connect_data(view, "authenticate", G_CALLBACK(on_authenticate),
                        new ProxyAuth{std::move(credentials)}, free_proxy_auth, GConnectFlags{});
}

}  // namespace vardeko_platform
