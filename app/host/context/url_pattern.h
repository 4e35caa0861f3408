#pragma once
// Origin patterns of the permission table, and the small address splitting
// they need.
//
// The addresses judged here are the engine's own, already in canonical form:
// the serialized origin of a service page's calling document, the front end's
// main-frame address. Anything that does not split cleanly (an opaque origin's
// "null", a missing "://", white space, a backslash, control characters)
// matches nothing.
#include <optional>
#include <string>
#include <string_view>

namespace vardeko_lib::permissions {

// The parts of an absolute hierarchical address that the patterns look at.
struct AddressParts {
  std::string scheme;  // lower case
  std::string host;    // lower case; IPv6 keeps its brackets
  std::string path;    // from the first "/" after the authority, "/" when absent
};

std::optional<AddressParts> split_address(std::string_view address);

// scheme "://" host "/*", where the host is either exact or "*." followed by a
// domain, which takes any one or more labels in front of that domain (never
// the bare domain). No port in a pattern: it matches the host on any port.
class UrlPattern {
 public:
  static std::optional<UrlPattern> parse(std::string_view pattern);

  bool matches(std::string_view address) const;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::string scheme_;
  std::string host_;  // without the "*." of a wildcard
  bool any_subdomain_ = false;
};

// "*" matches any run of characters, everything else itself.
bool glob_matches(std::string_view glob, std::string_view text);

}  // namespace vardeko_lib::permissions
