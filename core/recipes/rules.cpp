/*
 * Implements the catalogue's address rules on top of Url::parse: normalize_url turns what the user
 * typed into an http or https address, host_matches compares a host with a domain on label
 * boundaries, and popup_target uses both to send a window a service page opens to an in-app popup
 * or to the system browser.
 */
#include "core/recipes/rules.h"

#include <algorithm>

#include "core/kernel/text.h"

namespace vardeko_core::recipes {

namespace {

bool is_web(const Url& url) { return url.scheme() == "https" || url.scheme() == "http"; }

}  // namespace

std::expected<std::string, kernel::AppError> normalize_url(std::string_view text) {
  const kernel::AppError invalid(kernel::ErrorCode::InvalidUrl);
  std::string_view typed = kernel::trim(text);
  std::string candidate(typed);
  if (typed.find("://") == std::string_view::npos) candidate = "https://" + candidate;

  auto url = Url::parse(candidate);
  if (!url || !is_web(*url) || !url->host()) return std::unexpected(invalid);
  const std::string& host = *url->host();
  if (host != "localhost" && host.find('.') == std::string::npos) return std::unexpected(invalid);
  return url->href();
}

bool host_matches(std::string_view host, std::string_view domain) {
  // An empty domain names nothing; without this, any host ending in "." would match it.
  if (domain.empty()) return false;
  if (host == domain) return true;
  // Example: "web.telegram.org" against "telegram.org" checks index 3, a dot, so it matches;
  // "faketelegram.org" has 'e' there and does not.
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

bool popup_target(const Recipe& recipe, std::string_view start_url, const Url& target) {
  if (!target.host() || target.host()->empty()) return true;
  if (!is_web(target)) return true;
  const std::string& host = *target.host();

  bool same_site = false;
  if (auto start = Url::parse(start_url); start && start->host())
    same_site = host_matches(host, *start->host());
  const bool internal =
      same_site || std::any_of(recipe.hosts.begin(), recipe.hosts.end(),
                               [&](const std::string& d) { return host_matches(host, d); });

  for (std::string_view sign_in : kSignInHosts)
    if (host_matches(host, sign_in)) return false;
  return !internal && !host_matches(host, kZaloDomain);
}

}  // namespace vardeko_core::recipes
