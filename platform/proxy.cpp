#include "platform/proxy.h"

#include <algorithm>
#include <string_view>

namespace vardeko_platform {
namespace {

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

bool is_ip6_char(char c) {
  return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') || c == ':' ||
         c == '.';
}

// The host as it goes into a URI: a name or IPv4 address as it is, an IPv6
// address in brackets (given with or without them). Anything else would let
// the text change the meaning of the URI, so it is refused.
std::optional<std::string> uri_host(std::string_view host) {
  if (host.empty()) return std::nullopt;
  if (std::ranges::all_of(host, is_name_char)) return std::string(host);
  std::string_view inner = host;
  if (inner.size() >= 2 && inner.front() == '[' && inner.back() == ']') {
    inner = inner.substr(1, inner.size() - 2);
  }
  if (inner.find(':') == std::string_view::npos || !std::ranges::all_of(inner, is_ip6_char)) {
    return std::nullopt;
  }
  return "[" + std::string(inner) + "]";
}

// Percent-encodes everything but the unreserved characters, so that any user
// name or password stays inside the user-info part.
std::string encode_userinfo(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

}  // namespace

std::expected<ProxyConfig, std::string> proxy_config(const ProxySpec& spec) {
  if (has_nul(spec.host)) return std::unexpected("proxy host contains NUL");
  const std::string port = std::to_string(spec.port);
  if (has_nul(port)) return std::unexpected("proxy port contains NUL");
  std::optional<ProxyCredentials> credentials;
  if (spec.username) {
    if (has_nul(*spec.username)) return std::unexpected("proxy username contains NUL");
    std::string password = spec.password.value_or("");
    if (has_nul(password)) return std::unexpected("proxy password contains NUL");
    credentials = ProxyCredentials{*spec.username, std::move(password)};
  }
  std::optional<std::string> host = uri_host(spec.host);
  if (!host) return std::unexpected("could not create proxy endpoint");

  ProxyConfig config;
  switch (spec.kind) {
    case ProxyKind::HttpConnect:
      config.uri = "http://" + *host + ":" + port;
      config.http_credentials = std::move(credentials);
      break;
    case ProxyKind::Socks5:
      config.uri = "socks5://";
      if (credentials) {
        config.uri += encode_userinfo(credentials->username) + ":" +
                      encode_userinfo(credentials->password) + "@";
      }
      config.uri += *host + ":" + port;
      break;
  }
  return config;
}

}  // namespace vardeko_platform
