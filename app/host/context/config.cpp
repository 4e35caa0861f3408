/*
 * Turns the compiled-in constants into the AppConfig record, reading the version and the
 * development server address with strict parsers so that a malformed constant becomes an error
 * rather than a zero or partial value.
 */
#include "app/host/context/config.h"

#include <charconv>

#include "app/host/context/security_policy.h"

namespace vardeko_lib::config {

namespace {

std::optional<std::uint64_t> decimal(std::string_view text) {
  // Refuses empty text and a leading zero such as "01" but lets a lone "0" through; from_chars
  // takes no sign for an unsigned type, so "-1" fails too.
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing characters such as "2x", or a value too large for 64 bits, fail here.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
  auto first = text.find('.');
  if (first == std::string_view::npos) return std::nullopt;
  auto second = text.find('.', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  auto major = decimal(text.substr(0, first));
  auto minor = decimal(text.substr(first + 1, second - first - 1));
  auto patch = decimal(text.substr(second + 1));
  if (!major || !minor || !patch) return std::nullopt;
  return SemVer{*major, *minor, *patch};
}

std::optional<DevServer> parse_dev_server(std::string_view text) {
  constexpr std::string_view kScheme = "http://";
  if (!text.starts_with(kScheme)) return std::nullopt;
  std::string_view rest = text.substr(kScheme.size());
  auto slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view authority = rest.substr(0, slash);
  // The last colon splits off the port: "localhost:1420" gives host "localhost" and port 1420, and
  // an address with no colon is refused.
  auto colon = authority.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = authority.substr(0, colon);
  if (host != "localhost" && host != "127.0.0.1") return std::nullopt;
  auto port = decimal(authority.substr(colon + 1));
  // Port 0 and values above 65535 are refused before the narrowing cast to uint16_t.
  if (!port || *port == 0 || *port > 65535) return std::nullopt;
  return DevServer{"http", std::string(host), static_cast<std::uint16_t>(*port),
                   std::string(rest.substr(slash))};
}

std::expected<AppConfig, std::string> make_config() {
  auto version = parse_semver(kVersion);
  if (!version) return std::unexpected("the version does not read as a semantic version");
  auto dev_server = parse_dev_server(kDevServerUrl);
  if (!dev_server) return std::unexpected("the development server address does not read");
  AppConfig config;
  config.product_name = std::string(kProductName);
  config.version = *version;
  config.identifier = std::string(kIdentifier);
  config.executable_name = std::string(kExecutableName);
  config.dev_server = *dev_server;
  config.frontend_dist = std::string(kFrontendDist);
  config.bundle_icons = kBundleIcons;
  config.content_security_policy = std::string(security_policy::kContentSecurityPolicy);
  return config;
}

}  // namespace vardeko_lib::config
