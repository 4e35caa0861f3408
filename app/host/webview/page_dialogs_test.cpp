#include "app/host/webview/page_dialogs.h"

#include <gtest/gtest.h>

#include "app/host/fakes/log_capture.h"

namespace vardeko_lib::webview {
namespace {

// The engine's dialog types are its own: one the host does not know (another
// release's name for the script dialog, or a new kind) holds a reload as a
// script dialog does, and is logged the first time only.
TEST(PageDialogs, EveryDialogButTheLoginIsAWaitAndAnUnknownOneIsLoggedOnce) {
  fakes::LogCapture log;
  EXPECT_TRUE(dialog_waits("WebKitScriptDialogImpl"));
  EXPECT_FALSE(dialog_waits("WebKitAuthenticationDialog"));
  EXPECT_TRUE(dialog_waits("WebKitScriptDialogGtk"));
  EXPECT_TRUE(dialog_waits("WebKitScriptDialogGtk"));
  EXPECT_EQ(log.count("unknown page dialog taken for a wait"), 1u);
  EXPECT_EQ(log.count("type=WebKitScriptDialogGtk"), 1u);
}

}  // namespace
}  // namespace vardeko_lib::webview
