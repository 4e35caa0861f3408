#pragma once
// The two fixed rules between pages and the host: the content-security policy
// of the front end's documents and the built-in permission table.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/host/context/permissions.h"

namespace vardeko_lib::security_policy {

// connect-src names no fallback origin: the pages reach the host through the
// web view's script message handler, never over HTTP.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
    "font-src 'self' data:; connect-src 'self' ipc:";

// The policy sent with an HTML document: the fixed directives and script-src
// made of 'self' and the front end's script hashes ('sha256-…', quoted).
std::string document_policy(std::span<const std::string> script_hashes);

// The service origins of the built-in recipes, where service pages may send
// page_message.
inline constexpr std::string_view kServiceOrigins[] = {
    "https://*.zalo.me/*",         // Zalo: any host under its web domain
    "https://web.telegram.org/*",  // Telegram's web client
    "https://web.whatsapp.com/*",  // WhatsApp's web client
    "https://*.facebook.com/*",    // Facebook ("messenger" recipe)
    "https://*.messenger.com/*",
};

std::vector<permissions::Capability> builtin_capabilities();

// The grant for the service web views of a "custom" account: its own scheme
// and host, on any path and port. None when the address has no host.
std::optional<permissions::Capability> custom_account_capability(std::string_view account_id,
                                                                 std::string_view address);

}  // namespace vardeko_lib::security_policy
