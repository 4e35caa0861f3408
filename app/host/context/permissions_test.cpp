/*
 * Tests the permission table as the shell uses it: the built-in capabilities from security_policy,
 * a grant added at run time for a custom account, label glob matching and the text of the document
 * policy. Each table test lists a command, a web view label and a page address with the expected
 * answer of allows, and on a mismatch reports the whole triple.
 */
#include "app/host/context/permissions.h"

#include <gtest/gtest.h>

#include "app/host/context/security_policy.h"

namespace vardeko_lib::permissions {
namespace {

// The front end's main-frame address on its own origin, the vardeko scheme on localhost.
constexpr const char* kFrontEnd = "vardeko://localhost/index.html";

// Built the same way run::inner builds the context's authority, behind a shared pointer.
std::shared_ptr<Authority> builtin() {
  auto authority = Authority::create(security_policy::builtin_capabilities());
  EXPECT_TRUE(authority) << authority.error();
  return std::make_shared<Authority>(std::move(*authority));
}

struct Case {
  const char* command;
  const char* label;
  const char* page;
  bool allowed;
};

TEST(Permissions, BuiltInTable) {
  auto authority = builtin();
  // The front end's web view is labelled "shell" and calls from its own origin; service web views
  // carry "acct-" labels and reach only page_message.
  const Case cases[] = {
      // The front end calls its four commands and the event subscription.
      {"dispatch", "shell", kFrontEnd, true},
      {"snapshot", "shell", kFrontEnd, true},
      {"ui_error", "shell", kFrontEnd, true},
      {"plugin:event|listen", "shell", kFrontEnd, true},
      {"plugin:event|unlisten", "shell", kFrontEnd, true},
      {"page_message", "shell", kFrontEnd, false},
      // Only from its own origin, and names are exact.
      {"dispatch", "shell", "https://web.telegram.org/k/", false},
      {"Dispatch", "shell", kFrontEnd, false},
      {"plugin:event|emit", "shell", kFrontEnd, false},
      // Service web views: page_message on the built-in service origins only.
      {"page_message", "acct-a1_0", "https://chat.zalo.me/", true},
      {"page_message", "acct-a1_0", "https://id.zalo.me/account?x=1", true},
      {"page_message", "acct-a1_0", "https://web.telegram.org/k/#@chat", true},
      {"page_message", "acct-a1_0", "https://web.whatsapp.com/", true},
      {"page_message", "acct-a1_0", "https://www.facebook.com/messages/", true},
      {"page_message", "acct-a1_0", "https://www.messenger.com/t/1", true},
      {"page_message", "acct-a1_0", kFrontEnd, true},
      {"page_message", "acct-a1_0", "https://WEB.Telegram.ORG/", true},
      // A bare domain matches no "any host under" pattern.
      {"page_message", "acct-a1_0", "https://zalo.me/", false},
      {"page_message", "acct-a1_0", "https://facebook.com/", false},
      {"page_message", "acct-a1_0", "https://messenger.com/", false},
      // Look-alikes and other schemes.
      {"page_message", "acct-a1_0", "http://web.telegram.org/", false},
      {"page_message", "acct-a1_0", "https://web.telegram.org.evil.example/", false},
      {"page_message", "acct-a1_0", "https://evilzalo.me/", false},
      {"page_message", "acct-a1_0", "https://web.telegram.org@evil.example/", false},
      {"page_message", "acct-a1_0", "https://accounts.google.com/signin", false},
      {"page_message", "acct-a1_0", "about:blank", false},
      // A service page's call comes with its document's origin; an opaque one
      // is "null" and matches nothing.
      {"page_message", "acct-a1_0", "https://web.telegram.org", true},
      {"page_message", "acct-a1_0", "vardeko://localhost", true},
      {"page_message", "acct-a1_0", "null", false},
      {"page_message", "acct-a1_0", "https://evil.example\\@web.telegram.org/", false},
      // Service web views reach none of the front end's commands.
      {"dispatch", "acct-a1_0", kFrontEnd, false},
      {"snapshot", "acct-a1_0", "https://web.whatsapp.com/", false},
      {"ui_error", "acct-a1_0", kFrontEnd, false},
      // Popups and detached windows' own labels match nothing.
      {"page_message", "popup-a1-0", "https://web.whatsapp.com/", false},
      {"page_message", "win-acct-a1_0", "https://web.whatsapp.com/", false},
  };
  // Each triple is checked on its own, so one wrong entry does not hide the others.
  for (const Case& c : cases)
    EXPECT_EQ(authority->allows(c.command, c.label, c.page), c.allowed)
        << c.command << " " << c.label << " " << c.page;
}

TEST(Permissions, CustomAccountGrant) {
  auto authority = builtin();
  auto grant = security_policy::custom_account_capability("c1", "http://192.168.1.5:8080/chat");
  ASSERT_TRUE(grant);
  EXPECT_EQ(grant->identifier, "page-c1");
  EXPECT_EQ(grant->remote, std::vector<std::string>{"http://192.168.1.5/*"});
  // Before add, the custom host matches no built-in grant, so the call is refused.
  EXPECT_FALSE(authority->allows("page_message", "acct-c1_3", "http://192.168.1.5:8080/chat"));
  // add runs on the shared authority, as the host does while it runs.
  ASSERT_TRUE(authority->add(*grant));

  // acct-c1x_3 shares the prefix c1 but is refused, so the grant's label glob stops at the account
  // id.
  const Case cases[] = {
      // The port is left out of the grant, so the account's own port matches.
      {"page_message", "acct-c1_3", "http://192.168.1.5:8080/chat", true},
      {"page_message", "acct-c1_3", "http://192.168.1.5/other", true},
      {"page_message", "acct-c1_3", "http://192.168.1.5:8080", true},
      {"page_message", "acct-c1_3", "https://192.168.1.5:8080/", false},
      {"page_message", "acct-c1_3", "http://192.168.1.50/", false},
      // Only that account's service web views.
      {"page_message", "acct-c2_3", "http://192.168.1.5:8080/chat", false},
      {"page_message", "acct-c1x_3", "http://192.168.1.5:8080/chat", false},
      {"dispatch", "acct-c1_3", "http://192.168.1.5:8080/chat", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(authority->allows(c.command, c.label, c.page), c.allowed)
        << c.command << " " << c.label << " " << c.page;

  // A later creation for the same account finds its grant present.
  auto again = authority->add(*grant);
  // The second add fails on the identifier alone and keeps the first grant in force, which the
  // next check confirms with a new label suffix.
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "capability `page-c1` already exists");
  EXPECT_TRUE(authority->allows("page_message", "acct-c1_4", "http://192.168.1.5:8080/"));
}

TEST(Permissions, CustomAccountWithoutUsableHostGetsNoGrant) {
  // No capability for an address without a host, or for the account id "*".
  EXPECT_FALSE(security_policy::custom_account_capability("c1", "about:blank"));
  EXPECT_FALSE(security_policy::custom_account_capability("c1", "https:///path"));
  EXPECT_FALSE(security_policy::custom_account_capability("*", "https://example.com/"));
  // A bracketed IPv6 host keeps its brackets and, like other hosts, loses its port.
  auto ipv6 = security_policy::custom_account_capability("c1", "http://[::1]:3000/");
  ASSERT_TRUE(ipv6);
  EXPECT_EQ(ipv6->remote, std::vector<std::string>{"http://[::1]/*"});
}

TEST(Permissions, GlobMatching) {
  // A star matches any run of characters, even none, as "acct-ab_*" against "acct-ab_" shows;
  // without a star the whole label must be equal.
  EXPECT_TRUE(glob_matches("acct-*", "acct-x_1"));
  EXPECT_TRUE(glob_matches("acct-ab_*", "acct-ab_"));
  EXPECT_TRUE(glob_matches("*a*b", "xxaxxb"));
  EXPECT_FALSE(glob_matches("acct-*", "shell"));
  EXPECT_FALSE(glob_matches("shell", "shell2"));
}

TEST(SecurityPolicy, DocumentPolicyAddsScriptSources) {
  std::vector<std::string> hashes = {"'sha256-AAA='", "'sha256-BBB='"};
  // The policy is the fixed directives with the given hashes added to script-src, in order and
  // separated by spaces.
  EXPECT_EQ(security_policy::document_policy(hashes),
            "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
            "font-src 'self' data:; connect-src 'self' ipc:; script-src 'self' 'sha256-AAA=' "
            "'sha256-BBB='");
}

}  // namespace
}  // namespace vardeko_lib::permissions
