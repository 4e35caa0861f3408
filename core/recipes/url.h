#pragma once
// Absolute web addresses, parsed and serialised the way browsers do (the WHATWG
// URL rules), so that what the core compares and stores is the same text a web
// view reports: scheme and domain in lower case, domains in punycode, IPv4 hosts
// in dotted decimal, IPv6 hosts bracketed and compressed, default ports dropped,
// dot segments resolved and unsafe characters percent-encoded.
//
// Only absolute addresses are accepted: there is no base address to resolve a
// relative one against.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/kernel/error.h"

namespace vardeko_core::recipes {

class Url {
 public:
  // The parsed address, or invalid_url with a short reason as detail
  // ("empty host", "invalid port number", …). Never throws.
  static std::expected<Url, kernel::AppError> parse(std::string_view input);

  // The whole address in its canonical form.
  std::string href() const;

  // Lower case, without the ":".
  const std::string& scheme() const { return scheme_; }
  // http, https, ws, wss, ftp and file: the schemes with hosts and "/" paths.
  bool is_special() const;

  // Percent-encoded; empty when absent.
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }
  bool has_credentials() const { return !username_.empty() || !password_.empty(); }

  // The host as it is written in href: a domain in lower-case punycode form, an
  // IPv4 address in dotted decimal, an IPv6 address in square brackets, the
  // percent-encoded host of another scheme, or "" (as in "file:///x"). None when
  // the address has no authority ("mailto:x", "about:blank").
  const std::optional<std::string>& host() const { return host_; }
  // None when absent or the scheme's default port.
  std::optional<std::uint16_t> port() const { return port_; }

  // "/a/b" for hierarchical addresses; the text after the scheme for opaque
  // ones ("blank" of "about:blank").
  const std::string& path() const { return path_; }
  bool has_opaque_path() const { return opaque_path_; }

  // Without the leading "?" / "#"; none when absent, "" when empty.
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }

  // "scheme://host[:port]" for http, https, ws, wss and ftp (and for a blob
  // address of one of them); "null" for every other address.
  std::string origin() const;

  friend bool operator==(const Url&, const Url&) = default;

 private:
  friend class UrlParser;

  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;
  std::optional<std::uint16_t> port_;
  std::string path_;
  bool opaque_path_ = false;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

}  // namespace vardeko_core::recipes
