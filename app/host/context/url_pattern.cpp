#include "app/host/context/url_pattern.h"

#include <algorithm>

namespace vardeko_lib::permissions {

namespace {

// ASCII-only folding that ignores the locale, unlike std::tolower.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), lower);
  return out;
}

// Scheme syntax of RFC 3986: a letter first, then letters, digits, '+', '-' or '.'.
bool scheme_char(char c, bool first) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return !first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.');
}

// Any space, control byte, DEL or backslash rejects the whole address; bytes from 0x80 up pass.
bool suspicious(std::string_view address) {
  return std::any_of(address.begin(), address.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7F || c == '\\';
  });
}

}  // namespace

std::optional<AddressParts> split_address(std::string_view address) {
  if (suspicious(address)) return std::nullopt;
  auto sep = address.find("://");
  // A separator at position 0 means an empty scheme, as in "://host".
  if (sep == std::string_view::npos || sep == 0) return std::nullopt;
  std::string_view scheme = address.substr(0, sep);
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if (!scheme_char(scheme[i], i == 0)) return std::nullopt;
  std::string_view rest = address.substr(sep + 3);
  auto end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  std::string_view path = end == std::string_view::npos ? "/" : rest.substr(end);
  if (!path.starts_with('/')) path = "/";
  if (auto at = authority.rfind('@'); at != std::string_view::npos)
    authority = authority.substr(at + 1);
  std::string_view host = authority;
  // A bracketed IPv6 host keeps its brackets: "[::1]:80" gives "[::1]". Only ":port" may follow
  // ']', and the port itself is never checked.
  if (authority.starts_with('[')) {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty() && !after.starts_with(':')) return std::nullopt;
  } else if (auto colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
  }
  if (host.empty()) return std::nullopt;
  return AddressParts{lowered(scheme), lowered(host), std::string(path)};
}

std::optional<UrlPattern> UrlPattern::parse(std::string_view pattern) {
  auto sep = pattern.find("://");
  if (sep == std::string_view::npos || !pattern.ends_with("/*")) return std::nullopt;
  std::string_view host = pattern.substr(sep + 3, pattern.size() - sep - 3 - 2);
  if (host.empty() || host.find_first_of("/:@?#") != std::string_view::npos) return std::nullopt;
  UrlPattern out;
  out.text_ = std::string(pattern);
  out.scheme_ = lowered(pattern.substr(0, sep));
  if (host.starts_with("*.")) {
    out.any_subdomain_ = true;
    host.remove_prefix(2);
    if (host.empty()) return std::nullopt;
  }
  // A wildcard is allowed only as the single leading "*." label.
  if (host.find('*') != std::string_view::npos) return std::nullopt;
  out.host_ = lowered(host);
  return out;
}

bool UrlPattern::matches(std::string_view address) const {
  auto parts = split_address(address);
  if (!parts || parts->scheme != scheme_) return false;
  // Ports never take part, because split_address has already dropped them.
  if (!any_subdomain_) return parts->host == host_;
  // With host_ "example.com" (11 chars), "a.example.com" passes because it is longer than 12 and
  // has '.' at index 1. The bare "example.com" fails the length test, and "xexample.com" fails the
  // dot test.
  const std::string& host = parts->host;
  // At least one label in front of the domain, separated by a dot.
  return host.size() > host_.size() + 1 && host.ends_with(host_) &&
         host[host.size() - host_.size() - 1] == '.' && host[0] != '.';
}

// For "a*c" against "abbc": the '*' records star=1 and mark=1. The 'c' then fails on each 'b', so
// each failure retries with mark advanced one step, until 'c' meets 'c'. Worst-case time is the
// product of the two lengths.
bool glob_matches(std::string_view glob, std::string_view text) {
  // Iterative wildcard matching with one backtrack point per "*".
  std::size_t g = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (g < glob.size() && glob[g] == '*') {
      star = g++;
      mark = t;
    } else if (g < glob.size() && glob[g] == text[t]) {
      ++g;
      ++t;
    } else if (star != std::string_view::npos) {
      g = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (g < glob.size() && glob[g] == '*') ++g;
  return g == glob.size();
}

}  // namespace vardeko_lib::permissions
