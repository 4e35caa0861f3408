/*
 * Only a button or key press, or a touch begun, counts; null and every other event type give
 * false.
 */
#include "app/host/webview/user_press.h"

namespace vardeko_lib::webview {

bool user_press(const GdkEvent* event) {
  if (event == nullptr) return false;
  switch (gdk_event_get_event_type(event)) {
    case GDK_BUTTON_PRESS:
    case GDK_KEY_PRESS:
    case GDK_TOUCH_BEGIN:
      return true;
    default:
      return false;
  }
}

}  // namespace vardeko_lib::webview
