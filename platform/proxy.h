#pragma once
// The proxy of one account's web data store, turned into what WebKitGTK takes:
// a proxy URI for the data manager, and for HTTP proxies the credentials that
// the web view answers the proxy's challenge with.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace vardeko_platform {

enum class ProxyKind { HttpConnect, Socks5 };

struct ProxySpec {
  std::string host;
  std::optional<std::string> username;
  std::optional<std::string> password;  // from the keychain
  std::uint16_t port = 0;
  ProxyKind kind = ProxyKind::HttpConnect;
};

struct ProxyCredentials {
  std::string username;
  std::string password;
  friend bool operator==(const ProxyCredentials&, const ProxyCredentials&) = default;
};

struct ProxyConfig {
  // "http://host:port" or "socks5://[user:password@]host:port".
  std::string uri;
  // HTTP proxies only: a password inside an http:// proxy URI breaks plain-http
  // pages, so the web view gives these when the proxy asks for them.
  std::optional<ProxyCredentials> http_credentials;
};

// Checks the texts and builds the configuration. Errors are the plain texts
// the host reports: "proxy host contains NUL", "proxy port contains NUL",
// "proxy username contains NUL", "proxy password contains NUL" (in that
// order), and "could not create proxy endpoint" for a host that is neither a
// name nor an IP address. A password without a user name is not used; a user
// name without a password goes with the empty password.
std::expected<ProxyConfig, std::string> proxy_config(const ProxySpec& spec);

}  // namespace vardeko_platform
