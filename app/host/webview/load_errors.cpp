/*
 * Sorts the GError of a failed main-frame load into a LoadError. A network cancellation becomes
 * Replaced, three policy or plugin codes become NotShown, and any other error, including a null
 * one, is Failed.
 */
#include "app/host/webview/load_errors.h"

#include <webkit2/webkit2.h>

namespace vardeko_lib::webview {

LoadError classify_load_error(const GError* error) {
  if (error == nullptr) return LoadError::Failed;
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
    return LoadError::Replaced;
  }
  // g_error_matches compares domain and code together, so the same number in another domain falls
  // through to Failed.
  if (g_error_matches(error, WEBKIT_POLICY_ERROR,
                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
      g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI) ||
      g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD)) {
    return LoadError::NotShown;
  }
  return LoadError::Failed;
}

}  // namespace vardeko_lib::webview
