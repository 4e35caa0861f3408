/*
 * Builds the security rules that the host hands to its web views. document_policy extends the
 * fixed content-security directives with a script-src list. builtin_capabilities returns two fixed
 * grants, one for the front-end web view and one for the service pages. custom_account_capability
 * derives a per-account grant from an address that split_address must accept.
 */
#include "app/host/context/security_policy.h"

#include <fmt/format.h>

namespace vardeko_lib::security_policy {

std::string document_policy(std::span<const std::string> script_hashes) {
  std::string policy(kContentSecurityPolicy);
  // The fixed directives carry no script-src, so this is the only script source list; with no
  // hashes it is just 'self'.
  policy += "; script-src 'self'";
  for (const auto& hash : script_hashes) {
    // Each hash is appended exactly as given, after one space, so callers must pass it already
    // quoted.
    policy += ' ';
    policy += hash;
  }
  return policy;
}

std::vector<permissions::Capability> builtin_capabilities() {
  permissions::Capability front_end{
      .identifier = "main",
      .webviews = {"shell"},
      .local = true,
      .remote = {},
      .permissions = {"allow-dispatch", "allow-snapshot", "allow-ui-error", "event:allow-listen",
                      "event:allow-unlisten"},
  };
  permissions::Capability pages{
      .identifier = "pages",
      .webviews = {"acct-*"},
      .local = true,
      .remote = {std::begin(kServiceOrigins), std::end(kServiceOrigins)},
      .permissions = {"allow-page-message"},
  };
  return {std::move(front_end), std::move(pages)};
}

std::optional<permissions::Capability> custom_account_capability(std::string_view account_id,
                                                                 std::string_view address) {
  // A "*" in a hand-edited identifier would widen the label glob to others.
  if (account_id.empty() || account_id.find('*') != std::string_view::npos) return std::nullopt;
  auto parts = permissions::split_address(address);
  if (!parts) return std::nullopt;
  return permissions::Capability{
      .identifier = fmt::format("page-{}", account_id),
      .webviews = {fmt::format("acct-{}_*", account_id)},
      .local = true,
      .remote = {fmt::format("{}://{}/*", parts->scheme, parts->host)},
      .permissions = {"allow-page-message"},
  };
}

}  // namespace vardeko_lib::security_policy
