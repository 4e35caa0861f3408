/*
 * Checks classify_load_error against a table of domains and codes, making a real GError for each
 * row and freeing it after. A null error is also checked.
 */
#include "app/host/webview/load_errors.h"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

namespace vardeko_lib::webview {
namespace {

TEST(LoadErrors, OnlyAPageThatDidNotComeIsAFailure) {
  struct Case {
    GQuark domain;
    int code;
    LoadError expected;
  };
  // Failures from the resolver, TLS and GIO domains must stay Failed although they are not
  // WebKit's. So must a WebKit policy code outside the NotShown three, the restricted port.
  const Case cases[] = {
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, LoadError::Failed},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, LoadError::Failed},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, LoadError::Failed},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT, LoadError::Failed},
      // Name resolution and TLS come from other libraries' domains.
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, LoadError::Failed},
      {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, LoadError::Failed},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, LoadError::Failed},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, LoadError::Replaced},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE,
       LoadError::NotShown},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, LoadError::NotShown},
      {WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD, LoadError::NotShown},
  };
  for (const auto& c : cases) {
    GError* error = g_error_new_literal(c.domain, c.code, "reason");
    // The domain name and code are streamed so that a failing row can be told apart from the
    // others.
    EXPECT_EQ(classify_load_error(error), c.expected)
        << g_quark_to_string(c.domain) << " " << c.code;
    g_error_free(error);
  }
  // The null case is checked on its own, outside the table.
  EXPECT_EQ(classify_load_error(nullptr), LoadError::Failed);
}

}  // namespace
}  // namespace vardeko_lib::webview
