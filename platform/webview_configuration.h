#pragma once
// The web context of one account's web views: its profile's persistent data
// store (data, cache and cookies under the profile's folder) and its proxy.
#include <webkit2/webkit2.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/gobject_ref.h"
#include "platform/profile_store.h"
#include "platform/proxy.h"

namespace vardeko_platform {

struct WebviewConfiguration {
  // Give it to the web view ("web-context" property); it holds the data manager.
  GRef<WebKitWebContext> context;
  GRef<WebKitWebsiteDataManager> data_manager;
  // For an HTTP proxy with a user name: hand these to
  // answer_proxy_authentication for every web view built on this context.
  std::optional<ProxyCredentials> http_proxy_credentials;
};

// Builds, or finds while it is alive, the context of a profile and sets its
// proxy (none: the system's proxy settings). The same profile always gets the
// same store, with or without a proxy, so an account keeps its cookies and
// storage when its proxy changes; a changed proxy applies to every view of the
// store from its next load. Errors are the texts of proxy_config and
// "webview_configuration must run on the main thread", which touches nothing.
std::expected<WebviewConfiguration, std::string> webview_configuration(
    const std::filesystem::path& data_folder, const ProfileBytes& profile,
    const std::optional<ProxySpec>& proxy);

// Answers the proxy's authentication challenges of this view with the given
// credentials. A challenge the credentials already failed, or one that comes
// when there are none, is cancelled so the load fails rather than asking
// again; challenges of the pages themselves keep WebKit's own handling.
void answer_proxy_authentication(WebKitWebView* view, std::optional<ProxyCredentials> credentials);

}  // namespace vardeko_platform
