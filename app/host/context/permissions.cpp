/*
 * Resolves capabilities into a table from command to grants and answers whether a call is
 * permitted. create and add both go through add_locked, which checks a whole capability before it
 * writes any grant, so a failure leaves the table as it was. add and allows take the mutex; create
 * needs none because the object is not yet shared. A capability expands into one grant per
 * permission, web view glob and origin, and allows scans the command's grants, where any matching
 * denial overrides every matching allowance.
 */
#include "app/host/context/permissions.h"

#include <algorithm>

#include <fmt/format.h>

#include "app/host/context/config.h"

namespace vardeko_lib::permissions {

const std::vector<Permission>& manifest() {
  static const std::vector<Permission> kManifest = {
      {"allow-dispatch", "dispatch", true},
      {"allow-page-message", "page_message", true},
      {"allow-snapshot", "snapshot", true},
      {"allow-ui-error", "ui_error", true},
      {"deny-dispatch", "dispatch", false},
      {"deny-page-message", "page_message", false},
      {"deny-snapshot", "snapshot", false},
      {"deny-ui-error", "ui_error", false},
      {"event:allow-listen", "plugin:event|listen", true},
      {"event:allow-unlisten", "plugin:event|unlisten", true},
  };
  return kManifest;
}

bool is_local_address(std::string_view address) {
  auto parts = split_address(address);
  return parts && parts->scheme == config::kAssetScheme && parts->host == config::kAssetHost;
}

std::expected<Authority, std::string> Authority::create(std::vector<Capability> capabilities) {
  Authority authority;
  for (auto& capability : capabilities)
    if (auto added = authority.add_locked(std::move(capability)); !added)
      return std::unexpected(added.error());
  return authority;
}

Authority::Authority(Authority&& other) noexcept {
  // Locks the source so that a concurrent add on it cannot interleave with the move; the new
  // object's own mutex is default constructed.
  std::lock_guard lock(other.mutex_);
  identifiers_ = std::move(other.identifiers_);
  grants_ = std::move(other.grants_);
}

std::expected<void, std::string> Authority::add(Capability capability) {
  std::lock_guard lock(mutex_);
  return add_locked(std::move(capability));
}

std::expected<void, std::string> Authority::add_locked(Capability capability) {
  // The identifier is checked first, so a repeated capability adds nothing even when its contents
  // differ.
  if (std::ranges::find(identifiers_, capability.identifier) != identifiers_.end())
    return std::unexpected(
        fmt::format("capability `{}` already exists", capability.identifier));
  std::vector<UrlPattern> remote;
  for (const auto& text : capability.remote) {
    auto pattern = UrlPattern::parse(text);
    if (!pattern) return std::unexpected(fmt::format("invalid address pattern `{}`", text));
    remote.push_back(std::move(*pattern));
  }
  std::vector<const Permission*> permissions;
  for (const auto& name : capability.permissions) {
    auto found = std::ranges::find(manifest(), std::string_view(name), &Permission::name);
    if (found == manifest().end())
      return std::unexpected(fmt::format("unknown permission `{}`", name));
    permissions.push_back(&*found);
  }
  for (const Permission* permission : permissions) {
    // operator[] creates the command's list on first use; one permission with two globs, local set
    // and one remote pattern gives 2 × (1 + 1) = 4 grants.
    auto& list = grants_[std::string(permission->command)];
    for (const auto& glob : capability.webviews) {
      if (capability.local) list.push_back(Grant{glob, true, std::nullopt, permission->allow});
      for (const auto& pattern : remote) list.push_back(Grant{glob, false, pattern, permission->allow});
    }
  }
  identifiers_.push_back(std::move(capability.identifier));
  return {};
}

bool Authority::allows(std::string_view command, std::string_view webview_label,
                       std::string_view page_address) const {
  // Computed before taking the lock because it reads no shared state.
  bool local = is_local_address(page_address);
  std::lock_guard lock(mutex_);
  auto found = grants_.find(command);
  if (found == grants_.end()) return false;
  bool allowed = false;
  for (const Grant& grant : found->second) {
    if (!glob_matches(grant.webview_glob, webview_label)) continue;
    // A local grant checks only the origin; a grant that is not local always holds a pattern,
    // since add_locked builds one for every remote grant.
    bool origin = grant.local ? local : grant.remote->matches(page_address);
    if (!origin) continue;
    if (!grant.allow) return false;  // a matching denial always wins
    allowed = true;
  }
  return allowed;
}

std::string Authority::refusal(std::string_view command) {
  return fmt::format("{} not allowed on this page", command);
}

}  // namespace vardeko_lib::permissions
