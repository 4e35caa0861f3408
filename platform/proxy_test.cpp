/*
 * Table-driven tests of proxy_config. One table must succeed with an exact URI and exact challenge
 * credentials, and the other must fail with an exact error text. SCOPED_TRACE names the row that
 * failed.
 */
#include "platform/proxy.h"

#include <gtest/gtest.h>

namespace vardeko_platform {
namespace {

using namespace std::string_literals;

// One row of either table: uri_or_error is the expected URI in the first test and the expected
// error in the second. Leaving http_credentials out expects none.
struct Case {
  const char* name;
  ProxySpec spec;
  std::string uri_or_error;
  std::optional<ProxyCredentials> http_credentials = std::nullopt;
};

TEST(ProxyConfig, BuildsUrisAndCredentials) {
  const Case cases[] = {
      {"http plain", {"proxy.lan", {}, {}, 3128, ProxyKind::HttpConnect}, "http://proxy.lan:3128"},
      {"http with user: credentials go to the challenge, not the URI",
       {"10.0.0.1", "lan", "bí mật", 8080, ProxyKind::HttpConnect},
       "http://10.0.0.1:8080",
       ProxyCredentials{"lan", "bí mật"}},
      {"http password without user is not used",
       {"proxy.lan", {}, "pw", 3128, ProxyKind::HttpConnect},
       "http://proxy.lan:3128"},
      {"socks5 plain", {"127.0.0.1", {}, {}, 1080, ProxyKind::Socks5}, "socks5://127.0.0.1:1080"},
      {"socks5 user without password gets the empty password",
       {"127.0.0.1", "u", {}, 1080, ProxyKind::Socks5},
       "socks5://u:@127.0.0.1:1080"},
      {"socks5 credentials are percent-encoded",
       {"h", "a@b:c", "p/w?#%ñ", 1, ProxyKind::Socks5},
       "socks5://a%40b%3Ac:p%2Fw%3F%23%25%C3%B1@h:1"},
      {"bare IPv6 is bracketed", {"::1", {}, {}, 8080, ProxyKind::HttpConnect}, "http://[::1]:8080"},
      {"bracketed IPv6 stays", {"[fe80::1]", {}, {}, 8080, ProxyKind::Socks5}, "socks5://[fe80::1]:8080"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto config = proxy_config(c.spec);
    // Stops at this row before config is dereferenced below, and the message shows why it was
    // refused.
    ASSERT_TRUE(config.has_value()) << config.error();
    EXPECT_EQ(config->uri, c.uri_or_error);
    // Uses the defaulted == of ProxyCredentials, so both the user name and the password must
    // match.
    EXPECT_EQ(config->http_credentials, c.http_credentials);
  }
}

TEST(ProxyConfig, RefusesInOrder) {
  // The "s" literals keep the embedded NUL inside the std::string, where a plain C string would
  // end at it. The fourth row's host is refused as an endpoint, which shows that a password
  // without a user name is never checked for NUL.
  const Case cases[] = {
      {"NUL in host wins over every other fault",
       {"a\0b"s, "u\0"s, "p\0"s, 1, ProxyKind::Socks5},
       "proxy host contains NUL"},
      {"NUL in user name", {"h", "u\0"s, "p\0"s, 1, ProxyKind::Socks5}, "proxy username contains NUL"},
      {"NUL in password", {"h", "u", "p\0"s, 1, ProxyKind::HttpConnect}, "proxy password contains NUL"},
      {"password without user name is not looked at",
       {"h:x/", {}, "p\0"s, 1, ProxyKind::HttpConnect},
       "could not create proxy endpoint"},
      {"empty host", {"", {}, {}, 1, ProxyKind::HttpConnect}, "could not create proxy endpoint"},
      {"host that would end the authority", {"evil.com/x", {}, {}, 1, ProxyKind::HttpConnect},
       "could not create proxy endpoint"},
      {"host with user info", {"a@b", {}, {}, 1, ProxyKind::Socks5}, "could not create proxy endpoint"},
      {"unbalanced brackets", {"[::1", {}, {}, 1, ProxyKind::Socks5}, "could not create proxy endpoint"},
      {"name with a colon", {"proxy:80", {}, {}, 1, ProxyKind::Socks5}, "could not create proxy endpoint"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto config = proxy_config(c.spec);
    // If a spec is wrongly accepted, the message shows the URI it was turned into.
    ASSERT_FALSE(config.has_value()) << config->uri;
    EXPECT_EQ(config.error(), c.uri_or_error);
  }
}

}  // namespace
}  // namespace vardeko_platform
