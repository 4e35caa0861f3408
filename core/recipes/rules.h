#pragma once
// Address rules of the catalogue: the start address typed by the user, whether a
// host belongs to a domain, and where a window opened by a service page goes.
#include <array>
#include <expected>
#include <string>
#include <string_view>

#include "core/kernel/error.h"
#include "core/recipes/recipe.h"
#include "core/recipes/url.h"

namespace vardeko_core::recipes {

// Zalo's main domain: links to it stay in the app whatever the account's service.
inline constexpr std::string_view kZaloDomain = "zalo.me";
inline constexpr std::string_view kFacebookDomain = "facebook.com";

// Sign-in pages that must open in an in-app popup so that the service page that
// opened them gets its answer back; tested in this order.
inline constexpr std::array<std::string_view, 6> kSignInHosts{
    "accounts.google.com", "accounts.youtube.com",     "appleid.apple.com",
    "login.microsoftonline.com", "login.live.com", kFacebookDomain,
};

// The address the user typed, as a web view would write it ("https://" added when
// it has no "://"): http or https with a host that has a dot or is "localhost".
// invalid_url otherwise.
std::expected<std::string, kernel::AppError> normalize_url(std::string_view text);

// The host is the domain or one of its subdomains (byte for byte).
bool host_matches(std::string_view host, std::string_view domain);

// Where a window that a service page opens goes: true for the system browser,
// false for an in-app popup. Links to the service's own domains, to the account's
// start host and its subdomains, to the sign-in pages and to Zalo stay in the app;
// every other web link and every non-web link goes out.
bool popup_target(const Recipe& recipe, std::string_view start_url, const Url& target);

}  // namespace vardeko_core::recipes
